/*
 * Converts a response body to UTF-8. decode_body picks the encoding and strips a byte-order mark,
 * and decode_bytes sends the bytes either through a small per-byte mapping or through a pair of
 * ICU converters. Bad input and unavailable converters lead to replacement characters or a
 * fallback, not to an error, so callers have no failure to handle.
 */
#include "core/clip/body_decoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <memory>
#include <vector>

#include "core/clip/encoding_labels.h"
#include "core/clip/utf8_scan.h"

namespace scrivlet {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Answers null when ICU cannot open the name; decode_with_icu then takes its per-byte fallback.
// ICU warnings do not count as failures.
Converter open_converter(const char* name) {
  UErrorCode error = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &error));
  if (U_FAILURE(error)) return nullptr;
  return converter;
}

// The ICU converter for each encoding ICU can decode as the Encoding Standard does. GBK decodes
// with the gb18030 decoder, as the standard says.
const char* icu_converter_name(std::string_view encoding) {
  struct Entry {
    std::string_view encoding;
    const char* converter;
  };
  // Names are compared exactly, case included: "gbk" would match nothing here, and decode_bytes
  // would then read the bytes as UTF-8.
  static constexpr std::array<Entry, 38> kConverters{{
      {"UTF-8", "UTF-8"},
      {"IBM866", "ibm-866"},
      {"ISO-8859-2", "ISO-8859-2"},
      {"ISO-8859-3", "ISO-8859-3"},
      {"ISO-8859-4", "ISO-8859-4"},
      {"ISO-8859-5", "ISO-8859-5"},
      {"ISO-8859-6", "ISO-8859-6"},
      {"ISO-8859-7", "ISO-8859-7"},
      {"ISO-8859-8", "ISO-8859-8"},
      {"ISO-8859-8-I", "ISO-8859-8"},
      {"ISO-8859-10", "ISO-8859-10"},
      {"ISO-8859-13", "ISO-8859-13"},
      {"ISO-8859-14", "ISO-8859-14"},
      {"ISO-8859-15", "ISO-8859-15"},
      {"KOI8-R", "KOI8-R"},
      {"KOI8-U", "KOI8-U"},
      {"macintosh", "macintosh"},
      {"windows-874", "windows-874"},
      {"windows-1250", "windows-1250"},
      {"windows-1251", "windows-1251"},
      {"windows-1252", "windows-1252"},
      {"windows-1253", "windows-1253"},
      {"windows-1254", "windows-1254"},
      {"windows-1255", "windows-1255"},
      {"windows-1256", "windows-1256"},
      {"windows-1257", "windows-1257"},
      {"windows-1258", "windows-1258"},
      {"x-mac-cyrillic", "x-mac-cyrillic"},
      {"GBK", "gb18030"},
      {"gb18030", "gb18030"},
      {"Big5", "Big5-HKSCS"},
      {"EUC-JP", "EUC-JP"},
      {"ISO-2022-JP", "ISO-2022-JP"},
      {"Shift_JIS", "windows-31j"},
      {"EUC-KR", "windows-949"},
      {"UTF-16LE", "UTF-16LE"},
      {"UTF-16BE", "UTF-16BE"},
      {"", "UTF-8"},
  }};
  for (const Entry& e : kConverters) {
    if (e.encoding == encoding) return e.converter;
  }
  return nullptr;
}

// ISO-8859-16 is missing from the ICU data Debian ships; its upper half is small enough to hold
// here. Bytes below 0xA0 map to the code point of the same value.
constexpr std::array<char16_t, 96> kIso8859_16High{{
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
}};

std::string decode_single_byte(std::string_view bytes, char32_t (*map)(unsigned char)) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) append_utf8(out, map(static_cast<unsigned char>(b)));
  return out;
}

// The table starts at 0xA0, so byte 0xA4 reads index 4 and gives U+20AC, the euro sign.
char32_t iso8859_16(unsigned char b) { return b < 0xA0 ? b : kIso8859_16High[b - 0xA0u]; }

// The upper half moves into the private use area: 0x80 becomes U+F780 and 0xFF becomes U+F7FF.
char32_t user_defined(unsigned char b) { return b < 0x80 ? b : 0xF780u + (b - 0x80u); }

