// The temporary files a save writes before renaming them over the note. Their names are short
// (so that a note whose name is at the length limit can still be saved) and recognisable:
// ".scrivlet-save-" and six random characters. While a save writes one, it holds a lock on it;
// a temporary file of ours that nobody holds is what a crash left behind, and the next save in
// that folder removes it.
#pragma once

#include <string>
#include <string_view>

#include "core/common/unique_fd.h"

namespace scrivlet {

inline constexpr std::string_view kSaveTempPrefix = ".scrivlet-save-";

struct SaveTemp {
  UniqueFd fd;
  std::string path;
};

// Creates a new, locked, empty temporary file (mode 0600) in `folder`: 0 or an errno value.
int create_save_temp(const std::string& folder, SaveTemp& temp);

// Whether `name` has the exact shape of our temporary files.
bool is_save_temp_name(std::string_view name);

// Removes the temporary files in `folder` that have our name shape, belong to this user, are
// plain files and are not locked by a save in progress. Anything else is left alone.
void remove_stale_save_temps(const std::string& folder);

}  // namespace scrivlet
