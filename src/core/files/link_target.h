// The file a path finally names once its chain of symbolic links is followed.
#pragma once

#include <string>

#include "core/common/result.h"

namespace scrivlet {

// Follows the links of the last component, hop by hop (a relative target is taken from the
// link's folder), to a path that is no link; that file need not exist. Fails on a loop.
Result<std::string> follow_links(std::string path);

}  // namespace scrivlet
