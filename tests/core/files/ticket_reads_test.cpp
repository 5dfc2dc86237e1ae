// Large notes and books handed over through one-time addresses: what the command answers, and
// that the bytes behind the address are the file's, refused and bounded as every read is.
#include "core/files/ticket_reads.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <variant>

#include "core/files/file_commands.h"
#include "temp_dir.h"

namespace scrivlet {
namespace {

using testing::TempDir;

// The bytes behind an answer's address, fetched once.
std::string fetch(FileTicketStore& store, const Json& answer) {
  const std::string url = answer.at("url").get<std::string>();
  const std::string prefix = ticket_url("");
  EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
  auto bytes = store.redeem(url.substr(prefix.size()));
  return std::holds_alternative<std::string>(bytes) ? std::get<std::string>(bytes) : "<miss>";
}

TEST(TicketReads, SmallNotesAnswerTheirTextLikeReadText) {
  TempDir dir;
  FileTicketStore store;
  const std::string text = "\xEF\xBB\xBF# 松窗\r\n正文\n";
  const std::string path = dir.file("a.md", text);
  auto answer = read_text_url(path, store, kMaxTextFileBytes, 64);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->dump(), Json({{"text", text}}).dump());
  EXPECT_EQ(answer->at("text").get<std::string>(), read_text(path).value());
  EXPECT_EQ(store.held_bytes(), 0u);
}

TEST(TicketReads, LargeNotesAndBooksAnswerAnAddressOfTheirBytes) {
  TempDir dir;
  FileTicketStore store;
  // Past the inline size: the bytes are handed over as they are, byte-order mark included, and
  // checked as UTF-8 by the page, which decodes them.
  const std::string note = "\xEF\xBB\xBF" + std::string(100, 'x') + "松窗手账";
  const std::string book = std::string("PK\x03\x04\0\xFF\xFE", 7) + std::string(50, '\x80');
  struct Case {
    const char* name;
    std::string bytes;
    bool text;
  } cases[] = {{"big.md", note, true}, {"book.epub", book, false}, {"empty.epub", "", false}};
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name, c.bytes);
    auto answer =
        c.text ? read_text_url(path, store, kMaxTextFileBytes, 64) : read_file_url(path, store);
    ASSERT_TRUE(answer) << c.name << ": " << answer.error();
    EXPECT_FALSE(answer->contains("text")) << c.name;
    EXPECT_EQ(answer->at("size").get<std::uint64_t>(), c.bytes.size()) << c.name;
    EXPECT_EQ(fetch(store, *answer), c.bytes) << c.name;
  }
}

TEST(TicketReads, FailuresMatchTheBase64AndTextReads) {
  TempDir dir;
  FileTicketStore store;
  const std::string pipe = dir / "pipe.md";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string big = dir.file("big.epub", std::string(5000, 'b'));
  const std::string latin1 = dir.file("latin1.md", "caf\xE9");
  struct Case {
    const char* name;
    Result<Json> answer;
    std::string error;
  } cases[] = {
      {"fifo text", read_text_url(pipe, store), "读取失败: not a regular file"},
      {"fifo bytes", read_file_url(pipe, store), "读取失败: not a regular file"},
      {"folder", read_file_url(dir.path(), store), read_file_base64(dir.path()).error()},
      {"missing", read_text_url(dir / "none.md", store), read_text(dir / "none.md").error()},
      {"over the cap", read_file_url(big, store, 4096), "读取失败: file is larger than 0 MB"},
      {"not UTF-8", read_text_url(latin1, store), "读取失败: stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.answer) << c.name;
    EXPECT_EQ(c.answer.error(), c.error) << c.name;
  }
  EXPECT_EQ(store.held_bytes(), 0u) << "a refused read leaves no ticket";
}

TEST(TicketReads, TheCapCountsTheBytesReadNotTheSizeClaimed) {
  FileTicketStore store;
  // Claims a size of 0 and would go on for gigabytes.
  auto answer = read_file_url("/proc/self/pagemap", store, 1 << 20);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "读取失败: " + too_large_message(1 << 20));
}

}  // namespace
}  // namespace scrivlet
