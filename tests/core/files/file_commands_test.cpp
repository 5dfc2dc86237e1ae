/*
 * Runs the commands that list, read, save and search notes against real files, and checks the name
 * rules they rest on. A typical test builds a small tree in its own TempDir, calls one command and
 * compares names, bytes or the complete error text, so message prefixes count as behaviour. Cases
 * about denied access go through as_unprivileged, because root passes permission checks. One test
 * lowers the file-size limit of the whole process and has to restore it before anything else
 * writes.
 */
#include "core/files/file_commands.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include "core/files/text_encoding.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace scrivlet {
namespace {

using testing::slurp;
using testing::TempDir;

// Also called with the Status from write_text, which works only while Status is itself a Result of
// some type.
template <typename T>
std::string error_of(const Result<T>& result) {
  return result.ok() ? "ok" : result.error();
}

// Keeps the order of the entries, so comparing the names checks the sorting too.
std::vector<std::string> names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// The part after the last dot decides, in either case, and something must stand before that dot.
// So ".md" is a hidden name without an extension, while "..md" has the stem "." and counts as a
// note.
TEST(NoteExtension, Rules) {
  struct Case {
    const char* name;
    bool note;
  } cases[] = {
      {"a.md", true},    {"A.MD", true},       {"x.Markdown", true}, {"n.txt", true},
      {"n.mdown", true}, {"n.mkd", true},      {"README", false},    {".md", false},
      {"file.", false},  {"image.png", false}, {"a.md.bak", false},  {"..md", true},
      {"été.MD", true},  {"a.mD", true},
  };
  for (const auto& c : cases) EXPECT_EQ(has_note_extension(c.name), c.note) << c.name;
}

TEST(ListDir, FoldersFirstThenNotesSortedCaseInsensitively) {
  TempDir dir;
  // The hidden entries and the files that are not notes must vanish from the listing, .hidden.md
  // included, although its extension fits.
  for (const char* f : {"b.md", "A.MD", "notes.txt", "image.png", "README", ".md", ".hidden.md"})
    dir.file(f);
  // A folder named ideas.md stays a folder. By plain byte order Zeta would come before alpha;
  // ignoring case puts it last of the three.
  for (const char* d : {".git", "Zeta", "alpha", "ideas.md"}) dir.folder(d);

  auto listed = list_dir(dir.path());
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(names(*listed),
            (std::vector<std::string>{"alpha", "ideas.md", "Zeta", "A.MD", "b.md", "notes.txt"}));
  for (size_t i = 0; i < listed->size(); ++i) EXPECT_EQ((*listed)[i].is_dir, i < 3);
  EXPECT_EQ((*listed)[0].path, dir.path() + "/alpha");
}

TEST(ListDir, PathJoiningAndLinks) {
  TempDir dir;
  dir.file("sub/n.md");
  auto with_slash = list_dir(dir.path() + "/sub/");
  ASSERT_TRUE(with_slash.ok());
  EXPECT_EQ((*with_slash)[0].path, dir.path() + "/sub/n.md") << "no separator added twice";

  // A link to a folder is a folder; a dangling link named like a note is listed as a note.
  ASSERT_EQ(::symlink((dir / "sub").c_str(), (dir / "linked").c_str()), 0);
  // The target does not exist, so nothing says this is a folder, and the name alone decides.
  ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "dangling.md").c_str()), 0);
  auto listed = list_dir(dir.path());
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(names(*listed), (std::vector<std::string>{"linked", "sub", "dangling.md"}));
  EXPECT_TRUE((*listed)[0].is_dir);
}

TEST(ListDir, Failures) {
  TempDir dir;
  std::string file = dir.file("a.md");
  EXPECT_EQ(list_dir(file).error(), "不是有效目录: " + file);
  EXPECT_EQ(list_dir(dir / "missing").error(), "不是有效目录: " + (dir / "missing"));
  // Root can list anything: the locked folder is listed as an unprivileged user.
  std::string locked = dir.folder("locked");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(locked.c_str(), 0);
  // The locked folder still passes the check for being a folder, since that needs access only to
  // its parent. Opening it is what fails, and that error carries the system message without a
  // prefix.
  EXPECT_EQ(testing::as_unprivileged([&] { return error_of(list_dir(locked)); }),
            "Permission denied (os error 13)");
}

