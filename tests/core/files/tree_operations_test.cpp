/*
 * Exercises creating, renaming, moving and trashing entries against real files in a temporary
 * folder. Each test plants a small tree, runs the operations and compares the returned path or
 * failure text, then reads the disk to see that refused operations left existing files as they
 * were. Within a test the steps share one tree, so later expectations depend on earlier steps.
 */
#include "core/files/tree_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace scrivlet {
namespace {

// A path that cannot be opened gives an empty string, just as an empty file does.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Folds success and failure into one string, so a single table column can hold either the expected
// path or the expected message.
std::string error_or_path(const Result<std::string>& r) { return r ? *r : r.error(); }

TEST(TreeOperations, NewNotesAndFoldersNeverReplaceAnything) {
  testing::TempDir dir;
  dir.file("taken.md", "keep me");
  dir.folder("sub");
  struct Case {
    bool folder;
    std::string name;
    std::string want;  // a path below the folder, or the failure text
  } cases[] = {
      {false, "  plan  ", dir / "plan.md"},
      {false, "todo.txt", dir / "todo.txt"},
      {false, "taken.md", "新建失败: 已存在同名项目: taken.md"},
      {false, "taken", "新建失败: 已存在同名项目: taken.md"},
      {false, "a/b", "新建失败: 名称不能包含 /"},
      {false, "   ", "新建失败: 名称不能为空"},
      {true, "new folder", dir / "new folder"},
      {true, "sub", "新建失败: 已存在同名项目: sub"},
      {true, "..", "新建失败: 名称无效: .."},
      {true, "taken.md", "新建失败: 已存在同名项目: taken.md"},
  };
  // The name is trimmed and completed before the clash check: "taken" becomes taken.md and is
  // refused. Files and folders share one set of names, so a folder cannot be called taken.md
  // either.
  for (const auto& c : cases) {
    auto made = c.folder ? create_folder(dir.path(), c.name) : create_note(dir.path(), c.name);
    EXPECT_EQ(error_or_path(made), c.want) << c.name;
  }
  EXPECT_EQ(contents(dir / "taken.md"), "keep me");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "new folder"));
  EXPECT_EQ(contents(dir / "plan.md"), "");
  // A missing parent folder is an error; it is not created on the way.
  EXPECT_EQ(error_or_path(create_note(dir / "missing", "x")),
            "新建失败: No such file or directory (os error 2)");
}

TEST(TreeOperations, RenamesInPlaceAndRefusesTakenNames) {
  testing::TempDir dir;
  dir.file("a.md", "A");
  dir.file("b.md", "B");
  dir.file("sub/inner.md", "I");
  // The refusals come first because a.md must still exist under its old name for the successful
  // rename to c.md below.
  EXPECT_EQ(error_or_path(rename_entry(dir / "a.md", "b.md")), "重命名失败: 已存在同名项目: b.md");
  EXPECT_EQ(contents(dir / "b.md"), "B");
  EXPECT_EQ(contents(dir / "a.md"), "A");
  EXPECT_EQ(error_or_path(rename_entry(dir / "a.md", "sub")), "重命名失败: 已存在同名项目: sub");
  EXPECT_EQ(error_or_path(rename_entry(dir / "a.md", " c.md ")), dir / "c.md");
  EXPECT_EQ(contents(dir / "c.md"), "A");
  EXPECT_FALSE(std::filesystem::exists(dir / "a.md"));
  EXPECT_EQ(error_or_path(rename_entry(dir / "sub", "renamed")), dir / "renamed");
  EXPECT_EQ(contents(dir / "renamed/inner.md"), "I");
  // An entry's own name does not count as taken, so this succeeds and changes nothing.
  EXPECT_EQ(error_or_path(rename_entry(dir / "c.md", "c.md")), dir / "c.md");
  EXPECT_EQ(error_or_path(rename_entry(dir / "gone.md", "x.md")),
            "重命名失败: No such file or directory (os error 2)");
  EXPECT_EQ(error_or_path(rename_entry(dir / "c.md", "x/y.md")), "重命名失败: 名称不能包含 /");
}

TEST(TreeOperations, MovesIntoFoldersWithoutReplacingAnything) {
  testing::TempDir dir;
  dir.file("a.md", "A");
  dir.file("sub/a.md", "taken");
  dir.file("box/b.md", "B");
  dir.file("box/inner/c.md", "C");
  struct Case {
    std::string path, folder;
    std::string want;  // the new path, or the failure text
  } cases[] = {
      {dir / "a.md", dir / "sub", "移动失败: 已存在同名项目: a.md"},
      {dir / "a.md", dir.path(), dir / "a.md"},
      {dir / "box", dir / "box", "移动失败: 不能移到自身或其中的文件夹"},
      {dir / "box", dir / "box/inner", "移动失败: 不能移到自身或其中的文件夹"},
      {dir / "gone.md", dir / "sub", "移动失败: No such file or directory (os error 2)"},
      {dir / "a.md", dir / "a.md", "移动失败: Not a directory (os error 20)"},
      {dir / "box/b.md", dir.path(), dir / "b.md"},
      {dir / "box/inner", dir / "sub", dir / "sub/inner"},
  };
  // Rows run in order on one tree: box must refuse to move into box/inner before the last row
  // takes inner away to sub. Moving a.md to the folder it is already in succeeds with the same
  // path.
  for (const auto& c : cases)
    EXPECT_EQ(error_or_path(move_entry(c.path, c.folder)), c.want) << c.path << " -> " << c.folder;
  EXPECT_EQ(contents(dir / "a.md"), "A");
  EXPECT_EQ(contents(dir / "sub/a.md"), "taken");
  EXPECT_EQ(contents(dir / "b.md"), "B");
  EXPECT_EQ(contents(dir / "sub/inner/c.md"), "C");
  EXPECT_FALSE(std::filesystem::exists(dir / "box/b.md"));
}

TEST(TreeOperations, TrashNeverDeletesOutright) {
  testing::TempDir dir;
  const std::string note = dir.file("old.md", "old");
  // Whether a trash is available depends on the machine, so both outcomes pass, provided a failure
  // leaves the note intact.
  Status trashed = trash_entry(note);
  // Where the desktop has no trash for this file system, the file stays and the reason is said.
  if (trashed) {
    EXPECT_FALSE(std::filesystem::exists(note));
  } else {
    EXPECT_TRUE(trashed.error().starts_with("移到回收站失败: ")) << trashed.error();
    EXPECT_EQ(contents(note), "old");
  }
  EXPECT_EQ(trash_entry(dir / "missing.md").error(),
            "移到回收站失败: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace scrivlet
