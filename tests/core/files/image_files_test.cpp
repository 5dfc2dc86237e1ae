/*
 * Checks how image files are recognised, read with a version for caching, and stored under a name
 * not yet taken. Recognition works on the first bytes, with the name consulted for SVG. Reading
 * returns base64, which the tests turn back into bytes with decode_base64, so the two are checked
 * against each other. The version from one read is passed to the next, which then answers either
 * "unchanged" or the new bytes.
 */
#include "core/files/image_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace scrivlet {
namespace {

using testing::slurp;
using testing::TempDir;

// The length is given because the literal contains NULs: 8 signature bytes, 4 length bytes and the
// 4 letters IHDR. This is no complete picture, but the signature is enough to be typed as PNG.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

TEST(ImageType, SignaturesAndSvgByNameAndText) {
  // An empty type means "not an image". RIFF and ftyp are containers shared with sound and video,
  // so the marker at offset 8 must match as well. SVG has no signature: it needs both the .svg
  // name and an svg element in the text.
  struct Case {
    std::string bytes;
    const char* name;
    const char* type;
  } cases[] = {
      {kPng, "a.png", "image/png"},
      {kPng, "a.jpg", "image/png"},  // the bytes decide, not the name
      {"\xff\xd8\xff\xe0rest", "a.jpg", "image/jpeg"},
      {"GIF89a....", "a.gif", "image/gif"},
      {"GIF87a....", "a.gif", "image/gif"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "a.webp", "image/webp"},
      {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), "a.webp", ""},
      {std::string("BM") + std::string(30, '\0'), "a.bmp", "image/bmp"},
      {"BM", "a.bmp", ""},  // too short for a bitmap header
      {std::string("\0\0\0\x1c"
                   "ftypavif",
                   12),
       "a.avif", "image/avif"},
      {std::string("\0\0\0\x1c"
                   "ftypisom",
                   12),
       "a.avif", ""},  // an MP4 video
      {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "a.SVG",
       "image/svg+xml"},
      {"<svg/>", "a.svg.txt", ""},
      {"<html><script>", "a.svg", ""},
      {"# a note", "a.png", ""},
      {"", "a.png", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(image_type(c.bytes, c.name), c.type) << c.name;
}

TEST(ReadImage, AnswersBytesAndVersionThenUnchangedForTheSameVersion) {
  TempDir dir;
  std::string path = dir.file("img/a.png", kPng);
  // An empty version stands for a caller that holds no copy yet, so the bytes are sent.
  auto first = read_image(path, "");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->type, "image/png");
  EXPECT_EQ(*decode_base64(first->base64), kPng);
  EXPECT_FALSE(first->unchanged);

  auto again = read_image(path, first->version);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->unchanged);
  EXPECT_TRUE(again->base64.empty());

  // A new modification time (or size) is a new version: the bytes come again.
  dir.file("img/a.png", kPng + "more");
  // Leaves the access time alone and sets the modification time to one second after the epoch. Two
  // writes in quick succession could otherwise carry the same time.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  auto changed = read_image(path, first->version);
  ASSERT_TRUE(changed.ok());
  EXPECT_FALSE(changed->unchanged);
  EXPECT_NE(changed->version, first->version);
  EXPECT_EQ(*decode_base64(changed->base64), kPng + "more");
}

