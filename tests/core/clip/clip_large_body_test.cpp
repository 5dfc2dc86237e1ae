// Pages far larger than any read or conversion buffer decode whole, byte for byte.
#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/clip/body_decoding.h"

namespace scrivlet {
namespace {

// A multi-megabyte page of varied lines, so that a lost, repeated or reordered chunk shows.
std::string large_page(size_t size) {
  std::string page = "<html><body>";
  for (size_t line = 0; page.size() < size; ++line)
    page += "<p>第 " + std::to_string(line) + " 段：剪藏大页面的正文 text</p>\n";
  return page + "</body></html>";
}

std::string convert(const std::string& utf8, const char* to) {
  gsize written = 0;
  std::unique_ptr<gchar, decltype(&g_free)> out(
      g_convert(utf8.data(), static_cast<gssize>(utf8.size()), to, "UTF-8", nullptr, &written,
                nullptr),
      &g_free);
  return out ? std::string(out.get(), written) : std::string();
}

TEST(ClipLargeBody, MultiMegabytePagesDecodeWhole) {
  const std::string page = large_page(4 * 1024 * 1024 + 4321);
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> content_type;
  } cases[] = {
      {"utf-8", page, "text/html; charset=utf-8"},
      {"utf-8 with a byte-order mark", "\xEF\xBB\xBF" + page, "text/html; charset=gbk"},
      {"gbk", convert(page, "GBK"), "text/html; charset=gbk"},
      {"utf-16le", "\xFF\xFE" + convert(page, "UTF-16LE"), std::nullopt},
  };
  for (const auto& c : cases) {
    ASSERT_GT(c.body.size(), 3u * 1024 * 1024) << c.name;
    const std::string text = decode_body(c.body, c.content_type);
    EXPECT_EQ(text.size(), page.size()) << c.name;
    EXPECT_TRUE(text == page) << c.name << ": the whole page, byte for byte";
  }
}

}  // namespace
}  // namespace scrivlet
