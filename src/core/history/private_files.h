// The history's own files: private to the user (folders 0700, files 0600) and always replaced
// whole, so that a crash or a full disk leaves either the old file or the new one.
#pragma once

#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// Makes `folder` and its missing parents, private to the user.
Status make_private_folder(const std::string& folder);

// Writes `content` to a temporary file in `folder`, flushes it and renames it over `name`, then
// flushes the folder. On failure the file named `name` is as it was and no temporary is left.
Status replace_private_file(const std::string& folder, std::string_view name,
                            std::string_view content);

}  // namespace scrivlet
