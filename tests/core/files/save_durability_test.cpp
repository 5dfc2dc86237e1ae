// Kills a process in the middle of saves, at random points, many times: the note must always
// hold the whole old or the whole new text once the next read has settled the interrupted save.
// Also fills a small file system and checks that a save fails cleanly.
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "core/files/file_commands.h"
#include "core/files/save_temp_files.h"
#include "recovery_folder.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace scrivlet {
namespace {

using testing::TempDir;

std::string text_of(char mark, size_t size) {
  std::string text;
  for (size_t line = 0; text.size() < size; ++line)
    text += std::string(1, mark) + " line " + std::to_string(line) + " 松窗\n";
  return text;
}

const std::string& old_text() {
  static const std::string t = text_of('o', 300 * 1024);
  return t;
}
const std::string& new_text() {
  static const std::string t = text_of('n', 600 * 1024);
  return t;
}

std::string describe(const std::string& text) {
  if (text == old_text()) return "old";
  if (text == new_text()) return "new";
  return "a cut text of " + std::to_string(text.size()) + " bytes";
}

std::vector<std::string> leftovers(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (is_save_temp_name(e.path().filename().string())) out.push_back(e.path().filename());
  }
  return out;
}

std::string error_of(const Status& s) { return s.ok() ? "ok" : s.error(); }

struct Scenario {
  std::string note;
  bool unprivileged;  // saved by the unprivileged user rather than the test's own
};

// Reads one byte from the child's pipe; false when the child has gone.
bool wait_for_save(int fd) {
  char c = 0;
  return ::read(fd, &c, 1) == 1;
}

// Starts a child that saves the new and the old text in turn for ever, telling the parent through
// a pipe each time a save ends. The parent times one whole save, kills the child at a random
// moment within the next one, and checks what the note holds once read again. Many times.
void kill_during_saves(const Scenario& scenario, int rounds) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  for (int round = 0; round < rounds; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      if (scenario.unprivileged && testing::running_as_root() &&
          (::setgroups(0, nullptr) != 0 ||
           ::setresgid(testing::kNobodyGid, testing::kNobodyGid, testing::kNobodyGid) != 0 ||
           ::setresuid(testing::kNobodyUid, testing::kNobodyUid, testing::kNobodyUid) != 0)) {
        ::_exit(3);
      }
      for (int i = 0;; ++i) {
        if (!write_text(scenario.note, i % 2 == 0 ? new_text() : old_text()).ok()) ::_exit(4);
        if (::write(fds[1], "s", 1) != 1) ::_exit(5);
      }
    }
    ::close(fds[1]);
    bool saving = wait_for_save(fds[0]);
    const auto start = std::chrono::steady_clock::now();
    saving = saving && wait_for_save(fds[0]) && wait_for_save(fds[0]);
    const auto one_save = (std::chrono::steady_clock::now() - start) / 2;
    if (saving) std::this_thread::sleep_for(one_save * share(random));
    ::kill(pid, SIGKILL);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself, status " << status;

    auto read = read_text(scenario.note);
    ASSERT_TRUE(read.ok()) << read.error();
    const std::string held = describe(*read);
    ASSERT_TRUE(held == "old" || held == "new") << "round " << round << ": " << held;
  }
  // The next save removes the temporary files the kills left behind.
  auto save = [&] { return error_of(write_text(scenario.note, old_text())); };
  EXPECT_EQ(scenario.unprivileged ? testing::as_unprivileged(save) : save(), "ok");
  const std::string folder = std::filesystem::path(scenario.note).parent_path();
  EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
  EXPECT_EQ(describe(testing::slurp(scenario.note)), "old");
}

constexpr int kRounds = 40;

TEST(SaveDurability, KilledDuringNormalSaves) {
  testing::RecoveryFolder recovery;
  TempDir dir;
  const std::string note = dir.file("note.md", old_text());
  kill_during_saves({note, false}, kRounds);
  EXPECT_EQ(leftovers(recovery.path()), std::vector<std::string>{});
}

