// Any HTML turns into Markdown, or an error, without a crash or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/clip/html_to_markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  (void)scrivlet::html_to_markdown(html);
  (void)scrivlet::inner_text(html);
  return 0;
}
