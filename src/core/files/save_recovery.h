// Saving a note in place without ever losing its old text. Some notes cannot be replaced by
// renaming a new file over them without changing what they are (a note in a folder we cannot
// write, another user's note in a shared folder, a note with hard links). Such a note is
// written in place, and before its first byte changes a complete copy of the old text is made
// durable in the user's recovery folder, with a record naming the note and the new text's
// digest. The copy and the record are removed once the new text is whole on disk. A save cut
// short (a crash, a kill, a power loss) is finished by recover_interrupted_save: the note then
// holds either the whole new text or, restored, the whole old text.
#pragma once

#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// The folder holding recovery copies. By default "<user data folder>/<app id>/save-recovery";
// set once at start (the tests point it elsewhere).
void set_save_recovery_folder(std::string folder);
std::string save_recovery_folder();

// Writes `content` over the existing file at `path` (no links to follow) in place, as above.
// On failure the error is the system message, and the old text is back in place or, failing
// that, still in the recovery folder.
Status write_in_place_recoverably(const std::string& path, std::string_view content);

// Finishes an interrupted in-place save of `path`, if there was one: keeps the note when it
// holds the whole new text, restores the old text otherwise, then drops the copy.
Status recover_interrupted_save(const std::string& path);

}  // namespace scrivlet