// Every malformed or unmapped sequence becomes one U+FFFD.
void write_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                       UConverterCallbackReason reason, UErrorCode* error) {
  // ICU also calls this when a converter is reset, closed or cloned. Nothing may be written then,
  // since there is no bad sequence to replace.
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  // U+FFFD fits in one UTF-16 unit, hence the length of 1 below.
  const UChar replacement = static_cast<UChar>(kReplacement);
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

std::string decode_with_icu(std::string_view bytes, const char* converter_name) {
  Converter source = open_converter(converter_name);
  Converter utf8 = open_converter("UTF-8");
  // Without both converters, ASCII bytes are kept and each other byte becomes its own U+FFFD.
  if (!source || !utf8)
    return decode_single_byte(
        bytes, [](unsigned char b) -> char32_t { return b < 0x80 ? b : kReplacement; });
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setToUCallBack(source.get(), write_replacement, nullptr, nullptr, nullptr, &error);

  std::string out;
  std::vector<char> chunk(64 * 1024);
  std::array<UChar, 4096> pivot{};
  // These two pointers and `in` carry the progress from one call to the next. Resetting them
  // inside the loop would lose or repeat text.
  UChar* pivot_source = pivot.data();
  UChar* pivot_target = pivot.data();
  const char* in = bytes.data();
  const char* in_end = bytes.data() + bytes.size();
  // Each round fills at most one 64 KiB chunk. For 150,000 bytes of output, two rounds give 65,536
  // each and overflow, and the third gives the last 18,928 and ends. Only the first round resets
  // the converters, because a later reset would drop their state in mid-text.
  for (bool first = true;; first = false) {
    char* target = chunk.data();
    error = U_ZERO_ERROR;
    ucnv_convertEx(utf8.get(), source.get(), &target, chunk.data() + chunk.size(), &in, in_end,
                   pivot.data(), &pivot_source, &pivot_target, pivot.data() + pivot.size(),
                   /*reset=*/first, /*flush=*/true, &error);
    out.append(chunk.data(), static_cast<std::size_t>(target - chunk.data()));
    // Overflow just means that more output is waiting; success and any other error both end the
    // loop, keeping what was decoded so far.
    if (error != U_BUFFER_OVERFLOW_ERROR) break;
  }
  return out;
}

bool is_http_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An empty string, or one with a space, slash, semicolon or non-ASCII byte, is no token.
bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

std::string_view trim_http_space(std::string_view s) {
  while (!s.empty() && is_http_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_http_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// For `text/html; Charset="gb2312"`, the type and subtype are checked first, then the loop lowers
// the name to "charset" and answers "gb2312". The value keeps its case; encoding_for_label ignores
// it.
std::optional<std::string> charset_parameter(std::string_view content_type) {
  std::string_view rest = trim_http_space(content_type);
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos || !is_token(rest.substr(0, slash))) return std::nullopt;
  rest.remove_prefix(slash + 1);
  std::size_t semicolon = rest.find(';');
  // Without a semicolon, substr takes the whole rest, and the loop below is skipped.
  if (!is_token(trim_http_space(rest.substr(0, semicolon)))) return std::nullopt;
  while (semicolon != std::string_view::npos) {
    rest.remove_prefix(semicolon + 1);
    while (!rest.empty() && is_http_space(rest.front())) rest.remove_prefix(1);
    std::size_t name_end = rest.find_first_of(";=");
    std::string name(rest.substr(0, name_end));
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (name_end == std::string_view::npos) break;
    if (rest[name_end] == ';') {
      // A parameter without "=" is skipped. The position is relative to `rest`, which is what the
      // next round's remove_prefix expects.
      semicolon = name_end;
      continue;
    }
    rest.remove_prefix(name_end + 1);
    std::string value;
    if (!rest.empty() && rest.front() == '"') {
      std::size_t i = 1;
      // A backslash makes the next character literal, so an escaped quote does not end the value.
      // A value with no closing quote runs to the end of the header.
      for (; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
        value.push_back(rest[i]);
      }
      // Searching from the closing quote keeps a semicolon inside the quotes from being taken for
      // a separator.
      semicolon = rest.find(';', i);
    } else {
      semicolon = rest.find(';');
      value = std::string(trim_http_space(rest.substr(0, semicolon)));
    }
    // An empty value does not end the scan: "text/html;charset=;charset=gbk" answers "gbk".
    if (name == "charset" && !value.empty()) return value;
  }
  return std::nullopt;
}

std::string decode_bytes(std::string_view bytes, std::string_view encoding) {
  // Any non-empty body becomes a single U+FFFD, whatever its length.
  if (encoding == "replacement") return bytes.empty() ? std::string() : "\uFFFD";
  if (encoding == "x-user-defined") return decode_single_byte(bytes, user_defined);
  if (encoding == "ISO-8859-16") return decode_single_byte(bytes, iso8859_16);
  const char* name = icu_converter_name(encoding);
  return decode_with_icu(bytes, name != nullptr ? name : "UTF-8");
}

std::string decode_body(std::string_view body, const std::optional<std::string>& content_type) {
  // A byte-order mark wins over the header, so these tests must come before the charset is looked
  // at.
  if (body.starts_with("\xEF\xBB\xBF")) return decode_bytes(body.substr(3), "UTF-8");
  if (body.starts_with("\xFF\xFE")) return decode_bytes(body.substr(2), "UTF-16LE");
  if (body.starts_with("\xFE\xFF")) return decode_bytes(body.substr(2), "UTF-16BE");
  std::string_view encoding = "UTF-8";
  if (content_type) {
    if (auto label = charset_parameter(*content_type)) {
      // `encoding` outlives `label`, so the view answered here must not point into the label's
      // text. Unknown labels mean UTF-8.
      encoding = encoding_for_label(*label).value_or("UTF-8");
    }
  }
  return decode_bytes(body, encoding);
}

}  // namespace scrivlet
