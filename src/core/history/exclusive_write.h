// Puts a complete new file at a path where nothing is, never replacing anything: the text is
// written and flushed under a temporary name, then given the path by a rename that refuses to
// replace, so the file appears only once it is whole.
#pragma once

#include <string>
#include <string_view>

namespace scrivlet {

// Missing parent folders are made. Answers 0 or the errno value of the first failure; EEXIST
// when something already exists at `path`.
int write_file_exclusively(const std::string& path, std::string_view content);

}  // namespace scrivlet
