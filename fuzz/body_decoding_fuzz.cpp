// A response body with any Content-Type decodes to valid UTF-8. The first line of the input is
// the Content-Type value, the rest the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/clip/body_decoding.h"
#include "core/files/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> content_type;
  std::string_view body = input;
  if (size_t newline = input.find('\n'); newline != std::string_view::npos) {
    content_type = std::string(input.substr(0, newline));
    body = input.substr(newline + 1);
  }
  (void)scrivlet::charset_parameter(content_type.value_or(""));
  const std::string text = scrivlet::decode_body(body, content_type);
  if (!scrivlet::is_valid_utf8(text)) std::abort();
  return 0;
}
