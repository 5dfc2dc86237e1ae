// The failure text for a final HTTP status outside 200 to 299: "HTTP 404 Not Found".
#pragma once

#include <string>
#include <string_view>

namespace scrivlet {

// The registered reason phrase of a status code, or "<unknown status code>".
std::string_view reason_phrase(long code);

std::string http_status_failure_text(long code);

}  // namespace scrivlet