TEST(ReadText, KeepsBytesExactlyAndRejectsOtherEncodings) {
  TempDir dir;
  // The byte order mark is part of the text: dropping it here would lose it at the next save. Line
  // endings are kept for the same reason.
  EXPECT_EQ(*read_text(dir.file("bom.md", "\xEF\xBB\xBFhi")), "\xEF\xBB\xBFhi");
  EXPECT_EQ(*read_text(dir.file("crlf.md", "a\r\nb\r\n")), "a\r\nb\r\n");
  EXPECT_EQ(*read_text(dir.file("empty.md", "")), "");
  // \xC4 opens a two-byte sequence, but \xE3 is no continuation byte, so the read fails rather
  // than substituting characters.
  EXPECT_EQ(read_text(dir.file("gbk.md", "\xC4\xE3\xBA\xC3")).error(),
            "读取失败: stream did not contain valid UTF-8");
  EXPECT_EQ(read_text(dir / "missing.md").error(),
            "读取失败: No such file or directory (os error 2)");
  // Opening a folder for reading succeeds on Linux; it is reading from it that gives error 21.
  EXPECT_EQ(read_text(dir.path()).error(), "读取失败: Is a directory (os error 21)");
}

// Varied bytes, so that a read that stops early, skips or repeats a block is seen.
std::string large_text(size_t size) {
  std::string text;
  text.reserve(size);
  for (size_t line = 0; text.size() < size; ++line)
    text += "第 " + std::to_string(line) + " 行: 松窗手账 large note line\r\n";
  // Cuts at an exact byte count, possibly inside a three-byte character. Callers that need valid
  // UTF-8 must trim the end themselves.
  text.resize(size);
  return text;
}

TEST(ReadText, MultiMegabyteNotesAreReadWhole) {
  TempDir dir;
  // Not a multiple of any buffer size, and cut inside no character (ASCII at the end).
  std::string text = large_text(5 * 1024 * 1024 + 12'345);
  while (static_cast<unsigned char>(text.back()) >= 0x80) text.pop_back();
  auto read = read_text(dir.file("big.md", text));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->size(), text.size());
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
  EXPECT_TRUE(*read == text) << "the whole note, byte for byte";

  // The size leaves a remainder of 1 when divided by 3, so the encoding ends in padding. A reader
  // that encoded each block separately could also put padding in the middle, and the decoded bytes
  // would differ.
  const std::string bytes = large_text(3 * 1024 * 1024 + 7);
  auto b64 = read_file_base64(dir.file("big.bin", bytes));
  ASSERT_TRUE(b64.ok());
  gsize length = 0;
  // GLib allocates the decoded buffer, so it must be released with g_free, not delete.
  std::unique_ptr<guchar, decltype(&g_free)> decoded(g_base64_decode(b64->c_str(), &length),
                                                     &g_free);
  EXPECT_EQ(length, bytes.size());
  EXPECT_TRUE(std::string(reinterpret_cast<const char*>(decoded.get()), length) == bytes);
}

TEST(FileCommands, PathsWithNulFailInsteadOfNamingAShorterPath) {
  TempDir dir;
  dir.file("a.md", "public");
  dir.file("sub/n.md");
  // The explicit length, 13, keeps the bytes after the NUL; without it the literal would end at
  // a.md. A command passing this string on as a C string would open the public note instead.
  const std::string with_nul = dir.path() + std::string("/a.md\0.secret", 13);
  const std::string folder_with_nul = dir.path() + std::string("/sub\0x", 6);
  EXPECT_EQ(error_of(read_text(with_nul)), "读取失败: path contains a NUL byte");
  EXPECT_EQ(error_of(read_file_base64(with_nul)), "读取失败: path contains a NUL byte");
  EXPECT_EQ(error_of(write_text(with_nul, "x")), "写入失败: path contains a NUL byte");
  EXPECT_EQ(slurp(dir / "a.md"), "public");
  EXPECT_EQ(error_of(list_dir(folder_with_nul)), "不是有效目录: path contains a NUL byte");
  // A search has no way to report an error, so a bad path gives an empty answer.
  EXPECT_TRUE(search_files(folder_with_nul, "n", 10).empty());
}

TEST(ListDir, InvalidUtf8NamesReadAsOtherProgramsShowThem) {
  TempDir dir;
  dir.file("a\xE6\x96\xFF.md");  // a cut character, then a stray byte
  auto listed = list_dir(dir.path());
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  // Three bad bytes become two marks: the cut sequence \xE6\x96 is replaced as one unit, the stray
  // \xFF as another.
  EXPECT_EQ((*listed)[0].name, "a\xEF\xBF\xBD\xEF\xBF\xBD.md");
}

