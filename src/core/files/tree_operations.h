// What the file tree does to the notes folder on disk: a new empty note or folder, a rename in
// place, a move into another folder, and a move to the desktop's trash. None of them ever replaces
// or deletes an entry: a name that is taken is refused, and removal goes through the trash only.
#pragma once

#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

// A name the user typed for an entry, without surrounding white space, or why it cannot be one.
Result<std::string> entry_name(std::string_view typed);

// Creates an empty note named `name` in `folder` (".md" is added to a name without a note
// extension) and answers its path. Fails with "新建失败: " and the reason.
Result<std::string> create_note(const std::string& folder, std::string_view name);

// Creates the folder `name` in `folder` and answers its path. Fails with "新建失败: ".
Result<std::string> create_folder(const std::string& folder, std::string_view name);

// Gives the file or folder at `path` the name `name` in the same folder and answers the new path.
// Fails with "重命名失败: ".
Result<std::string> rename_entry(const std::string& path, std::string_view name);

// Moves the file or folder at `path` into `folder` under the same name and answers the new path
// (`path` itself when it already lies there). A folder never goes into itself or a folder below
// it. Fails with "移动失败: ".
Result<std::string> move_entry(const std::string& path, const std::string& folder);

// Moves the file or folder at `path` to the desktop's trash. Fails with "移到回收站失败: ".
Status trash_entry(const std::string& path);

}  // namespace scrivlet
