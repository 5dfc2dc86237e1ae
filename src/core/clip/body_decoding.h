// Turning a response body into text: the encoding comes from a byte-order mark, else from the
// charset parameter of the Content-Type header through the Encoding Standard's labels, else it
// is UTF-8. Malformed input becomes U+FFFD; decoding never fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivlet {

// The charset parameter of a Content-Type value; nullopt when the value is not a valid media
// type or has no charset parameter. The first charset parameter counts.
std::optional<std::string> charset_parameter(std::string_view content_type);

// The body as UTF-8 text, the byte-order mark (if any) removed.
std::string decode_body(std::string_view body, const std::optional<std::string>& content_type);

// The bytes decoded from the named encoding (a name that encoding_for_label answers) to UTF-8.
std::string decode_bytes(std::string_view bytes, std::string_view encoding);

}  // namespace scrivlet
