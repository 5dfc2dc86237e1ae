/*
 * Reads the mapping part of a ToUnicode CMap, swaps radicals for their unified ideographs and
 * writes the map out again. The text between the code space ranges and endcmap is split into
 * tokens, the tokens become one entry per code, and the changed entries are written as bfchar
 * blocks between the untouched head and tail. Each stage answers nothing on input it does not
 * understand, and that ends the whole attempt, so a map is never rewritten from a partial reading.
 */
#include "core/print/to_unicode_cmap.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <vector>

#include "core/print/radical_equivalents.h"

namespace scrivlet::print {
namespace {

// A range in a CMap spans at most one byte's worth of codes; a larger one is not ours to mend.
constexpr std::uint64_t kMostCodesInRange = 0x10000;
// The CMap format allows at most 100 entries in a block, so 250 entries come out as blocks of 100,
// 100 and 50.
constexpr std::size_t kEntriesPerBlock = 100;

struct Entry {
  std::string code;     // the character code's hex digits, as wide as the code space says
  std::u16string text;  // what the code stands for, as UTF-16
};

struct Token {
  enum Kind { kHex, kWord, kOpen, kClose } kind;
  std::string text;  // hex digits for kHex, the word for kWord
};

// The cast matters: isspace is undefined for a negative char, which a byte above 0x7F can be.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Splits the body into hex strings, brackets and words. Spaces inside a hex string are dropped and
// its digits made upper case, so "<4e 00>" becomes 4E00. An unclosed string or a character that is
// no hex digit fails the whole body.
std::optional<std::vector<Token>> tokenize(std::string_view body) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (is_space(c)) {
      ++i;
    } else if (c == '<') {
      const std::size_t end = body.find('>', i);
      if (end == std::string_view::npos) return std::nullopt;
      std::string hex;
      for (char h : body.substr(i + 1, end - i - 1)) {
        if (is_space(h)) continue;
        if (std::isxdigit(static_cast<unsigned char>(h)) == 0) return std::nullopt;
        hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(h))));
      }
      tokens.push_back({Token::kHex, std::move(hex)});
      i = end + 1;
    } else if (c == '[' || c == ']') {
      tokens.push_back({c == '[' ? Token::kOpen : Token::kClose, {}});
      ++i;
    } else {
      // The first character has passed the tests above, so a word is never empty and the loop
      // always moves on.
      std::size_t end = i;
      while (end < body.size() && !is_space(body[end]) && body[end] != '<' && body[end] != '[' &&
             body[end] != ']') {
        ++end;
      }
      tokens.push_back({Token::kWord, std::string(body.substr(i, end - i))});
      i = end;
    }
  }
  return tokens;
}

// Reads four digits per UTF-16 unit, so "D840DC00" gives two units. Empty input is refused, which
// lets read_entries call back() on the result; the digits were checked by tokenize, so stoul
// cannot throw.
std::optional<std::u16string> utf16_of(const std::string& hex) {
  if (hex.empty() || hex.size() % 4 != 0) return std::nullopt;
  std::u16string units;
  for (std::size_t i = 0; i < hex.size(); i += 4) {
    units.push_back(static_cast<char16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
  }
  return units;
}

// Pads with zeros to the given width, which is part of a code's identity: 0x1F in four digits is
// "001F", a two-byte code, not the one-byte "1F".
std::string hex_of(std::uint64_t value, std::size_t digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex(digits, '0');
  for (std::size_t i = digits; i-- > 0; value >>= 4) hex[i] = kDigits[value & 0xF];
  return hex;
}

std::string hex_of(const std::u16string& units) {
  std::string hex;
  for (char16_t unit : units) hex += hex_of(unit, 4);
  return hex;
}

// The one code point `text` holds, or nothing when it holds more or fewer.
std::optional<char32_t> single_code_point(const std::u16string& text) {
  if (text.size() == 1 && (text[0] < 0xD800 || text[0] > 0xDFFF)) return text[0];
  if (text.size() == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 &&
      text[1] <= 0xDFFF) {
    // D840 DC00 gives 0x10000 + (0x40 << 10) + 0 = U+20000; utf16_of below does the reverse.
    return 0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) + (text[1] - 0xDC00);
  }
  return std::nullopt;
}

