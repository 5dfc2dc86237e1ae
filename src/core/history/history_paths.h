// Paths as the history knows them: absolute, without "." and ".." parts, repeated or trailing
// slashes (symbolic links are not followed: a note is kept under the path the page uses).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// The normal form of `path` (a relative one is taken from the working folder), or why it names
// no note.
Result<std::string> normal_note_path(std::string_view path);

// Whether `path` is `folder` itself or lies below it (at a folder boundary: "/a/bc" is not
// under "/a/b"). Both in normal form.
bool is_within(std::string_view path, std::string_view folder);

// `path` with its leading `from` replaced by `to`, when `path` is within `from`.
std::optional<std::string> moved_path(std::string_view path, std::string_view from,
                                      std::string_view to);

}  // namespace scrivlet
