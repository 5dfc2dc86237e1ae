// Character references of every shape decode, or fail, without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/clip/entities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)scrivlet::decode_entities(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
