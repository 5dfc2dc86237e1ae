// What a save promises about the file it leaves: its mode, owner, links and name, in private
// and shared folders, as an unprivileged user.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "core/files/file_commands.h"
#include "core/files/save_temp_files.h"
#include "recovery_folder.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace scrivlet {
namespace {

using testing::as_unprivileged;
using testing::slurp;
using testing::TempDir;

// Flattens a status to one string, so a single comparison covers both outcomes and a mismatch
// prints the real message. It also lets as_unprivileged hand back a plain string.
std::string error_of(const Status& s) { return s.ok() ? "ok" : s.error(); }

// Follows links, as stat does. A failed stat is recorded as a test failure but does not stop the
// test; the caller then gets a zeroed struct.
struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Sorted because directory iteration has no fixed order. Dot files are included, so a leftover
// hidden temporary file makes an exact comparison fail.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AtomicSave, NewFilesTakeTheUmask) {
  TempDir dir;
  // 0666 less each mask: 022 gives 0644, 077 gives 0600, 002 gives 0664. The file names carry the
  // mask in decimal, so 022 becomes new18.md and each round creates a fresh file.
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    mode_t old = ::umask(mask);
    const std::string note = dir / ("new" + std::to_string(mask) + ".md");
    // The result is kept rather than asserted here: a failing ASSERT returns at once and would
    // leave the changed umask to later tests.
    Status written = write_text(note, "x");
    ::umask(old);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(stat_of(note).st_mode & 07777, 0666 & ~mask) << mask;
  }
}

TEST(AtomicSave, LinksAreFollowedToTheirTargets) {
  TempDir dir;
  const std::string real = dir.file("deep/real.md", "old");
  ::chmod(real.c_str(), 0604);
  ASSERT_EQ(::symlink(real.c_str(), (dir / "absolute.md").c_str()), 0);
  // A relative target is resolved from the link's own folder, so the save must go chain.md,
  // absolute.md, deep/real.md. Replacing either link by name would leave real.md with the old
  // text.
  ASSERT_EQ(::symlink("absolute.md", (dir / "chain.md").c_str()), 0);
  ASSERT_TRUE(write_text(dir / "chain.md", "new").ok());
  EXPECT_EQ(slurp(real), "new");
  EXPECT_EQ(stat_of(real).st_mode & 0777, 0604u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "absolute.md"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "chain.md"));

  // Two links naming each other never reach a file. The save must report that, not replace a link
  // with a regular file.
  ASSERT_EQ(::symlink("loop-b.md", (dir / "loop-a.md").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a.md", (dir / "loop-b.md").c_str()), 0);
  EXPECT_EQ(error_of(write_text(dir / "loop-a.md", "x")),
            "写入失败: Too many levels of symbolic links (os error 40)");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop-a.md"));
}

TEST(AtomicSave, LongNamesSaveAndAFailedRenameLeavesNoTemporaryFile) {
  TempDir dir;
  // 85 three-byte characters: 255 bytes, the longest name a folder may hold.
  std::string longest;
  for (int i = 0; i < 85; ++i) longest += "记";
  const std::string note = dir / longest;
  ASSERT_TRUE(write_text(note, "first").ok());
  // The note now exists under a name of the full 255 bytes. A temporary name made by adding even
  // one byte to it could not be created.
  Status again = write_text(note, "second");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(slurp(note), "second");

  // One byte more: the temporary file is written, then the rename fails.
  EXPECT_EQ(error_of(write_text(note + "x", "lost?")),
            "写入失败: File name too long (os error 36)");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{longest});
}

TEST(AtomicSave, OurStaleTemporaryFilesGoAtTheNextSaveOthersStay) {
  TempDir dir;
  // A stale file is recognised by the prefix plus exactly six characters, by being a regular file,
  // and by nobody holding its lock. Each of the other entries breaks one of these: the folder and
  // the link have six characters but the wrong kind.
  const std::string stale = dir.file(".scrivlet-save-a1B2c3", "left by a crash");
  const std::string busy = dir.file(".scrivlet-save-busy00", "being written");
  for (const char* other :
       {".scrivlet-save-toolong7", ".note.md.swp", ".scrivlet-save", "scrivlet-save-abcdef"}) {
    dir.file(other, "not ours");
  }
  dir.folder(".scrivlet-save-folder");
  ASSERT_EQ(::symlink("note.md", (dir / ".scrivlet-save-link00").c_str()), 0);
  // Another save holds its temporary file locked while it writes.
  UniqueFd held(::open(busy.c_str(), O_RDONLY));
  // An flock belongs to the open file, not to the process, so the save's own open of this file
  // meets the lock even though both run in the same process.
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

  ASSERT_TRUE(write_text(dir / "note.md", "text").ok());
  EXPECT_EQ(
      listing(dir.path()),
      (std::vector<std::string>{".note.md.swp", ".scrivlet-save", ".scrivlet-save-busy00",
                                ".scrivlet-save-folder", ".scrivlet-save-link00",
                                ".scrivlet-save-toolong7", "note.md", "scrivlet-save-abcdef"}));
  // Closing the descriptor drops the lock, and the next save may then clear the file away.
  held.reset();
  ASSERT_TRUE(write_text(dir / "note.md", "text").ok());
  EXPECT_FALSE(std::filesystem::exists(busy)) << "no longer held: stale";
}

TEST(AtomicSave, AnotherUsersTemporaryFileIsNotOurs) {
  if (!testing::running_as_root()) GTEST_SKIP() << "needs root to make a file another user owns";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  // The folder is open to everyone and has no sticky bit, so the system would allow the deletion.
  // Only a check of the owner keeps this file.
  const std::string theirs = dir.file(".scrivlet-save-r00t00", "root's save in progress");
  EXPECT_EQ(as_unprivileged([&] { return error_of(write_text(dir / "mine.md", "x")); }), "ok");
  EXPECT_TRUE(std::filesystem::exists(theirs));
}

