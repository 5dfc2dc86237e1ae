#include "core/files/text_encoding.h"

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

TEST(Utf8Lossy, OneReplacementPerMaximalInvalidSubpart) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain 文字", "plain 文字"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xFF", r},
      {"\x80\x80", r + r},     // lone continuation bytes, one each
      {"\xE6\x96", r},         // a cut three-byte character is one subpart
      {"\xE6\x96x", r + "x"},  // cut before a plain byte
      {"\xF0\x9F\x98", r},     // a cut four-byte character
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", r + "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", r + r},                  // overlong lead: never starts a character
      {"\xE0\x80\xAF", r + r + r},          // E0 needs A0..BF next
      {"\xED\xA0\x80", r + r + r},          // an encoded surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"\xF5\x80", r + r},
      {"ab\xE6\x96\x87\xE6" "cd", "ab\xE6\x96\x87" + r + "cd"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace scrivlet
