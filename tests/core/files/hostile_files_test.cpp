// Files that are not what their names promise: a FIFO (opening it for reading waits for a
// writer), a /proc file that claims no size and never ends. Every read refuses or bounds them,
// and never blocks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "core/files/bounded_read.h"
#include "core/files/file_commands.h"
#include "core/files/file_io.h"
#include "core/files/image_files.h"
#include "core/recovery/recovery_journal.h"
#include "temp_dir.h"

namespace scrivlet {
namespace {

using testing::TempDir;

// Runs `work` on a thread of its own and answers whether it finished within a generous deadline
// (a blocked open never does; the thread is then left behind).
bool finishes(std::function<void()> work) {
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  std::thread([work = std::move(work), done] {
    work();
    done->set_value();
  }).detach();
  return finished.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST(HostileFiles, AFifoIsRefusedWithoutBlocking) {
  TempDir dir;
  const std::string pipe = dir / "pipe.md";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::function<std::string()> run;
    std::string text;
  } cases[] = {
      {"read_text",
       [&] {
         auto r = read_text(pipe);
         return r ? "read" : r.error();
       },
       "读取失败: not a regular file"},
      {"read_file_base64",
       [&] {
         auto r = read_file_base64(pipe);
         return r ? "read" : r.error();
       },
       "读取失败: not a regular file"},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(finishes([&] { error = c.run(); })) << c.name << " blocked on the FIFO";
    EXPECT_EQ(error, c.text) << c.name;
  }
}

TEST(HostileFiles, AFifoInTheJournalFolderIsNoEntry) {
  TempDir dir;
  ASSERT_TRUE(write_recovery_entry(dir.path(), "real", "{\"text\":\"kept\"}"));
  ASSERT_EQ(::mkfifo((dir / "x.json").c_str(), 0600), 0);
  Result<std::vector<RecoveryEntry>> listed = fail("not run");
  ASSERT_TRUE(finishes([&] { listed = list_recovery_entries(dir.path()); }));
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().key, "real");
}

TEST(HostileFiles, ReadsAreBoundedByTheBytesRead) {
  struct Case {
    const char* path;
    std::uint64_t limit;
    bool ok;
  } cases[] = {
      // Claims a size of 0 and would go on for gigabytes.
      {"/proc/self/pagemap", 1 << 20, false},
      // Claims 0 too, but ends: read whole.
      {"/proc/self/status", 1 << 20, true},
  };
  for (const Case& c : cases) {
    struct stat st {};
    ASSERT_EQ(::stat(c.path, &st), 0);
    EXPECT_EQ(st.st_size, 0) << c.path << " claims a size";
    auto read = read_regular_file(c.path, c.limit);
    EXPECT_EQ(read.ok(), c.ok) << c.path;
    if (!read) {
      EXPECT_EQ(read.error(), too_large_message(c.limit));
    }
  }
  // A file exactly at the limit is read; a byte more is not.
  TempDir dir;
  const std::string file = dir.file("n.md", std::string(4096, 'a'));
  EXPECT_TRUE(read_regular_file(file, 4096));
  EXPECT_FALSE(read_regular_file(file, 4095));
}

// New files take 0666 less the umask, found without changing the umask: files another thread
// creates during the saves get the umask's mode too.
TEST(HostileFiles, NewFilesTakeTheUmaskWithoutChangingIt) {
  TempDir dir;
  const mode_t before = ::umask(027);
  EXPECT_EQ(new_file_mode(), 0640u);
  std::atomic<bool> saving{true};
  std::atomic<bool> saved{true};
  std::thread saves([&] {
    for (int i = 0; i < 100 && saved; ++i) {
      saved = write_text(dir / ("note" + std::to_string(i) + ".md"), "x").ok() &&
              write_new_file(dir / "img.png", "x").ok();
    }
    saving = false;
  });
  int others = 0;
  bool all_masked = true;
  while (saving) {
    const std::string other = dir / ("other" + std::to_string(others++));
    const int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    struct stat st {};
    if (fd < 0) {
      all_masked = false;
      continue;
    }
    ::fstat(fd, &st);
    ::close(fd);
    ::unlink(other.c_str());
    all_masked = all_masked && (st.st_mode & 0777) == 0640;
  }
  saves.join();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(all_masked) << "a file created during a save missed the umask";
  struct stat note {};
  ASSERT_EQ(::stat((dir / "note0.md").c_str(), &note), 0);
  EXPECT_EQ(note.st_mode & 0777, 0640u);
  struct stat image {};
  ASSERT_EQ(::stat((dir / "img.png").c_str(), &image), 0);
  EXPECT_EQ(image.st_mode & 0777, 0640u);
  EXPECT_EQ(::umask(before), 027u);
}

}  // namespace
}  // namespace scrivlet