TEST(SaveDurability, KilledDuringInPlaceSavesOfAHardLinkedNote) {
  testing::RecoveryFolder recovery;
  TempDir dir;
  const std::string note = dir.file("note.md", old_text());
  ASSERT_EQ(::link(note.c_str(), (dir / "second-name.md").c_str()), 0);
  kill_during_saves({note, false}, kRounds);
  // Still one file under two names: the same inode, not a copy that happens to hold the text.
  struct stat first {};
  struct stat second {};
  ASSERT_EQ(::stat(note.c_str(), &first), 0);
  ASSERT_EQ(::stat((dir / "second-name.md").c_str(), &second), 0);
  EXPECT_EQ(std::make_pair(first.st_dev, first.st_ino),
            std::make_pair(second.st_dev, second.st_ino));
  EXPECT_EQ(first.st_nlink, 2u);
  EXPECT_EQ(testing::slurp(dir / "second-name.md"), old_text());
  EXPECT_TRUE(recovery.entries().empty());
}

TEST(SaveDurability, KilledDuringSavesInAReadOnlyFolder) {
  testing::RecoveryFolder recovery;
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string folder = dir.folder("locked");
  const std::string note = dir.file("locked/note.md", old_text());
  testing::give_to_unprivileged(folder);
  testing::give_to_unprivileged(note);
  ::chmod(folder.c_str(), 0555);
  kill_during_saves({note, true}, kRounds);
  EXPECT_TRUE(recovery.entries().empty());
}

TEST(SaveDurability, KilledDuringSavesOfAnotherUsersNoteInASharedFolder) {
  if (!testing::running_as_root()) GTEST_SKIP() << "needs root to make a note another user owns";
  testing::RecoveryFolder recovery;
  TempDir dir;
  ::chmod(dir.path().c_str(), 01777);
  const std::string note = dir.file("theirs.md", old_text());
  ::chmod(note.c_str(), 0666);
  kill_during_saves({note, true}, kRounds);
  struct stat st {};
  ASSERT_EQ(::stat(note.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_TRUE(recovery.entries().empty());
}

// In a child with its own mount namespace (and user namespace when not root), mounts an 8 MiB
// file system at `mount_point` and runs `body` there. Answers "skip: REASON" when the machine
// does not allow it.
std::string on_small_file_system(const std::string& mount_point,
                                 const std::function<std::string()>& body) {
  return testing::as_self_in_child([&]() -> std::string {
    const int flags = testing::running_as_root() ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
    if (::unshare(flags) != 0)
      return "skip: no mount namespace here: " + std::string(strerror(errno));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=8m") != 0) {
      return "skip: mounting a small file system is not allowed here: " +
             std::string(strerror(errno));
    }
    return body();
  });
}

// Fills the file system holding `folder` until only `room` bytes are left.
void fill_leaving(const std::string& folder, size_t room) {
  struct statvfs fs {};
  ::statvfs(folder.c_str(), &fs);
  const size_t free_bytes = static_cast<size_t>(fs.f_bavail) * fs.f_frsize;
  std::ofstream(folder + "/filler", std::ios::binary)
      << std::string(free_bytes > room ? free_bytes - room : 0, 'f');
}

TEST(SaveDurability, AFullFileSystemFailsTheSaveAndKeepsTheOldText) {
  testing::RecoveryFolder recovery;  // on the ordinary file system
  TempDir dir;
  const std::string mount_point = dir.folder("small");
  const std::string report = on_small_file_system(mount_point, [&] {
    std::string out;
    const std::string note = mount_point + "/note.md";
    out += "first save: " + error_of(write_text(note, old_text())) + "\n";
    fill_leaving(mount_point, 100 * 1024);
    out += "by rename: " + error_of(write_text(note, new_text())) + ", " +
           describe(testing::slurp(note)) + ", temporary files " +
           std::to_string(leftovers(mount_point).size()) + "\n";
    if (::link(note.c_str(), (mount_point + "/second-name.md").c_str()) != 0) {
      out += "second name not made\n";
    }
    out += "in place: " + error_of(write_text(note, new_text())) + ", " +
           describe(testing::slurp(note)) + ", recovery files " +
           std::to_string(recovery.entries().size()) + "\n";
    return out;
  });
  if (report.starts_with("skip: ")) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report,
            "first save: ok\n"
            "by rename: 写入失败: No space left on device (os error 28), old, temporary files 0\n"
            "in place: 写入失败: No space left on device (os error 28), old, recovery files 0\n");
}

}  // namespace
}  // namespace scrivlet
