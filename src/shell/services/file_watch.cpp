#include "shell/services/file_watch.h"

#include <algorithm>
#include <utility>

#include "core/files/link_target.h"
#include "shell/services/page_events.h"
#include "shell/services/registrations.h"
#include "shell/services/service_args.h"

namespace scrivlet::shell {
namespace {

// A save by rename, or an editor writing in several steps, raises a burst of events: the page
// hears of a path once the burst has settled.
constexpr guint kSettleMs = 250;
// A page cannot ask to watch the whole disk: at most this many files, and as many folders, are
// watched; the rest are answered as not watched.
constexpr std::size_t kMaxWatched = 512;

GFileMonitor* monitor_for(const std::string& path, bool folder) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GError* raw = nullptr;
  GFileMonitor* monitor =
      folder ? g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &raw)
             : g_file_monitor_file(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &raw);
  GErrorPtr error(raw);
  return monitor;
}

Result<std::vector<std::string>> path_list(const Json& args, const char* operation,
                                           const char* name) {
  const ServiceArgs decode(operation, args);
  std::vector<std::string> paths;
  const auto member = args.is_object() ? args.find(name) : args.end();
  if (!args.is_object() || member == args.end() || member->is_null()) return paths;
  if (!member->is_array()) return decode.invalid(name, "expected an array of paths");
  for (const Json& p : *member) {
    if (!p.is_string() || p.get_ref<const std::string&>().empty()) {
      return decode.invalid(name, "expected an array of paths");
    }
    const std::string& s = p.get_ref<const std::string&>();
    if (s.find('\0') != std::string::npos) return decode.invalid(name, "a path holds NUL");
    paths.push_back(s);
  }
  return paths;
}

}  // namespace

FileWatch::FileWatch(MainWindow& window) : window_(window) {}

std::unique_ptr<FileWatch::Watch> FileWatch::start(const std::string& path, bool folder) {
  GFileMonitor* monitor = monitor_for(path, folder);
  if (monitor == nullptr) return nullptr;  // not watchable (a full inotify table, say)
  auto watch = std::make_unique<Watch>();
  watch->owner = this;
  watch->path = path;
  watch->folder = folder;
  watch->monitor.reset(monitor);
  watch->changed.reset(monitor, g_signal_connect(monitor, "changed",
                                                 G_CALLBACK(&FileWatch::on_changed), watch.get()));
  if (!folder) follow_target(*watch);
  return watch;
}

void FileWatch::follow_target(Watch& watch) {
  auto resolved = follow_links(watch.path);
  std::string target = resolved && *resolved != watch.path ? *resolved : std::string();
  if (target == watch.target && (target.empty() || watch.target_monitor)) return;
  watch.target_changed.disconnect();
  watch.target_monitor.reset();
  watch.target = target;
  if (target.empty()) return;
  // The link's own folder monitor hears the link change; this one hears the file it names.
  GFileMonitor* monitor = monitor_for(target, false);
  if (monitor == nullptr) return;
  watch.target_monitor.reset(monitor);
  watch.target_changed.reset(
      monitor, g_signal_connect(monitor, "changed", G_CALLBACK(&FileWatch::on_changed), &watch));
}

std::vector<std::string> FileWatch::watch(const std::vector<std::string>& files,
                                          const std::vector<std::string>& folders) {
  std::vector<std::unique_ptr<Watch>> kept;
  std::vector<std::string> unwatched;
  auto take = [&](const std::string& path, bool folder, std::size_t& taken) {
    auto same = [&](const std::unique_ptr<Watch>& w) {
      return w && w->path == path && w->folder == folder;
    };
    if (std::any_of(kept.begin(), kept.end(), same)) return;
    if (taken >= kMaxWatched) {
      unwatched.push_back(path);
      return;
    }
    auto old = std::find_if(watches_.begin(), watches_.end(), same);
    if (old != watches_.end()) {
      kept.push_back(std::move(*old));
    } else if (auto started = start(path, folder)) {
      kept.push_back(std::move(started));
    } else {
      unwatched.push_back(path);
      return;
    }
    ++taken;
  };
  std::size_t files_taken = 0;
  std::size_t folders_taken = 0;
  for (const std::string& f : files) take(f, false, files_taken);
  for (const std::string& d : folders) take(d, true, folders_taken);
  watches_ = std::move(kept);  // the rest are disconnected and released here
  return unwatched;
}

void FileWatch::on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  // Attribute changes (times, permissions) leave the text as it was.
  if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || event == G_FILE_MONITOR_EVENT_UNMOUNTED) {
    return;
  }
  FileWatch* self = watch->owner;
  self->pending_[watch->path] = watch->folder;
  if (!self->settle_.active()) {
    self->settle_.reset(g_timeout_add(kSettleMs, &FileWatch::on_settled, self));
  }
}

gboolean FileWatch::on_settled(gpointer data) {
  auto* self = static_cast<FileWatch*>(data);
  self->settle_.forget();
  auto pending = std::exchange(self->pending_, {});
  if (self->window_.destroyed()) return G_SOURCE_REMOVE;
  // A link that now names another file: that file is watched from now on. (Done here, not in
  // the monitor's own signal, where its monitor must not be released.)
  for (const auto& watch : self->watches_) {
    if (!watch->folder && pending.contains(watch->path)) self->follow_target(*watch);
  }
  for (const auto& [path, folder] : pending) {
    Json payload = Json::object();
    payload["path"] = path;
    payload["kind"] = folder ? "folder" : "file";
    payload["exists"] =
        g_file_test(path.c_str(), folder ? G_FILE_TEST_IS_DIR : G_FILE_TEST_IS_REGULAR) == TRUE;
    emit_page_event(self->window_.web_view(), "fs-change", payload);
  }
  return G_SOURCE_REMOVE;
}

void register_file_watch(ShellOperations& operations, FileWatch& watch) {
  operations.add("watch.set", [&watch](const Json& args, const ShellReply& reply) {
    auto files = path_list(args, "watch.set", "files");
    if (!files) return reply({false, Json(files.error())});
    auto folders = path_list(args, "watch.set", "folders");
    if (!folders) return reply({false, Json(folders.error())});
    const std::vector<std::string> unwatched = watch.watch(*files, *folders);
    Json answer = Json::object();
    answer["unwatched"] = unwatched;
    reply({true, answer});
  });
}

}  // namespace scrivlet::shell
