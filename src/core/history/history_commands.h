// The history's host commands, and what the file commands do for the history: a save records
// the written text, a rename or move takes the history along, a trash records the last text.
// These never make the file command fail: a history failure is logged and told to the page
// once (see history_failures.h). Failures of the history's own commands start with
// "版本历史失败: ".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/channel/command_args.h"
#include "core/channel/command_handler.h"
#include "core/channel/json.h"
#include "core/common/result.h"
#include "core/history/history_store.h"

namespace scrivlet {

// "<user data folder>/app.scrivlet.editor/history".
std::string default_history_dir();

// The store the commands use; another one for tests (nullptr returns to the default folder).
std::shared_ptr<HistoryStore> history_store();
void use_history_store(std::shared_ptr<HistoryStore> store);

// history_record {path, content, reason}: reason "external" or "deleted"; answers null.
Result<Json> run_history_record(const CommandArgs& args);
// history_list {path}: [{id, time, bytes, reason}] newest first.
Result<Json> run_history_list(const CommandArgs& args);
// history_read {path, id}: the version's text.
Result<Json> run_history_read(const CommandArgs& args);
// history_deleted {root}: [{path, id, time, bytes}] newest first.
Result<Json> run_history_deleted(const CommandArgs& args);
// history_restore_deleted {path, id}: the path written.
Result<Json> run_history_restore_deleted(const CommandArgs& args);
// history_set_budget {days, megabytes}: null; the prune runs in the background.
Result<Json> run_history_set_budget(const CommandArgs& args);

// After a successful write_text.
void record_saved_note(const std::string& path, std::string_view content, const EventSink& events);
// After a successful rename_entry or move_entry from `from` to `to`.
void follow_moved_entry(const std::string& from, const std::string& to, const EventSink& events);
// Before trash_entry moves `path` to the trash.
void record_before_trash(const std::string& path, const EventSink& events);

// Prunes the default store once, shortly after the program has started.
void start_history_upkeep();

}  // namespace scrivlet
