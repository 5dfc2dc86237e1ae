/*
 * Reads the address into a string of code points first, then compares the start of that string
 * with the scheme. browser_reading makes one pass from left to right: an '&' is tried as a numeric
 * or named reference, and whatever is not one is decoded as UTF-8. Tabs and line breaks are
 * dropped whether written directly or as references, so "java&#10;script&colon;" reads as
 * "javascript:". is_script_address then skips the edge characters and compares, folding ASCII
 * capitals.
 */
#include "core/clip/script_address.h"

#include <array>
#include <string>

#include "core/clip/utf8_scan.h"
#include "core/clip/white_space.h"

namespace scrivlet {
namespace {

constexpr std::string_view kScheme = "javascript:";

bool is_digit(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Expects a character is_digit has accepted: whatever is not 0-9 or a-f is computed as A-F, so 'F'
// gives 15.
char32_t digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<char32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<char32_t>(c - 'a' + 10);
  return static_cast<char32_t>(c - 'A' + 10);
}

// A numeric reference at `at` (just after "&#"): its character and where it ends, or nothing
// when no digit follows.
bool numeric_reference(std::string_view text, std::size_t& at, char32_t& out) {
  bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
  std::size_t i = hex ? at + 1 : at;
  std::size_t first = i;
  char32_t value = 0;
  for (; i < text.size() && is_digit(text[i], hex); ++i) {
    // The largest value carried over is 0x110000, and times 16 plus 15 that is 0x1100000F, which
    // fits in 32 bits, so the sum cannot wrap back into range.
    value = value * (hex ? 16 : 10) + digit_value(text[i]);
    if (value > 0x10FFFF) value = 0x110000;  // stays out of range however long it goes on
  }
  if (i == first) return false;
  if (i < text.size() && text[i] == ';') ++i;
  at = i;
  bool scalar = value != 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
  out = scalar ? value : 0xFFFD;
  return true;
}

// The named references that can spell a scheme, its colon or the space around it.
struct Named {
  std::string_view name;
  char32_t value;
};
constexpr std::array<Named, 9> kNamed{{
    {"colon;", ':'},
    {"Tab;", '\t'},
    {"NewLine;", '\n'},
    {"nbsp;", 0xA0},
    {"nbsp", 0xA0},
    {"amp;", '&'},
    {"amp", '&'},
    {"lt;", '<'},
    {"gt;", '>'},
}};

// The address as code points, references decoded and tabs and line breaks dropped.
std::u32string browser_reading(std::string_view text) {
  std::u32string out;
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    if (text[at] == '&') {
      std::size_t next = at + 1;
      if (next < text.size() && text[next] == '#') {
        ++next;
        if (numeric_reference(text, next, c)) {
          at = next;
          if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
          continue;
        }
      } else {
        bool matched = false;
        // The first entry that fits wins, so "nbsp;" must stand before "nbsp": otherwise the
        // semicolon would stay in the reading and separate the space from the scheme.
        for (const Named& n : kNamed) {
          if (text.substr(next).starts_with(n.name)) {
            c = n.value;
            at = next + n.name.size();
            matched = true;
            break;
          }
        }
        if (matched) {
          if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
          continue;
        }
      }
    }
    // An '&' that began no reference also arrives here, with `at` unmoved, and is kept as a plain
    // character.
    Utf8Char u = decode_utf8_at(text, at);
    at += u.length;
    if (u.code_point != '\t' && u.code_point != '\n' && u.code_point != '\r') {
      out.push_back(u.code_point);
    }
  }
  return out;
}

bool is_edge_junk(char32_t c) { return c <= 0x20 || (c >= 0x7F && c <= 0x9F) || is_white_space(c); }

}  // namespace

bool is_script_address(std::string_view address) {
  std::u32string reading = browser_reading(address);
  std::size_t start = 0;
  while (start < reading.size() && is_edge_junk(reading[start])) ++start;
  // `start` stops at the size at the latest, so the subtraction cannot wrap, and the loop below
  // stays inside the string.
  if (reading.size() - start < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char32_t c = reading[start + i];
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    if (c != static_cast<char32_t>(kScheme[i])) return false;
  }
  return true;
}

}  // namespace scrivlet
