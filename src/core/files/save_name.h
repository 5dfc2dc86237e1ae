// The name a save dialog answers when the user typed a bare name: the chosen filter's first
// extension is added, as the desktop's own save dialogs do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

// `path` with "." and the first of `extensions` appended when its last segment has no extension
// of its own (no dot after its first character). Unchanged when there is no extension to add
// (none given, an empty one, or "*").
std::string with_filter_extension(std::string_view path,
                                  const std::vector<std::string>& extensions);

}  // namespace scrivlet
