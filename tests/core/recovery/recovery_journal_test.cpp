/*
 * Exercises a journal that keeps each entry as a file in one folder, named by its key. Writing
 * creates the folder or replaces an entry, listing returns keys with their contents, and removing
 * deletes one entry. Failures come back as values with a message, and each test that touches the
 * disk works in its own temporary folder.
 */
#include "core/recovery/recovery_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace scrivlet {
namespace {

// A key becomes part of a file name, so dots, slashes, spaces and non-ASCII letters are refused. A
// length of 64 is the last one accepted.
TEST(RecoveryJournal, KeysAreShortPlainNames) {
  for (const char* good : {"a", "s1-7_x", "ABCxyz0123456789"}) EXPECT_TRUE(is_recovery_key(good));
  for (const char* bad : {"", "../x", "a/b", "a.json", ".hidden", "a b", "名"}) {
    EXPECT_FALSE(is_recovery_key(bad)) << bad;
  }
  EXPECT_TRUE(is_recovery_key(std::string(64, 'k')));
  EXPECT_FALSE(is_recovery_key(std::string(65, 'k')));
}

TEST(RecoveryJournal, WritesListsReplacesAndRemovesEntries) {
  testing::TempDir tmp;
  // Nothing in the test creates this folder, so the first write has to.
  const std::string dir = tmp / "data/recovery";
  auto none = list_recovery_entries(dir);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty()) << "a missing folder holds no entries";

  // That is 3,145,745 bytes. The odd length makes the last read into any buffer of even size a
  // partial one.
  const std::string big(3 * 1024 * 1024 + 17, 'x');
  // Written before "s1-1" so that the listing below shows order by key, not by time of writing.
  ASSERT_TRUE(write_recovery_entry(dir, "s1-2", "{\"text\":\"第一版\"}"));
  ASSERT_TRUE(write_recovery_entry(dir, "s1-1", big));
  ASSERT_TRUE(write_recovery_entry(dir, "s1-2", "{\"text\":\"第二版\"}"));
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "only the user may read the journal";

  // Other files in the folder are not entries and stay untouched.
  tmp.file("data/recovery/.s1-1.json.AbC123", "partial");
  tmp.file("data/recovery/notes.txt", "other");
  // The extension fits, but the space makes the name an invalid key.
  tmp.file("data/recovery/bad key.json", "other");

  auto listed = list_recovery_entries(dir);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].key, "s1-1");
  EXPECT_EQ((*listed)[0].content, big) << "a large entry comes back whole";
  EXPECT_EQ((*listed)[1].key, "s1-2");
  EXPECT_EQ((*listed)[1].content, "{\"text\":\"第二版\"}");

  ASSERT_TRUE(remove_recovery_entry(dir, "s1-1"));
  ASSERT_TRUE(remove_recovery_entry(dir, "s1-1")) << "removing twice is fine";
  listed = list_recovery_entries(dir);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(tmp / "data/recovery/notes.txt"));
}

TEST(RecoveryJournal, BadKeysAndUnwritableFoldersFailClearly) {
  testing::TempDir tmp;
  const std::string dir = tmp / "recovery";
  auto escaped = write_recovery_entry(dir, "../../x", "t");
  ASSERT_FALSE(escaped);
  EXPECT_EQ(escaped.error(),
            "invalid recovery key \"../../x\": expected 1 to 64 of A-Z, a-z, 0-9, - and _");
  EXPECT_FALSE(std::filesystem::exists(tmp / "x.json"));
  EXPECT_FALSE(remove_recovery_entry(dir, "a/b"));

  // A file standing where the folder should be: writing cannot succeed, not even as root.
  tmp.file("recovery", "in the way");
  auto blocked = write_recovery_entry(dir, "k", "t");
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.error().find("(os error"), std::string::npos) << blocked.error();
  // A missing folder lists as empty, but a file in its place is an error.
  EXPECT_FALSE(list_recovery_entries(dir));
}

}  // namespace
}  // namespace scrivlet
