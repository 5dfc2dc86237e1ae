// The recovery journal: the text of unsaved tabs, kept in the per-user data folder so that a
// crash, a kill or a power loss loses none of it. Each entry is one file "<key>.json" holding
// what the page gave (the page owns the record's shape); entries are replaced atomically.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/channel/json.h"
#include "core/common/result.h"

namespace scrivlet {

struct RecoveryEntry {
  std::string key;
  std::string content;
};

// "<user data folder>/app.scrivlet.editor/recovery", or the folder set below.
std::string default_recovery_dir();
// Points the journal commands at another folder (tests); empty returns to the default.
void set_default_recovery_dir(std::string dir);

// A key names one entry: 1 to 64 characters from A-Z, a-z, 0-9, "-" and "_".
bool is_recovery_key(std::string_view key);

// Creates the folder (private to the user) when needed and replaces the entry.
Status write_recovery_entry(const std::string& dir, std::string_view key, std::string_view content);
// Every entry, by key; a missing folder holds none. Files that are not entries are left alone.
Result<std::vector<RecoveryEntry>> list_recovery_entries(const std::string& dir);
// Removes the entry; one that is not there is already removed.
Status remove_recovery_entry(const std::string& dir, std::string_view key);

Json to_json(const std::vector<RecoveryEntry>& entries);

}  // namespace scrivlet
