/*
 * Feeds request texts to decode_command_request and checks that bad input comes back as an error
 * result with one fixed text, while good input yields a command name and JSON arguments.
 */
#include "core/channel/command_request.h"

#include <gtest/gtest.h>

#include <string>

namespace scrivlet {
namespace {

// The request object and args add two levels around the arrays, so kMaxRequestDepth - 3 arrays,
// the accepted case below, nest kMaxRequestDepth - 1 levels in all.
std::string nested(int depth) {
  return R"({"cmd":"read_text","args":{"path":"a","deep":)" +
         std::string(static_cast<size_t>(depth), '[') +
         std::string(static_cast<size_t>(depth), ']') + "}}";
}

// Text that is not JSON, JSON without a string cmd, and a raw 0xFF byte, which UTF-8 never
// contains, all share one error text.
TEST(CommandRequest, MalformedRequestsAreAnsweredNotThrown) {
  const char* cases[] = {
      "",
      "not json",
      "[]",
      "\"read_text\"",
      "{}",
      R"({"cmd": 5})",
      R"({"cmd": "read_text", "args": {"path": "a"})",  // cut short
      "{\"cmd\": \"read_text\", \"args\": {\"path\": \"\xFF\"}}",
  };
  for (const char* text : cases) {
    auto request = decode_command_request(text);
    ASSERT_FALSE(request.ok()) << text;
    EXPECT_EQ(request.error(), "malformed command request") << text;
  }
}

TEST(CommandRequest, NestingPastTheLimitIsMalformed) {
  // Far deeper than any request: refused without building (or recursively destroying) it.
  for (int depth : {kMaxRequestDepth, 30'000, 1'000'000}) {
    auto request = decode_command_request(nested(depth));
    ASSERT_FALSE(request.ok()) << depth;
    EXPECT_EQ(request.error(), "malformed command request");
  }
  auto fine = decode_command_request(nested(kMaxRequestDepth - 3));
  ASSERT_TRUE(fine.ok()) << fine.error();
  EXPECT_EQ(fine->name, "read_text");
  EXPECT_EQ(fine->args["path"], "a");
}

TEST(CommandRequest, ArgumentsDefaultToAnEmptyObject) {
  auto request = decode_command_request(R"({"cmd":"clear_webview_cache"})");
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->args, Json::object());
}

TEST(CommandRequest, LoneSurrogatesBecomeReplacementCharacters) {
  struct Case {
    const char* escaped;  // the content as JSON.stringify writes it
    std::string decoded;
  } cases[] = {
      {R"(a\ud800b)",
       "a\xEF\xBF\xBD"
       "b"},
      {R"(\udc00)", "\xEF\xBF\xBD"},
      {R"(\ud83d)", "\xEF\xBF\xBD"},  // high at the end
      {R"(\ud83d\ud83d\ude00)", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},  // a proper pair is kept
      {R"(\\ud800)", "\\ud800"},                // an escaped backslash, not an escape
      {R"(\"\ud800\")", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    // The path carries a lone surrogate of its own, so a replacement is needed in two members of
    // the same request.
    const std::string text = std::string(R"({"cmd":"write_text","args":{"content":")") + c.escaped +
                             R"(","path":"\ud800.md"}})";
    auto request = decode_command_request(text);
    ASSERT_TRUE(request.ok()) << c.escaped;
    EXPECT_EQ(request->args["content"], c.decoded) << c.escaped;
    EXPECT_EQ(request->args["path"], "\xEF\xBF\xBD.md");
  }
}

}  // namespace
}  // namespace scrivlet
