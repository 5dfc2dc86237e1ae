/*
 * Connects the page's history commands and the file commands to one HistoryStore shared by the
 * whole process. A run_ function checks its arguments, calls the store and turns the answer into
 * Json, or returns the failure to its caller. The hooks for saving, moving and trashing return
 * nothing: their outcome goes through report_status to the log and the event sink. Both kinds
 * fetch the store through history_store(), which makes the default one on first use.
 */
#include "core/history/history_commands.h"

#include <glib.h>
#include <sys/stat.h>

#include <chrono>
#include <mutex>

#include "core/app/app_config.h"
#include "core/history/history_failures.h"
#include "core/history/history_upkeep.h"
#include "core/history/trashed_notes.h"

namespace scrivlet {
namespace {

// The start of the program is busy enough; the first prune waits a little.
constexpr std::chrono::seconds kPruneAfterStart{20};

std::mutex& store_mutex() {
  static std::mutex m;
  return m;
}

// Touch this only with store_mutex() held. Null means that the next history_store() call makes the
// default store.
std::shared_ptr<HistoryStore>& store_setting() {
  static std::shared_ptr<HistoryStore> store;
  return store;
}

// Errors from reading the arguments are passed on without this prefix; failures of the store get
// it here.
Failure history_failure(const std::string& reason) {
  return fail(std::string(kHistoryFailurePrefix) + reason);
}

Json version_json(const HistoryVersion& v) {
  return Json{
      {"id", v.id}, {"time", v.time_ms}, {"bytes", v.bytes}, {"reason", reason_name(v.reason)}};
}

// Accepts 1 to max inclusive: for days, 0 and 36501 are refused and 36500 passes. The range
// failure already carries the history prefix, so the caller hands it on unwrapped.
Result<std::uint64_t> budget_value(const CommandArgs& args, std::string_view name,
                                   std::uint64_t max, std::string_view what) {
  auto value = args.required_count(name);
  if (!value) return fail(value.error());
  if (*value < 1 || *value > max)
    return history_failure(std::string(what) + "须在 1 到 " + std::to_string(max) + " 之间");
  return *value;
}

// A success also rearms the page's notice, so the next failure is told again.
void report_status(const Status& status, const EventSink& events) {
  if (status) {
    note_history_success();
  } else {
    report_history_failure(status.error(), events);
  }
}

}  // namespace

// GLib owns the returned folder string, so it is copied here and not freed.
std::string default_history_dir() {
  return std::string(g_get_user_data_dir()) + "/" + std::string(app_config::kAppIdentifier) +
         "/history";
}

// Check and creation share one lock, so two first callers get the same store. The shared pointer
// keeps a store alive for a running command even if use_history_store replaces it meanwhile.
std::shared_ptr<HistoryStore> history_store() {
  std::lock_guard lock(store_mutex());
  if (!store_setting()) store_setting() = std::make_shared<HistoryStore>(default_history_dir());
  return store_setting();
}

void use_history_store(std::shared_ptr<HistoryStore> store) {
  std::lock_guard lock(store_mutex());
  store_setting() = std::move(store);
}

Result<Json> run_history_record(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  auto content = args.required_string("content");
  if (!content) return fail(content.error());
  auto reason_text = args.required_string("reason");
  if (!reason_text) return fail(reason_text.error());
  auto reason = parse_reason(*reason_text);
  // An unknown reason is tested before the dereference. Save versions are refused here because
  // they come in through record_saved_note.
  if (!reason || *reason == VersionReason::kSave)
    return history_failure("reason 须为 \"external\" 或 \"deleted\"，而不是 \"" + *reason_text +
                           "\"");
  auto recorded = history_store()->record(*path, *content, *reason);
  // This tests whether the call failed, not the bool inside: false, for an unchanged text, is a
  // success too.
  if (!recorded) return history_failure(recorded.error());
  note_history_success();
  return Json(nullptr);
}

Result<Json> run_history_list(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  auto versions = history_store()->list(*path);
  if (!versions) return history_failure(versions.error());
  // Starts as an array so that a note without history answers [] and not null.
  Json list = Json::array();
  for (const HistoryVersion& v : *versions) list.push_back(version_json(v));
  return list;
}

Result<Json> run_history_read(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  auto id = args.required_string("id");
  if (!id) return fail(id.error());
  auto text = history_store()->read(*path, *id);
  if (!text) return history_failure(text.error());
  return Json(std::move(text).value());
}

// The reason is left out of the entries, since deleted_within picks only versions that mark a
// deletion.
Result<Json> run_history_deleted(const CommandArgs& args) {
  auto root = args.required_string("root");
  if (!root) return fail(root.error());
  auto deleted = history_store()->deleted_within(*root);
  if (!deleted) return history_failure(deleted.error());
  Json list = Json::array();
  for (const DeletedNote& d : *deleted) {
    list.push_back(Json{{"path", d.path},
                        {"id", d.version.id},
                        {"time", d.version.time_ms},
                        {"bytes", d.version.bytes}});
  }
  return list;
}

Result<Json> run_history_restore_deleted(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  auto id = args.required_string("id");
  if (!id) return fail(id.error());
  auto restored = history_store()->restore(*path, *id);
  if (!restored) return history_failure(restored.error());
  return Json(std::move(restored).value());
}

// Both values are checked before either is stored, so a bad megabytes leaves the saved days alone.
// The budget must be stored before the prune is requested, because prune reads it back from the
// file.
Result<Json> run_history_set_budget(const CommandArgs& args) {
  auto days = budget_value(args, "days", kMaxBudgetDays, "保留天数");
  if (!days) return fail(days.error());
  auto megabytes = budget_value(args, "megabytes", kMaxBudgetMegabytes, "容量上限 (MB) ");
  if (!megabytes) return fail(megabytes.error());
  auto store = history_store();
  if (Status stored = store->set_budget({*days, *megabytes}); !stored)
    return history_failure(stored.error());
  prune_in_background(std::move(store));
  return Json(nullptr);
}

void record_saved_note(const std::string& path, std::string_view content, const EventSink& events) {
  auto recorded = history_store()->record(path, content, VersionReason::kSave);
  report_status(recorded ? ok_status() : Status(fail(recorded.error())), events);
}

void follow_moved_entry(const std::string& from, const std::string& to, const EventSink& events) {
  struct stat st {};
  // The entry has already moved, so its kind is read at the new path. A symbolic link to a folder
  // counts as a single entry, and so does a path that lstat cannot read.
  const bool folder = ::lstat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  report_status(history_store()->move(from, to, folder), events);
}

void record_before_trash(const std::string& path, const EventSink& events) {
  auto store = history_store();
  // A note that cannot be recorded does not stop the ones after it; each outcome is reported on
  // its own.
  for (const NoteText& note : notes_to_trash(path)) {
    auto recorded = store->record(note.path, note.text, VersionReason::kDeleted);
    report_status(recorded ? ok_status() : Status(fail(recorded.error())), events);
  }
}

void start_history_upkeep() { prune_after(history_store(), kPruneAfterStart); }

}  // namespace scrivlet