TEST(ReadImage, Failures) {
  TempDir dir;
  dir.file("note.md", "# not an image");
  dir.file("big.png", kPng + std::string(200, 'x'));
  dir.folder("folder.png");
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string text;
  } cases[] = {
      {dir / "missing.png", "读取失败: No such file or directory (os error 2)"},
      {dir / "note.md", "不是图片文件: " + (dir / "note.md")},
      {dir / "big.png", "图片过大: " + (dir / "big.png") + " (上限 0 MB)"},
      {dir / "folder.png", "读取失败: Is a directory (os error 21)"},
      {"/dev/zero", "不是图片文件: /dev/zero"},
      // Opening a FIFO would wait for a writer; it is refused at once.
      {dir / "pipe.png", "不是图片文件: " + (dir / "pipe.png")},
      // Claims no size and never ends: the limit counts the bytes read.
      {"/proc/self/pagemap", "图片过大: /proc/self/pagemap (上限 0 MB)"},
      {std::string("a\0b.png", 7), "读取失败: path contains a NUL byte"},
  };
  for (const auto& c : cases) {
    // The limit is 100 bytes, which the message shows as 0 MB. big.png has 16 + 200 = 216 bytes
    // and is over it; note.md is under it and fails for its type instead.
    auto read = read_image(c.path, "", 100);
    ASSERT_FALSE(read.ok()) << c.path;
    EXPECT_EQ(read.error(), c.text);
  }
}

TEST(DecodeBase64, StrictAlphabetAndPadding) {
  // The rejected rows are a length that is no multiple of four, a lone character that holds only 6
  // bits, padding before the end, white space, and the '-' of the URL alphabet.
  struct Case {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {
      {"", true, ""},        {"YWJj", true, "abc"}, {"YWI=", true, "ab"},    {"YQ==", true, "a"},
      {"YQ=", false, ""},    {"Y===", false, ""},   {"YQ==YWJj", false, ""}, {"YW Jj", false, ""},
      {"YWJj\n", false, ""}, {"YW-j", false, ""},
  };
  for (const auto& c : cases) {
    auto decoded = decode_base64(c.text);
    EXPECT_EQ(decoded.ok(), c.ok) << c.text;
    if (c.ok && decoded.ok()) {
      EXPECT_EQ(*decoded, c.bytes) << c.text;
    }
  }
}

TEST(WriteNewFile, CreatesFoldersAndNeverReplacesAnExistingFile) {
  TempDir dir;
  const std::string target = dir / "assets/shot.png";
  auto first = write_new_file(target, "one");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, target);
  // The taken name is not an error. The file gets the next free number, starting at 2, and the
  // returned path is the only way for the caller to learn which name was used.
  auto second = write_new_file(target, "two");
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(*second, dir / "assets/shot-2.png");
  auto third = write_new_file(target, "three");
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(*third, dir / "assets/shot-3.png");
  EXPECT_EQ(slurp(target), "one");
  EXPECT_EQ(slurp(*second), "two");
  EXPECT_EQ(slurp(*third), "three");

  // No temporary file is left behind, and the new files get the ordinary mode.
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir / "assets")) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names.size(), 3u);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The umask can be read only by setting it, so it is put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  // Suffixes go before the extension; a name without one gets it at the end.
  auto bare = write_new_file(dir / "assets/.hidden", "a");
  // The leading dot of .hidden does not begin an extension; otherwise the result would be
  // "-2.hidden".
  auto bare2 = write_new_file(dir / "assets/.hidden", "b");
  ASSERT_TRUE(bare2.ok());
  EXPECT_EQ(*bare2, dir / "assets/.hidden-2");
  (void)bare;
}

TEST(WriteNewFile, Failures) {
  TempDir dir;
  dir.file("plain", "x");
  auto under_file = write_new_file(dir / "plain/a.png", "x");
  ASSERT_FALSE(under_file.ok());
  EXPECT_EQ(under_file.error(), "写入失败: Not a directory (os error 20)");
  // Here creating the folder fails, not the file. Unlike write_text, which gives the bare system
  // message in that case, this command adds the prefix to both.
  auto folder_fails = write_new_file(dir / "plain/sub/a.png", "x");
  ASSERT_FALSE(folder_fails.ok());
  EXPECT_EQ(folder_fails.error(), "写入失败: Not a directory (os error 20)");
  auto nul = write_new_file(std::string("a\0b", 3), "x");
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error(), "写入失败: path contains a NUL byte");
}

}  // namespace
}  // namespace scrivlet