std::u16string utf16_of(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

// The bfchar and bfrange entries of a CMap's body, one entry per code.
std::optional<std::vector<Entry>> read_entries(const std::vector<Token>& tokens) {
  std::vector<Entry> entries;
  auto hex_at = [&](std::size_t i) { return i < tokens.size() && tokens[i].kind == Token::kHex; };
  for (std::size_t i = 0; i < tokens.size();) {
    const Token& t = tokens[i];
    if (t.kind != Token::kWord) return std::nullopt;
    // The count is not compared with the entries that follow; the end word closes the block.
    if (t.text.find_first_not_of("0123456789") == std::string::npos) {
      ++i;  // the count before a block
    } else if (t.text == "beginbfchar") {
      for (++i; hex_at(i); i += 2) {
        // A code without a partner gets an empty string here, which utf16_of refuses.
        auto text = utf16_of(hex_at(i + 1) ? tokens[i + 1].text : std::string());
        if (!text || tokens[i].text.empty()) return std::nullopt;
        entries.push_back({tokens[i].text, *text});
      }
      if (i >= tokens.size() || tokens[i].text != "endbfchar") return std::nullopt;
      ++i;
    } else if (t.text == "beginbfrange") {
      for (++i; hex_at(i); i += 3) {
        const std::string& low = tokens[i].text;
        // Both ends need the same width, and eight digits at most keep the codes within 32 bits.
        if (!hex_at(i + 1) || low.empty() || low.size() > 8 ||
            tokens[i + 1].text.size() != low.size()) {
          return std::nullopt;
        }
        const std::uint64_t first = std::stoull(low, nullptr, 16);
        const std::uint64_t last = std::stoull(tokens[i + 1].text, nullptr, 16);
        // Bounds the expansion below, which adds one entry for each code in the range.
        if (last < first || last - first >= kMostCodesInRange) return std::nullopt;
        if (hex_at(i + 2)) {
          auto text = utf16_of(tokens[i + 2].text);
          if (!text) return std::nullopt;
          for (std::uint64_t code = first; code <= last; ++code) {
            entries.push_back({hex_of(code, low.size()), *text});
            // Only the last unit counts up: <0010> <0012> <2F00> gives 2F00, 2F01 and 2F02.
            ++text->back();
          }
        } else if (i + 2 < tokens.size() && tokens[i + 2].kind == Token::kOpen) {
          // The array form gives each code its own text, so it must hold exactly as many strings
          // as the range has codes.
          std::size_t j = i + 3;
          for (std::uint64_t code = first; code <= last; ++code, ++j) {
            auto text = hex_at(j) ? utf16_of(tokens[j].text) : std::nullopt;
            if (!text) return std::nullopt;
            entries.push_back({hex_of(code, low.size()), *text});
          }
          if (j >= tokens.size() || tokens[j].kind != Token::kClose) return std::nullopt;
          // With the low code at token 10 and three strings at 13 to 15, j stops at the bracket,
          // 16; i becomes 14 and the step takes it to 17.
          i = j - 2;  // the loop's step lands after the closing bracket
        } else {
          return std::nullopt;
        }
      }
      if (i >= tokens.size() || tokens[i].text != "endbfrange") return std::nullopt;
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return entries;
}

}  // namespace

std::optional<std::string> mend_radicals(std::string_view cmap) {
  constexpr std::string_view kBodyStart = "endcodespacerange";
  constexpr std::string_view kBodyEnd = "endcmap";
  const std::size_t start = cmap.find(kBodyStart);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t body = start + kBodyStart.size();
  const std::size_t end = cmap.find(kBodyEnd, body);
  if (end == std::string_view::npos) return std::nullopt;

  auto tokens = tokenize(cmap.substr(body, end - body));
  if (!tokens) return std::nullopt;
  auto entries = read_entries(*tokens);
  if (!entries) return std::nullopt;

  // Gathered over the whole map before anything changes, because the code that already names an
  // ideograph may come after the radical's.
  std::set<char32_t> named;
  for (const Entry& e : *entries) {
    if (auto c = single_code_point(e.text)) named.insert(*c);
  }
  bool mended = false;
  for (Entry& e : *entries) {
    const auto c = single_code_point(e.text);
    if (!c || *c < kFirstRadical || *c > kLastRadical) continue;
    const auto ideograph = equivalent_ideograph(*c);
    // If one code maps to U+2F00 and another to U+4E00, the first keeps its radical, so the two
    // glyphs stay distinct in the text.
    if (!ideograph || named.contains(*ideograph)) continue;
    e.text = utf16_of(*ideograph);
    // From here on the ideograph counts as taken, so a later code whose radical has the same
    // equivalent keeps that radical.
    named.insert(*ideograph);
    mended = true;
  }
  if (!mended) return std::nullopt;

  // The head is copied up to and including endcodespacerange. Ranges are not rebuilt, since a
  // mended code may no longer follow its neighbours.
  std::string out(cmap.substr(0, body));
  out += '\n';
  for (std::size_t i = 0; i < entries->size(); i += kEntriesPerBlock) {
    const std::size_t count = std::min(kEntriesPerBlock, entries->size() - i);
    out += std::to_string(count) + " beginbfchar\n";
    for (std::size_t j = i; j < i + count; ++j) {
      out += '<' + (*entries)[j].code + "> <" + hex_of((*entries)[j].text) + ">\n";
    }
    out += "endbfchar\n";
  }
  out += cmap.substr(end);
  return out;
}

}  // namespace scrivlet::print
