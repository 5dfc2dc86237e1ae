// Character references in clipped HTML: twelve named entities, then decimal and hexadecimal
// numeric references. Other named entities are left as written.
#pragma once

#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

Result<std::string> decode_entities(std::string_view text);

}  // namespace scrivlet
