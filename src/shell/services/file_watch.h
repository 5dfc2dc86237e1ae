// Changes made on disk to the page's open notes and open folders, by other programs or by this
// one: GFileMonitor watches each path the page names, and after a short settling time the page
// gets one "fs-change" event per changed path: { path, kind: "file" | "folder", exists }. The
// page reads the file itself and decides what the change means (its own saves change nothing).
// A note reached through a symbolic link is watched at the file the link names as well, so a
// rewrite of that file is heard; when the link itself changes, the file it names is found again.
#pragma once

#include <gio/gio.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/channel/json.h"
#include "shell/gobject_ptr.h"
#include "shell/main_window.h"

namespace scrivlet::shell {

class FileWatch {
 public:
  explicit FileWatch(MainWindow& window);
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;
  ~FileWatch() = default;

  // Watches exactly these files and folders from now on; paths watched before keep their
  // monitor, so no change falls between the old set and the new one. Answers the paths that are
  // not watched: those beyond the limit of each list, and those the system would not watch.
  std::vector<std::string> watch(const std::vector<std::string>& files,
                                 const std::vector<std::string>& folders);

 private:
  struct Watch {
    FileWatch* owner = nullptr;
    std::string path;
    bool folder = false;
    GObjectPtr<GFileMonitor> monitor;
    // The file a link at `path` names, watched too; empty when `path` is no link.
    std::string target;
    GObjectPtr<GFileMonitor> target_monitor;
    // Declared last: disconnected before the monitors go.
    SignalConnection changed;
    SignalConnection target_changed;
  };

  static void on_changed(GFileMonitor* monitor, GFile* file, GFile* other, GFileMonitorEvent event,
                         gpointer watch);
  static gboolean on_settled(gpointer self);
  std::unique_ptr<Watch> start(const std::string& path, bool folder);
  // Watches the file a link at the watch's path now names, if that changed.
  void follow_target(Watch& watch);

  MainWindow& window_;
  std::vector<std::unique_ptr<Watch>> watches_;
  std::map<std::string, bool> pending_;  // changed path -> is a folder
  SourceHandle settle_;
};

}  // namespace scrivlet::shell
