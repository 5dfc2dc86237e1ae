/*
 * Checks how the bytes of a response become UTF-8 text. The charset parameter is read from the
 * Content-Type header, its label is mapped to an encoding name, and decode_body converts the
 * bytes, with a byte-order mark ranking above the label and UTF-8 as the fallback. One more test
 * covers the texts for HTTP failure codes.
 */
#include "core/clip/body_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/clip/encoding_labels.h"
#include "core/clip/http_status_text.h"

namespace scrivlet {
namespace {

// The parameter name matches in any case, quotes are removed, and the first charset wins. A header
// without a proper type/subtype gives nothing, even when a charset follows, as in "/html;
// charset=gbk".
TEST(ClipBodyDecoding, CharsetParameter) {
  struct Case {
    const char* content_type;
    std::optional<std::string> charset;
  } cases[] = {
      {"text/html; charset=gbk", "gbk"},
      {"text/html;charset=\"GB2312\"", "GB2312"},
      {"  text/html ; foo=bar ; CharSet = utf-8 ", std::nullopt},  // no space before "="
      {"text/html; CharSet=utf-8 ", "utf-8"},
      {"text/html; charset=a; charset=b", "a"},
      {"text/html", std::nullopt},
      {"html", std::nullopt},
      {"text/ht ml; charset=gbk", std::nullopt},
      {"/html; charset=gbk", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(charset_parameter(c.content_type), c.charset) << c.content_type;
}

// Case and surrounding whitespace are ignored. Some labels map to a larger encoding, such as
// gb2312 to GBK and latin1 to windows-1252.
TEST(ClipBodyDecoding, LabelTable) {
  struct Case {
    const char* label;
    std::optional<std::string_view> encoding;
  } cases[] = {
      {"gb2312", "GBK"},
      {"GBK", "GBK"},
      {"gb18030", "gb18030"},
      {" utf8\t", "UTF-8"},
      {"latin1", "windows-1252"},
      {"us-ascii", "windows-1252"},
      {"utf-16", "UTF-16LE"},
      {"shift_jis", "Shift_JIS"},
      {"iso-2022-kr", "replacement"},
      {"x-user-defined", "x-user-defined"},
      {"utf-7", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(encoding_for_label(c.label), c.encoding) << c.label;
}

TEST(ClipBodyDecoding, DecodesByHeaderAndByteOrderMark) {
  const std::string gbk = "\xD6\xD0\xCE\xC4";  // 中文 in GBK
  // Bodies with NUL bytes pass their length explicitly, since building a string from a bare
  // literal would stop at the first NUL. In the case without a charset, none of the four GBK bytes
  // is followed by a UTF-8 continuation byte, so each becomes one U+FFFD; the truncated E4 B8 is a
  // valid start of a single character and gives only one.
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> content_type;
    std::string text;
  } cases[] = {
      {"gbk label", gbk, "text/html; charset=gbk", "中文"},
      {"gb2312 label decodes as gbk", gbk, "text/html; charset=gb2312", "中文"},
      {"gb18030 four-byte sequence", "\x81\x30\x81\x30", "text/html; charset=gb18030", "\u0080"},
      {"no charset: utf-8 with replacement", gbk, "text/html", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"no header at all", "caf\xC3\xA9", std::nullopt, "café"},
      {"unknown label: utf-8", "caf\xC3\xA9", "text/html; charset=x-nonsense", "café"},
      {"windows-1252", "caf\xE9 \x80", "text/html; charset=iso-8859-1", "café €"},
      {"utf-16le byte-order mark", std::string("\xFF\xFEh\0i\0", 6), "text/html; charset=gbk",
       "hi"},
      {"utf-16be byte-order mark", std::string("\xFE\xFF\0h\0i", 6), std::nullopt, "hi"},
      {"utf-8 byte-order mark beats the label", "\xEF\xBB\xBFx\xC3\xA9", "text/html; charset=gbk",
       "x\xC3\xA9"},
      {"odd utf-16 tail", std::string("\xFF\xFEh\0i", 5), std::nullopt, "h\uFFFD"},
      {"unpaired surrogate", std::string("\xFF\xFE\0\xD8x\0", 6), std::nullopt, "\uFFFDx"},
      {"truncated utf-8", "ab\xE4\xB8", std::nullopt, "ab\uFFFD"},
      {"replacement encoding", "anything", "text/html; charset=iso-2022-kr", "\uFFFD"},
      {"iso-8859-16", "\xA4\xAA", "text/html; charset=iso-8859-16", "€Ș"},
      {"embedded nul survives", std::string("a\0b", 3), std::nullopt, std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_body(c.body, c.content_type), c.text) << c.name;
}

// The text is built from the code alone. A code without a phrase in the table, 418 included, gets
// the placeholder.
TEST(ClipHttpStatusText, RegisteredPhrasesAndUnknownCodes) {
  struct Case {
    long code;
    const char* text;
  } cases[] = {
      {403, "HTTP 403 Forbidden"},
      {404, "HTTP 404 Not Found"},
      {413, "HTTP 413 Content Too Large"},
      {304, "HTTP 304 Not Modified"},
      {599, "HTTP 599 <unknown status code>"},
      {418, "HTTP 418 <unknown status code>"},
  };
  for (const auto& c : cases) EXPECT_EQ(http_status_failure_text(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace scrivlet
