// Replacing a file's contents so that a crash or a full disk never leaves it half written.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace scrivlet {

// Writes `content` to a temporary file beside the target, flushes it to disk and renames it over
// the target. The old file's permissions are kept; a symbolic link writes through to its target.
// On failure the old file is untouched and the error is the system message.
Status replace_file_contents(const std::string& path, std::string_view content);

}  // namespace scrivlet
