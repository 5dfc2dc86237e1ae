#include "core/search/pattern_chars.h"

#include <unicode/uchar.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/search/utf8_scan.h"

namespace scrivlet {
namespace {

// What an escape "\X" stands for: one character, \d, \s, or something the analysis gives up on.
enum class Escape { kChar, kDigits, kSpaces, kUnknown };

Escape classify_escape(char32_t letter) {
  if (letter == 'd') return Escape::kDigits;
  if (letter == 's') return Escape::kSpaces;
  // Escaped punctuation stands for itself; escaped letters and digits are classes, anchors,
  // control characters or numbers, which are left to the general path.
  if (letter < 0x80 && std::isalnum(static_cast<int>(letter))) return Escape::kUnknown;
  return Escape::kChar;
}

void append_hex(char32_t c, std::string& out) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "\\x{%X}", static_cast<unsigned>(c));
  out += hex;
}

void append_all(const std::vector<char32_t>& cs, std::string& out) {
  for (char32_t c : cs) append_hex(c, out);
}

}  // namespace

bool PatternChars::holds(char32_t c) const {
  const auto u = static_cast<UChar32>(c);
  return chars.has(c) || (digits && u_isdigit(u)) || (spaces && u_isUWhiteSpace(u));
}

std::optional<PatternChars> pattern_chars(std::string_view p) {
  PatternChars out;
  std::string& w = out.widened;
  bool in_class = false;
  bool class_start = false;      // right after "[", where "]" and "^" are special
  char32_t previous_member = 0;  // the last class member, for a following range
  bool range_pending = false;
  std::vector<char32_t> class_extra;  // what the class being read is widened with
  std::size_t i = 0;
  auto add_member = [&](char32_t c) {
    if (range_pending) {
      for (char32_t x = previous_member; x <= c && x < 0x110000; ++x) {
        out.chars.add(x);
        const auto& more = folding_to_alone(x);
        class_extra.insert(class_extra.end(), more.begin(), more.end());
      }
      range_pending = false;
    }
    out.chars.add(c);
    const auto& more = folding_to_alone(c);
    class_extra.insert(class_extra.end(), more.begin(), more.end());
    previous_member = c;
  };
  // A character outside a class: itself, or a class of it and what folds to it alone.
  auto add_single = [&](char32_t c, std::string_view as_written) {
    out.chars.add(c);
    const auto& more = folding_to_alone(c);
    if (more.empty()) {
      w.append(as_written);
      return;
    }
    w.push_back('[');
    append_hex(c, w);
    append_all(more, w);
    w.push_back(']');
  };
  static const std::vector<char32_t> digit_forms =
      folding_alone_to([](char32_t c) { return u_isdigit(static_cast<UChar32>(c)) != 0; });
  static const std::vector<char32_t> space_forms =
      folding_alone_to([](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; });
  while (i < p.size()) {
    const Utf8Char ch = decode_utf8(p, i);
    const char32_t c = ch.code_point;
    if (c == '\\') {
      if (i + 1 >= p.size()) return std::nullopt;
      const Utf8Char next = decode_utf8(p, i + 1);
      const std::string_view written = p.substr(i, 1 + next.length);
      const Escape kind = classify_escape(next.code_point);
      if (kind == Escape::kUnknown) return std::nullopt;
      if (kind == Escape::kChar) {
        if (in_class) {
          add_member(next.code_point);
          w.append(written);
        } else {
          add_single(next.code_point, written);
        }
      } else {
        const bool digits = kind == Escape::kDigits;
        (digits ? out.digits : out.spaces) = true;
        range_pending = false;
        const auto& forms = digits ? digit_forms : space_forms;
        if (in_class) {
          w.append(written);
          class_extra.insert(class_extra.end(), forms.begin(), forms.end());
        } else {
          w.push_back('[');
          w.append(written);
          append_all(forms, w);
          w.push_back(']');
        }
      }
      class_start = false;
      i += written.size();
      continue;
    }
    const std::string_view written = p.substr(i, ch.length);
    if (in_class) {
      if (class_start && c == '^') return std::nullopt;
      if (c == '[' && i + 1 < p.size() && p[i + 1] == ':') return std::nullopt;
      if (c == ']' && !class_start) {
        in_class = false;
        if (range_pending) out.chars.add('-');
        range_pending = false;
        append_all(class_extra, w);
        class_extra.clear();
      } else if (c == '-' && !class_start && !range_pending && i + 1 < p.size() &&
                 p[i + 1] != ']') {
        range_pending = true;
      } else {
        add_member(c);
      }
      w.append(written);
      class_start = false;
      i += ch.length;
      continue;
    }
    if (c == '.') return std::nullopt;
    if (c == '[') {
      in_class = true;
      class_start = true;
      range_pending = false;
      w.push_back('[');
      ++i;
      continue;
    }
    if (c == '(' && i + 1 < p.size() && p[i + 1] == '?') {
      // Group flags and names are no characters of a match.
      const std::size_t close = p.find_first_of(":)>", i + 2);
      if (close == std::string_view::npos) return std::nullopt;
      w.append(p.substr(i, close + 1 - i));
      i = close + 1;
      continue;
    }
    if (c == '{') {
      // A repetition count is copied as it is; a brace that starts none is a character.
      const std::size_t close = p.find('}', i + 1);
      const std::string_view inside =
          close == std::string_view::npos ? std::string_view() : p.substr(i + 1, close - i - 1);
      if (!inside.empty() && inside.find_first_not_of("0123456789,") == std::string_view::npos) {
        w.append(p.substr(i, close + 1 - i));
        i = close + 1;
        continue;
      }
    }
    // Operators and anchors match no character.
    if (c != 0 && c < 0x80 && std::strchr("()|*+?^$", static_cast<int>(c)) != nullptr) {
      w.append(written);
      ++i;
      continue;
    }
    add_single(c, written);
    i += ch.length;
  }
  if (in_class) return std::nullopt;
  return out;
}

}  // namespace scrivlet
