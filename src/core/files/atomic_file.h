// Replacing a file's contents so that a crash, a kill or a full disk never leaves it half
// written.
#pragma once

#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// Writes `content` to a temporary file beside the target, flushes it to disk and renames it over
// the target. A symbolic link writes through to the file it finally names. A new file gets the
// mode 0666 less the umask; an existing one keeps its mode, owner and group.
//
// A file the user may not write is refused (EACCES), as writing it in place would be. When the
// rename cannot keep what the file is (its owner or group cannot be given to the new file, it
// has other hard links, the folder is not writable, or a sticky folder forbids replacing
// another user's file), the file is written in place through write_in_place_recoverably, which
// keeps the old text recoverable until the new text is complete.
//
// On failure the old text is intact and the error is the system message.
Status replace_file_contents(const std::string& path, std::string_view content);

}  // namespace scrivlet
