// Whether an address written in clipped HTML would run script when a browser follows it. The
// check reads the address as a browser does: character references decoded (with or without the
// closing semicolon, numeric ones of any length and either "x"), tabs and line breaks anywhere
// dropped, surrounding white space and control characters removed, the scheme in any case.
#pragma once

#include <string_view>

namespace scrivlet {

bool is_script_address(std::string_view address);

}  // namespace scrivlet
