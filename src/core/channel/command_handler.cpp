#include "core/channel/command_handler.h"

#include <array>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "core/channel/command_args.h"
#include "core/channel/command_guard.h"
#include "core/channel/serial_lane.h"
#include "core/clip/fetch_article_command.h"
#include "core/common/result.h"
#include "core/files/file_commands.h"
#include "core/files/image_files.h"
#include "core/files/ticket_reads.h"
#include "core/files/tree_operations.h"
#include "core/history/history_commands.h"
#include "core/history/history_log.h"
#include "core/recovery/recovery_journal.h"
#include "core/recovery/recovery_parts.h"
#include "core/search/search_text_command.h"

namespace scrivlet {
namespace {

using Runner = Result<Json> (*)(const CommandArgs&);

// A command that the note history follows (a save, a rename, a move, a trash). It gets the
// page's event sink, to tell it of a history failure, and may leave work that runs on its lane
// right after the answer has gone: the page never waits for the history, and the commands
// queued behind it still see what it recorded.
struct CommandCall {
  const CommandArgs& args;
  const EventSink& events;
  std::function<void()> after_answer;
};
using CallRunner = Result<Json> (*)(CommandCall&);

// Where a command runs. Every file command runs off the window's thread (a slow disk, a FIFO or
// an endless file must never hold up the window). Those whose order matters run on a lane, one
// after another in the order they came, and answer in that order; the rest each on a thread of
// their own, answering whenever they finish.
enum class RunsOn {
  kCaller,     // at once, on the caller's thread
  kOwnThread,  // a thread of its own; several may be in flight at once
  kFileLane,   // the notes' reads and writes
  kJournal,    // the recovery journal: a remove behind a write runs after it, so it wins
};

struct HostCommand {
  std::string_view name;
  RunsOn runs_on;
  Runner run = nullptr;
  CallRunner run_call = nullptr;  // instead of run
};

// The lanes live as long as the process: their threads may still be waiting when it exits, so
// they are never destroyed.
SerialLane& file_lane() {
  static SerialLane& lane = *new SerialLane;
  return lane;
}

SerialLane& journal_lane() {
  static SerialLane& lane = *new SerialLane;
  return lane;
}

// The parts of long journal entries being gathered; only ever touched on the journal lane.
RecoveryParts& journal_parts() {
  static RecoveryParts& parts = *new RecoveryParts;
  return parts;
}

Result<Json> run_list_dir(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  auto entries = list_dir(*path);
  if (!entries) return fail(entries.error());
  return to_json(*entries);
}

Result<Json> run_read_text(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  auto text = read_text(*path);
  if (!text) return fail(text.error());
  return Json(std::move(text).value());
}

Result<Json> run_write_text(CommandCall& call) {
  auto path = call.args.required_string("path");
  if (!path) return fail(path.error());
  auto content = call.args.required_string("content");
  if (!content) return fail(content.error());
  Status written = write_text(*path, *content);
  if (!written) return fail(written.error());
  call.after_answer = [path = std::move(path).value(), content = std::move(content).value(),
                       events = call.events] { record_saved_note(path, content, events); };
  return Json(nullptr);
}

Result<Json> run_read_file_base64(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  auto b64 = read_file_base64(*path);
  if (!b64) return fail(b64.error());
  return Json(std::move(b64).value());
}

// Large notes and books: the bytes wait behind a one-time address of the page protocol.
Result<Json> run_read_text_url(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  return read_text_url(*path, file_tickets());
}

Result<Json> run_read_file_url(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  return read_file_url(*path, file_tickets());
}

Result<Json> run_read_image(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  auto version = args.optional_string("version");
  if (!version) return fail(version.error());
  auto image = read_image(*path, *version);
  if (!image) return fail(image.error());
  return to_json(*image);
}

Result<Json> run_write_new_file_base64(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  auto content = args.required_string("content");
  if (!content) return fail(content.error());
  auto bytes = decode_base64(*content);
  if (!bytes) return fail("写入失败: " + bytes.error());
  auto written = write_new_file(*path, *bytes);
  if (!written) return fail(written.error());
  return Json(std::move(written).value());
}

Result<Json> run_search_files(const CommandArgs& args) {
  auto root = args.required_string("root");
  if (!root) return fail(root.error());
  auto query = args.required_string("query");
  if (!query) return fail(query.error());
  auto limit = args.optional_count("limit");
  if (!limit) return fail(limit.error());
  return to_json(search_files(*root, *query, limit->value_or(kDefaultSearchLimit)));
}

// The file tree's operations on the notes folder.
Result<Json> run_create_entry(const CommandArgs& args, bool folder) {
  auto parent = args.required_string("folder");
  if (!parent) return fail(parent.error());
  auto name = args.required_string("name");
  if (!name) return fail(name.error());
  auto made = folder ? create_folder(*parent, *name) : create_note(*parent, *name);
  if (!made) return fail(made.error());
  return Json(std::move(made).value());
}

Result<Json> run_create_note(const CommandArgs& args) { return run_create_entry(args, false); }

Result<Json> run_create_folder(const CommandArgs& args) { return run_create_entry(args, true); }

// The history of a renamed or moved note (or of every note in a folder) follows it.
Result<Json> history_follows(CommandCall& call, const std::string& from, std::string to) {
  if (to != from) {
    call.after_answer = [from, to, events = call.events] { follow_moved_entry(from, to, events); };
  }
  return Json(std::move(to));
}

Result<Json> run_rename_entry(CommandCall& call) {
  auto path = call.args.required_string("path");
  if (!path) return fail(path.error());
  auto name = call.args.required_string("name");
  if (!name) return fail(name.error());
  auto renamed = rename_entry(*path, *name);
  if (!renamed) return fail(renamed.error());
  return history_follows(call, *path, std::move(renamed).value());
}

Result<Json> run_move_entry(CommandCall& call) {
  auto path = call.args.required_string("path");
  if (!path) return fail(path.error());
  auto folder = call.args.required_string("folder");
  if (!folder) return fail(folder.error());
  auto moved = move_entry(*path, *folder);
  if (!moved) return fail(moved.error());
  return history_follows(call, *path, std::move(moved).value());
}

// The last text of the note, or of each note in the folder, is kept before it goes.
Result<Json> run_trash_entry(CommandCall& call) {
  auto path = call.args.required_string("path");
  if (!path) return fail(path.error());
  record_before_trash(*path, call.events);
  Status trashed = trash_entry(*path);
  if (!trashed) return fail(trashed.error());
  return Json(nullptr);
}

Result<Json> run_clear_webview_cache(const CommandArgs&) { return Json(clear_webview_cache()); }

Result<Json> run_fetch_article(const CommandArgs& args) {
  auto url = args.required_string("url");
  if (!url) return fail(url.error());
  return fetch_article_command(*url);
}

// The recovery journal's failures carry the prefix "恢复记录失败: ".
Result<Json> recovery_failure(const std::string& reason) { return fail("恢复记录失败: " + reason); }

Result<Json> run_recovery_write(const CommandArgs& args) {
  auto key = args.required_string("key");
  if (!key) return fail(key.error());
  auto content = args.required_string("content");
  if (!content) return fail(content.error());
  Status written = write_recovery_entry(default_recovery_dir(), *key, *content);
  if (!written) return recovery_failure(written.error());
  return Json(nullptr);
}

// The parts of a long entry are gathered on the journal lane in the order they came; the last
// part writes the whole entry there, as recovery_write does.
Result<Json> run_recovery_write_part(const CommandArgs& args) {
  auto key = args.required_string("key");
  if (!key) return fail(key.error());
  auto index = args.required_count("index");
  if (!index) return fail(index.error());
  auto count = args.required_count("count");
  if (!count) return fail(count.error());
  auto content = args.required_string("content");
  if (!content) return fail(content.error());
  auto added = journal_parts().add(*key, *index, *count, *content);
  if (!added) return recovery_failure(added.error());
  if (!added->has_value()) return Json(nullptr);
  Status written = write_recovery_entry(default_recovery_dir(), *key, **added);
  if (!written) return recovery_failure(written.error());
  return Json(nullptr);
}

Result<Json> run_recovery_list(const CommandArgs&) {
  auto entries = list_recovery_entries(default_recovery_dir());
  if (!entries) return recovery_failure(entries.error());
  return to_json(*entries);
}

Result<Json> run_recovery_remove(const CommandArgs& args) {
  auto key = args.required_string("key");
  if (!key) return fail(key.error());
  // Parts of the entry still to come must not bring it back.
  journal_parts().drop(*key);
  Status removed = remove_recovery_entry(default_recovery_dir(), *key);
  if (!removed) return recovery_failure(removed.error());
  return Json(nullptr);
}

constexpr std::array<HostCommand, 26> kHostCommands{{
    {"list_dir", RunsOn::kFileLane, &run_list_dir},
    {"read_text", RunsOn::kFileLane, &run_read_text},
    {"write_text", RunsOn::kFileLane, nullptr, &run_write_text},
    {"read_file_base64", RunsOn::kFileLane, &run_read_file_base64},
    {"read_text_url", RunsOn::kFileLane, &run_read_text_url},
    {"read_file_url", RunsOn::kFileLane, &run_read_file_url},
    // Images beside the notes: read for the preview and exports, written for pastes and drops.
    // An image may be tens of megabytes: read, encoded and flushed on a thread of its own, so
    // that the images of a preview load side by side.
    {"read_image", RunsOn::kOwnThread, &run_read_image},
    {"write_new_file_base64", RunsOn::kOwnThread, &run_write_new_file_base64},
    // A search walks a whole folder tree, which may take seconds.
    {"search_files", RunsOn::kOwnThread, &run_search_files},
    {"clear_webview_cache", RunsOn::kCaller, &run_clear_webview_cache},
    // The file tree's changes keep their order with the other file commands.
    {"create_note", RunsOn::kFileLane, &run_create_note},
    {"create_folder", RunsOn::kFileLane, &run_create_folder},
    {"rename_entry", RunsOn::kFileLane, nullptr, &run_rename_entry},
    {"move_entry", RunsOn::kFileLane, nullptr, &run_move_entry},
    {"trash_entry", RunsOn::kFileLane, nullptr, &run_trash_entry},
    // The note history keeps its order with the writes, renames and moves it follows.
    {"history_record", RunsOn::kFileLane, &run_history_record},
    {"history_list", RunsOn::kFileLane, &run_history_list},
    {"history_read", RunsOn::kFileLane, &run_history_read},
    {"history_deleted", RunsOn::kFileLane, &run_history_deleted},
    {"history_restore_deleted", RunsOn::kFileLane, &run_history_restore_deleted},
    {"history_set_budget", RunsOn::kFileLane, &run_history_set_budget},
    {"fetch_article", RunsOn::kOwnThread, &run_fetch_article},
    // A large note's entry is flushed to disk without holding up the window; the journal's
    // commands keep the order the page sent them in.
    {"recovery_write", RunsOn::kJournal, &run_recovery_write},
    {"recovery_write_part", RunsOn::kJournal, &run_recovery_write_part},
    {"recovery_list", RunsOn::kJournal, &run_recovery_list},
    {"recovery_remove", RunsOn::kJournal, &run_recovery_remove},
}};

// Nothing thrown inside a command may escape: it becomes that request's failure, and work
// left for after the answer is dropped with a line in the log.
void run_guarded(const HostCommand& command, const Json& args, const Responder& respond,
                 const EventSink& events) {
  const CommandArgs decoded(command.name, args);
  if (command.run == nullptr) {
    CommandCall call{decoded, events, {}};
    respond(answer_guarded([&] { return command.run_call(call); }));
    if (!call.after_answer) return;
    try {
      call.after_answer();
    } catch (const std::exception& e) {
      log_history_problem(std::string(command.name) + ": " + e.what());
    } catch (...) {
      log_history_problem(std::string(command.name) + ": internal error");
    }
    return;
  }
  respond(answer_guarded([&] { return command.run(decoded); }));
}

}  // namespace

bool handle_host_command(std::string_view name, const Json& args, const Responder& respond,
                         const EventSink& events) {
  // The full-text search streams its results as events and answers from its own worker.
  if (name == "search_text") {
    start_search_text(args, respond, events);
    return true;
  }
  for (const HostCommand& command : kHostCommands) {
    if (command.name != name) continue;
    auto job = [&command, args, respond, events]() { run_guarded(command, args, respond, events); };
    switch (command.runs_on) {
      case RunsOn::kCaller:
        job();
        break;
      case RunsOn::kOwnThread:
        std::thread(std::move(job)).detach();
        break;
      case RunsOn::kFileLane:
        file_lane().post(std::move(job));
        break;
      case RunsOn::kJournal:
        journal_lane().post(std::move(job));
        break;
    }
    return true;
  }
  return false;
}

std::string command_not_found_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

}  // namespace scrivlet