TEST(AtomicSave, HardLinksKeepSharingTheText) {
  testing::RecoveryFolder recovery;
  TempDir dir;
  const std::string note = dir.file("note.md", "old text");
  ASSERT_EQ(::link(note.c_str(), (dir / "other-name.md").c_str()), 0);
  // A rename would put a new inode under this name and leave other-name.md with the old text. The
  // same inode and a link count of 2 show that the text was written in place.
  const ino_t inode = stat_of(note).st_ino;
  Status written = write_text(note, "new text, longer than before");
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(slurp(dir / "other-name.md"), "new text, longer than before");
  EXPECT_EQ(stat_of(note).st_ino, inode);
  EXPECT_EQ(stat_of(note).st_nlink, 2u);
  // 5 bytes over 28: without cutting the file, 23 bytes of the earlier text would remain at the
  // end.
  ASSERT_TRUE(write_text(note, "short").ok());
  EXPECT_EQ(slurp(dir / "other-name.md"), "short") << "cut to the new length";
  EXPECT_TRUE(recovery.entries().empty()) << "the recovery copy is removed after the save";
}

TEST(AtomicSave, AnInPlaceWriteThatRunsOutOfRoomPutsTheOldTextBack) {
  testing::RecoveryFolder recovery;
  TempDir dir;
  const std::string old_text(3000, 'o');
  const std::string note = dir.file("note.md", old_text);
  ASSERT_EQ(::link(note.c_str(), (dir / "link.md").c_str()), 0);  // forces the in-place path

  // The default action of this signal ends the process. When it is ignored, the write fails with
  // error 27 instead.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // The limit applies to every file the process writes. At 4000 bytes there is room for a copy of
  // the 3000-byte old text, but not for the 5000 new bytes, so the failure comes in the middle of
  // overwriting the note.
  small.rlim_cur = 4000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Status big = write_text(note, std::string(5000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(error_of(big), "写入失败: File too large (os error 27)");
  EXPECT_EQ(slurp(note), old_text);
  EXPECT_TRUE(recovery.entries().empty());
}

// Permission cases, each saved by an unprivileged user (the child drops to "nobody" as root).
TEST(AtomicSavePermissions, AReadOnlyNoteIsRefusedNotReplaced) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string folder = dir.folder("mine");
  // The user owns the folder and could rename a new file over the note. The refusal must therefore
  // come from the note's own mode, 0444.
  testing::give_to_unprivileged(folder);
  const std::string note = dir.file("mine/note.md", "keep me");
  testing::give_to_unprivileged(note);
  ::chmod(note.c_str(), 0444);
  EXPECT_EQ(as_unprivileged([&] { return error_of(write_text(note, "overwritten")); }),
            "写入失败: Permission denied (os error 13)");
  EXPECT_EQ(slurp(note), "keep me");
  EXPECT_EQ(stat_of(note).st_mode & 0777, 0444u);
  EXPECT_EQ(listing(folder), std::vector<std::string>{"note.md"});
}

TEST(AtomicSavePermissions, AWritableNoteInAReadOnlyFolderIsSavedInPlace) {
  testing::RecoveryFolder recovery;
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string folder = dir.folder("locked");
  const std::string note = dir.file("locked/note.md", std::string(2000, 'o'));
  // With the folder at 0555 no temporary file can be created beside the note, but the note itself
  // stays writable. Writing in place is the only way left, hence the unchanged inode.
  testing::give_to_unprivileged(folder);
  testing::give_to_unprivileged(note);
  ::chmod(folder.c_str(), 0555);
  const ino_t inode = stat_of(note).st_ino;
  EXPECT_EQ(as_unprivileged([&] { return error_of(write_text(note, "new")); }), "ok");
  EXPECT_EQ(slurp(note), "new");
  EXPECT_EQ(stat_of(note).st_ino, inode);
  EXPECT_TRUE(recovery.entries().empty());
}

TEST(AtomicSavePermissions, SharedFoldersKeepTheNotesOwnerGroupAndMode) {
  if (!testing::running_as_root()) GTEST_SKIP() << "needs root to make a note another user owns";
  testing::RecoveryFolder recovery;
  struct Case {
    const char* name;
    // In the sticky folder a user cannot rename over another user's file. In the plain one the
    // rename would work, but the note would then belong to nobody. Both cases must keep root's
    // file and change only its text.
    mode_t folder_mode;
  } cases[] = {{"sticky", 01777}, {"plain shared", 0777}};
  for (const auto& c : cases) {
    TempDir dir;
    ::chmod(dir.path().c_str(), c.folder_mode);
    const std::string note = dir.file("theirs.md", "root's text");
    ASSERT_EQ(::chown(note.c_str(), 0, 0), 0);
    ::chmod(note.c_str(), 0666);
    EXPECT_EQ(as_unprivileged([&] { return error_of(write_text(note, "edited by nobody")); }), "ok")
        << c.name;
    EXPECT_EQ(slurp(note), "edited by nobody") << c.name;
    const struct stat st = stat_of(note);
    EXPECT_EQ(st.st_uid, 0u) << c.name;
    EXPECT_EQ(st.st_gid, 0u) << c.name;
    EXPECT_EQ(st.st_mode & 07777, 0666u) << c.name;
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"theirs.md"}) << c.name;
  }
  EXPECT_TRUE(recovery.entries().empty());
}

}  // namespace
}  // namespace scrivlet
