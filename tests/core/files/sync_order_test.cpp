// The order of the system calls that make a save durable, as strace records them: a new file is
// flushed (with its final mode) before it is renamed into place, and its folder is flushed after
// the rename. A killed process keeps the page cache, so only the order of the calls themselves
// shows a missing flush. Covered: a note saved by rename, the recovery copy an in-place save makes
// first, and the installation of an update.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/file_commands.h"
#include "core/update/program_install.h"
#include "recovery_folder.h"
#include "temp_dir.h"

namespace scrivlet {
namespace {

using testing::TempDir;

constexpr const char* kScenarioFolder = "SCRIVLET_SYNC_ORDER_FOLDER";

// The saves whose calls are recorded, run by the traced copy of this test inside `folder`.
void run_saves(const std::string& folder) {
  set_save_recovery_folder(folder + "/recovery");
  auto plain = write_text(folder + "/plain/note.md", "新的正文\n");
  EXPECT_TRUE(plain.ok()) << plain.error();
  auto linked = write_text(folder + "/linked/note.md", "新的正文，写在原处\n");
  EXPECT_TRUE(linked.ok()) << linked.error();
  auto package = update::PackageFile::create_beside(folder + "/app/scrivlet");
  ASSERT_TRUE(package) << package.error();
  const std::string bytes = "#!/bin/sh\necho new\n";
  ASSERT_EQ(::write(package->fd(), bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  auto installed = package->install_over(folder + "/app/scrivlet");
  EXPECT_TRUE(installed.ok()) << installed.error();
}

struct Call {
  std::string name;  // fsync, fdatasync, fchmod or rename
  std::string path;  // the file or folder (fsync, fchmod), or the rename's target
  std::string from;  // the rename's source
};

std::vector<Call> parse_trace(const std::string& log) {
  std::vector<Call> calls;
  static const std::regex on_fd(R"re((fsync|fdatasync|fchmod)\(\d+<([^>]*)>)re");
  static const std::regex renamed(
      R"re(rename(?:at2?)?\((?:[^,"]*, )?"([^"]*)", (?:[^,"]*, )?"([^"]*)"[^=]*= 0)re");
  std::istringstream in(log);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, renamed)) {
      calls.push_back({"rename", m[2], m[1]});
    } else if (std::regex_search(line, m, on_fd) && line.find("= 0") != std::string::npos) {
      calls.push_back({m[1] == "fdatasync" ? "fsync" : std::string(m[1]), m[2], ""});
    }
  }
  return calls;
}

std::string folder_of(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

TEST(SyncOrder, EveryRenameFollowsAFlushOfTheNewFileAndPrecedesAFlushOfItsFolder) {
  if (const char* folder = std::getenv(kScenarioFolder)) {
    run_saves(folder);
    return;
  }
  ASSERT_EQ(std::system("strace -V > /dev/null 2>&1"), 0)
      << "strace is needed (scripts/apt-packages.sh)";
  TempDir dir;
  dir.file("plain/note.md", "旧的正文\n");
  const std::string linked = dir.file("linked/note.md", "旧的正文\n");
  ASSERT_EQ(::link(linked.c_str(), (dir / "linked/second-name.md").c_str()), 0);
  dir.file("app/scrivlet", "#!/bin/sh\necho old\n");
  ::chmod((dir / "app/scrivlet").c_str(), 0755);
  std::filesystem::create_directories(dir / "recovery");

  const std::string log = dir / "trace.log";
  const std::string command =
      "env " + std::string(kScenarioFolder) + "='" + dir.path() +
      "' strace -f -y -qq -e signal=none -e trace=fsync,fdatasync,fchmod,rename,renameat,"
      "renameat2 -o '" +
      log + "' /proc/" + std::to_string(::getpid()) + "/exe --gtest_filter=SyncOrder.* > '" +
      dir.path() + "/child.out' 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n"
                                                             << testing::slurp(dir / "child.out");
  EXPECT_EQ(testing::slurp(dir / "plain/note.md"), "新的正文\n");
  EXPECT_EQ(testing::slurp(dir / "linked/second-name.md"), "新的正文，写在原处\n");
  EXPECT_EQ(testing::slurp(dir / "app/scrivlet"), "#!/bin/sh\necho new\n");

  const std::vector<Call> calls = parse_trace(testing::slurp(log));
  std::vector<std::string> targets;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& rename = calls[i];
    if (rename.name != "rename" || !rename.path.starts_with(dir.path() + "/")) continue;
    targets.push_back(rename.path.substr(dir.path().size() + 1));
    SCOPED_TRACE(rename.from + " -> " + rename.path);
    // The new file: changed (its mode too) and then flushed, before the rename.
    std::ptrdiff_t flushed = -1, mode_set = -1;
    for (std::size_t j = 0; j < i; ++j) {
      if (calls[j].path != rename.from) continue;
      if (calls[j].name == "fsync") flushed = static_cast<std::ptrdiff_t>(j);
      if (calls[j].name == "fchmod") mode_set = static_cast<std::ptrdiff_t>(j);
    }
    EXPECT_GE(flushed, 0) << "no fsync of the new file before its rename";
    EXPECT_LT(mode_set, flushed) << "the mode was set after the file was flushed";
    // Its folder, flushed after the rename.
    bool folder_flushed = false;
    for (std::size_t j = i + 1; j < calls.size() && !folder_flushed; ++j) {
      folder_flushed = calls[j].name == "fsync" && calls[j].path == folder_of(rename.path);
    }
    EXPECT_TRUE(folder_flushed) << "no fsync of the folder after the rename";
  }
  // Every save took the path it should: a rename for the plain note and the update, and for the
  // hard-linked note a recovery copy and record made durable before the note is written.
  std::vector<std::string> kinds;
  for (const auto& t : targets) {
    if (t.starts_with("recovery/"))
      kinds.push_back(t.substr(t.rfind('.')));
    else
      kinds.push_back(t);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"plain/note.md", ".old", ".json", "app/scrivlet"}));
  std::ptrdiff_t record_durable = -1, note_written = -1;
  for (std::size_t j = 0; j < calls.size(); ++j) {
    const auto at = static_cast<std::ptrdiff_t>(j);
    if (calls[j].name != "fsync") continue;
    if (calls[j].path == dir / "recovery" && note_written < 0) record_durable = at;
    if (calls[j].path == linked && note_written < 0) note_written = at;
  }
  EXPECT_GE(note_written, 0) << "the hard-linked note was not flushed";
  EXPECT_LT(record_durable, note_written) << "the note was written before its copy was durable";
  EXPECT_GE(record_durable, 0) << "the recovery folder was not flushed before the note was written";
}

}  // namespace
}  // namespace scrivlet
