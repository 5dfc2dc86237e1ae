// The Encoding Standard's label table: which encoding a charset label names.
#pragma once

#include <optional>
#include <string_view>

namespace scrivlet {

// The encoding's name ("UTF-8", "GBK", "windows-1252", ...) for a label, after trimming ASCII
// white space and ignoring ASCII case; nullopt for a label the table does not hold.
std::optional<std::string_view> encoding_for_label(std::string_view label);

}  // namespace scrivlet
