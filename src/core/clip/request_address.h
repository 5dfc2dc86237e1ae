// Turning the address text a caller sent into the address to request, the way the URL Standard
// reads it: leading and trailing C0 controls and spaces are ignored, tabs and line breaks inside
// are dropped, and nothing is added (an address without a scheme stays an error).
#pragma once

#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// The absolute http or https address to request, or a description of why there is none.
Result<std::string> request_address(std::string_view input);

// The address a redirect's Location value names, resolved against the address that answered.
Result<std::string> redirect_address(std::string_view base, std::string_view location);

}  // namespace scrivlet