TEST(ReadFileBase64, PaddingCases) {
  TempDir dir;
  // Lengths 0, 3 and 4 cover no output, no padding and two padding signs. The last case holds a
  // NUL, which must be encoded and not end the data, and needs the '/' of the standard alphabet.
  struct Case {
    std::string bytes;
    const char* b64;
  } cases[] = {
      {"", ""}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="}, {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& c : cases) EXPECT_EQ(*read_file_base64(dir.file("f", c.bytes)), c.b64);
  EXPECT_EQ(read_file_base64(dir / "nope").error(),
            "读取失败: No such file or directory (os error 2)");
}

TEST(WriteText, WritesExactBytesAndCreatesFolders) {
  TempDir dir;
  const std::string deep = dir / "a/b/c/note.md";
  ASSERT_TRUE(write_text(deep, "x\r\ny\n").ok());
  EXPECT_EQ(slurp(deep), "x\r\ny\n");
  ASSERT_TRUE(write_text(deep, "short").ok());
  EXPECT_EQ(slurp(deep), "short") << "old content replaced, not overwritten in place";
  ASSERT_TRUE(write_text(deep, "").ok());
  EXPECT_EQ(slurp(deep), "");
  for (const auto& e : std::filesystem::directory_iterator(dir / "a/b/c"))
    EXPECT_EQ(e.path().filename(), "note.md") << "no temporary file left behind";
}

TEST(WriteText, KeepsPermissionsAndWritesThroughLinks) {
  TempDir dir;
  std::string target = dir.file("real.md", "old");
  ::chmod(target.c_str(), 0640);
  ASSERT_EQ(::symlink("real.md", (dir / "link.md").c_str()), 0);
  ASSERT_TRUE(write_text(dir / "link.md", "new").ok());
  EXPECT_EQ(slurp(target), "new");
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report the target.
  ASSERT_EQ(::lstat((dir / "link.md").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself stays a link";
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(WriteText, FailuresLeaveTheOldFileIntact) {
  TempDir dir;
  std::string note = dir.file("note.md", std::string(3000, 'o'));

  // A write that runs out of room half way (the file-size limit stands in for a full disk).
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without privileges.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The new text stops at 1000 of its 5000 bytes. The outcome is checked only after the limit is
  // back, because the limit would also hit whatever the test writes next.
  Status big = write_text(note, std::string(5000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error(), "写入失败: File too large (os error 27)");
  EXPECT_EQ(slurp(note), std::string(3000, 'o'));
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename(), "note.md") << "the temporary file is removed";

  // A parent that is a file cannot become a folder: the system message alone.
  dir.file("plain");
  // Here creating the parent folders fails, which reports without the prefix. In the next case the
  // folders exist and the save itself fails, so the prefix appears.
  EXPECT_EQ(write_text(dir / "plain/sub/x.md", "x").error(), "Not a directory (os error 20)");
  EXPECT_EQ(write_text(dir.path(), "x").error(), "写入失败: Is a directory (os error 21)");

  std::string ro = dir.folder("ro");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(ro.c_str(), 0555);
  // The file does not exist yet, so there is no writable note to fall back on, and the read-only
  // folder makes the save fail.
  EXPECT_EQ(testing::as_unprivileged([&] { return error_of(write_text(ro + "/new.md", "x")); }),
            "写入失败: Permission denied (os error 13)");
  EXPECT_FALSE(std::filesystem::exists(ro + "/new.md"));
}

TEST(SearchFiles, MatchesNoteNamesCaseInsensitively) {
  TempDir dir;
  // The last name creates a folder called alpha.md. It matches "alpha" but is not a result, and
  // x.md inside it is judged by its own name, not by its path. Notes under hidden folders are not
  // found at any depth.
  for (const char* f :
       {"Alpha.md", "beta.MD", "two  spaces.md", "one space.md", "gamma.png", "sub/deep/Delta.txt",
        ".hidden/alpha.md", "sub/.x/alpha.md", "alpha.md/x.md"})
    dir.file(f);
  auto find = [&](std::string_view q, std::uint64_t limit = kDefaultSearchLimit) {
    std::vector<std::string> out;
    for (const auto& e : search_files(dir.path(), q, limit)) {
      EXPECT_FALSE(e.is_dir);
      out.push_back(e.path.substr(dir.path().size() + 1));
    }
    return out;
  };
  EXPECT_EQ(find("alpha"), (std::vector<std::string>{"Alpha.md"}));
  EXPECT_EQ(find("MD"), (std::vector<std::string>{"Alpha.md", "alpha.md/x.md", "beta.MD",
                                                  "one space.md", "two  spaces.md"}));
  // Spaces are matched as typed: the query is not trimmed to nothing, and two spaces do not match
  // one.
  EXPECT_EQ(find("  "), (std::vector<std::string>{"two  spaces.md"}));
  EXPECT_EQ(find("delta"), (std::vector<std::string>{"sub/deep/Delta.txt"}));
  // An empty query finds nothing, although every name contains the empty string.
  EXPECT_TRUE(find("").empty());
  EXPECT_TRUE(find("gamma").empty()) << "only notes";
  EXPECT_TRUE(find("md", 0).empty());
  EXPECT_TRUE(search_files(dir / "missing", "a", 10).empty());
  EXPECT_TRUE(search_files(dir / "Alpha.md", "a", 10).empty());
}

TEST(SearchFiles, LimitKeepsTheFirstMatchesByPathWhateverTheWalkOrder) {
  TempDir dir;
  for (const char* f : {"z/9.md", "a/1.md", "m/5.md", "a/b/2.md", "c.md", "y.md"}) dir.file(f);
  auto rel = [&](std::uint64_t limit) {
    std::vector<std::string> out;
    for (const auto& e : search_files(dir.path(), "md", limit))
      out.push_back(e.path.substr(dir.path().size() + 1));
    return out;
  };
  // The walk may reach z/9.md first. Stopping after the first match met would make the answer
  // depend on the file system, so the limit must apply to the path order.
  EXPECT_EQ(rel(1), (std::vector<std::string>{"a/1.md"}));
  EXPECT_EQ(rel(3), (std::vector<std::string>{"a/1.md", "a/b/2.md", "c.md"}));
  EXPECT_EQ(rel(100).size(), 6u);
  EXPECT_EQ(rel(100).back(), "z/9.md");
}

TEST(ListDir, NamesThatAreNotTextAreMarked) {
  TempDir dir;
  dir.file("ok.md");
  dir.file("bad\xFF.md");
  // A backslash is an ordinary character in a Linux file name and must not be taken for damage.
  dir.file("back\\slash.md");
  auto listed = list_dir(dir.path());
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 3u);
  for (const auto& e : *listed) {
    const bool bad = e.name == "bad\uFFFD.md";
    EXPECT_EQ(e.name_lossy, bad) << e.name;
    // The key is present only for a damaged name; readers of the JSON must take its absence as
    // false.
    EXPECT_EQ(to_json(e).contains("name_lossy"), bad) << e.name;
  }
  EXPECT_EQ(names(*listed), (std::vector<std::string>{"back\\slash.md", "bad\uFFFD.md", "ok.md"}));
}

TEST(SearchFiles, FolderLinkCyclesEnd) {
  TempDir dir;
  dir.file("a/n.md");
  ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "a/loop").c_str()), 0);
  auto found = search_files(dir.path(), "n.md", 100);
  EXPECT_EQ(found.size(), 1u);
}

}  // namespace
}  // namespace scrivlet

namespace scrivlet {
namespace {

// Most rows mix scripts without case with plain ASCII; the others need real case rules. In ΣΑΣ the
// last sigma ends a word and becomes ς, which mapping each character alone would miss. An invalid
// byte comes out as U+FFFD.
TEST(UnicodeLower, CommonNamesTakeTheShortWayWithTheSameAnswer) {
  struct Case {
    std::string text, lower;
  } cases[] = {
      {"Notes 01.MD", "notes 01.md"},
      {"笔记 ABC.md", "笔记 abc.md"},
      {"한글 가나다 ひらがな.MD", "한글 가나다 ひらがな.md"},
      {"ÀB.md", "àb.md"},
      {"笔记Ａ.md", "笔记ａ.md"},  // fullwidth letters have case
      {"ΣΑΣ 笔记", "σας 笔记"},    // the full rules: a final sigma
      {"bad\xFF.MD", "bad\uFFFD.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.text), c.lower) << c.text;
}

}  // namespace
}  // namespace scrivlet
