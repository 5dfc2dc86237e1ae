#include "core/channel/command_handler.h"

#include <array>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/clip/fetch_article_command.h"
#include "core/channel/command_args.h"
#include "core/channel/command_guard.h"
#include "core/files/file_commands.h"
#include "core/files/image_files.h"
#include "core/recovery/recovery_journal.h"
#include "core/recovery/recovery_parts.h"
#include "core/common/result.h"
#include "core/search/search_text_command.h"

namespace scrivlet {
namespace {

using Runner = Result<Json> (*)(const CommandArgs&);

struct HostCommand {
  std::string_view name;
  bool asynchronous;
  Runner run;
};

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

Result<Json> run_write_text(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  auto content = args.required_string("content");
  if (!content) return fail(content.error());
  Status written = write_text(*path, *content);
  if (!written) return fail(written.error());
  return Json(nullptr);
}

Result<Json> run_read_file_base64(const CommandArgs& args) {
  auto path = args.required_string("path");
  if (!path) return fail(path.error());
  auto b64 = read_file_base64(*path);
  if (!b64) return fail(b64.error());
  return Json(std::move(b64).value());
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

// The parts of a long entry are gathered in the order they came, on the caller's thread (the
// window's, where requests run one after another); the last part writes the whole entry off it,
// as recovery_write does.
void start_recovery_write_part(const Json& args, const Responder& respond) {
  static std::mutex mutex;
  static RecoveryParts parts;
  std::optional<std::string> whole;
  CommandAnswer gathered = answer_guarded([&]() -> Result<Json> {
    const CommandArgs decoded("recovery_write_part", args);
    auto key = decoded.required_string("key");
    if (!key) return fail(key.error());
    auto index = decoded.required_count("index");
    if (!index) return fail(index.error());
    auto count = decoded.required_count("count");
    if (!count) return fail(count.error());
    auto content = decoded.required_string("content");
    if (!content) return fail(content.error());
    const std::lock_guard lock(mutex);
    auto added = parts.add(*key, *index, *count, *content);
    if (!added) return recovery_failure(added.error());
    whole = std::move(added).value();
    return Json(nullptr);
  });
  if (!gathered.ok || !whole) {
    respond(std::move(gathered));
    return;
  }
  std::thread([key = args.at("key").get<std::string>(), content = std::move(*whole), respond]() {
    respond(answer_guarded([&]() -> Result<Json> {
      Status written = write_recovery_entry(default_recovery_dir(), key, content);
      if (!written) return recovery_failure(written.error());
      return Json(nullptr);
    }));
  }).detach();
}

Result<Json> run_recovery_list(const CommandArgs&) {
  auto entries = list_recovery_entries(default_recovery_dir());
  if (!entries) return recovery_failure(entries.error());
  return to_json(*entries);
}

Result<Json> run_recovery_remove(const CommandArgs& args) {
  auto key = args.required_string("key");
  if (!key) return fail(key.error());
  Status removed = remove_recovery_entry(default_recovery_dir(), *key);
  if (!removed) return recovery_failure(removed.error());
  return Json(nullptr);
}

constexpr std::array<HostCommand, 12> kHostCommands{{
    {"list_dir", false, &run_list_dir},
    {"read_text", false, &run_read_text},
    {"write_text", false, &run_write_text},
    {"read_file_base64", false, &run_read_file_base64},
    // Images beside the notes: read for the preview and exports, written for pastes and drops.
    // An image may be tens of megabytes: read, encoded and flushed off the window's thread.
    {"read_image", true, &run_read_image},
    {"write_new_file_base64", true, &run_write_new_file_base64},
    // A search walks a whole folder tree, which may take seconds: never on the window's thread.
    {"search_files", true, &run_search_files},
    {"clear_webview_cache", false, &run_clear_webview_cache},
    {"fetch_article", true, &run_fetch_article},
    // Written off the main thread: a large note's entry is flushed to disk without holding up
    // the window. The page has at most one write of an entry in flight.
    {"recovery_write", true, &run_recovery_write},
    {"recovery_list", false, &run_recovery_list},
    {"recovery_remove", false, &run_recovery_remove},
}};

// Nothing thrown inside a command may escape: it becomes that request's failure.
CommandAnswer run_guarded(Runner run, const CommandArgs& args) {
  return answer_guarded([&] { return run(args); });
}

}  // namespace

bool handle_host_command(std::string_view name, const Json& args, const Responder& respond,
                         const EventSink& events) {
  // The full-text search streams its results as events and answers from its own worker.
  if (name == "search_text") {
    start_search_text(args, respond, events);
    return true;
  }
  if (name == "recovery_write_part") {
    start_recovery_write_part(args, respond);
    return true;
  }
  for (const HostCommand& command : kHostCommands) {
    if (command.name != name) continue;
    if (!command.asynchronous) {
      respond(run_guarded(command.run, CommandArgs(command.name, args)));
      return true;
    }
    // Each asynchronous request runs on its own worker; several may be in flight at once, and
    // each answers for itself.
    std::thread([run = command.run, cmd = std::string(command.name), args, respond]() {
      respond(run_guarded(run, CommandArgs(cmd, args)));
    }).detach();
    return true;
  }
  return false;
}

std::string command_not_found_text(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

}  // namespace scrivlet
