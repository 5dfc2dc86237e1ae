#include "core/clip/entities.h"

#include <array>
#include <cstdint>
#include <utility>

#include "core/clip/text_rules.h"
#include "core/clip/utf8_scan.h"

namespace scrivlet {
namespace {

// Replaced one after the other, in this order: "&amp;" before "&lt;" is what turns a doubly
// escaped "&amp;lt;" into "<".
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kNamedEntities{{
    {"&nbsp;", " "},
    {"&amp;", "&"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&quot;", "\""},
    {"&#39;", "'"},
    {"&apos;", "'"},
    {"&ldquo;", "\u201C"},
    {"&rdquo;", "\u201D"},
    {"&mdash;", "\u2014"},
    {"&ndash;", "\u2013"},
    {"&hellip;", "\u2026"},
}};

constexpr std::string_view kDecimalReference = R"(&#(\d{1,6});)";
constexpr std::string_view kHexReference = R"(&#x([0-9a-fA-F]{1,6});)";

std::string replace_literal(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos;
       at = text.find(from, copied)) {
    out.append(text.substr(copied, at - copied));
    out.append(to);
    copied = at + from.size();
  }
  out.append(text.substr(copied));
  return out;
}

int digit_value(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

// The character a reference names, or nothing when the digits are not plain ASCII digits of the
// base (the decimal pattern also admits other Unicode digits) or the value is not a scalar value.
std::string reference_text(std::string_view digits, int base) {
  std::uint32_t value = 0;
  for (char c : digits) {
    int d = digit_value(c, base);
    if (d < 0) return {};
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
  }
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  std::string out;
  append_utf8(out, static_cast<char32_t>(value));
  return out;
}

}  // namespace

Result<std::string> decode_entities(std::string_view text) {
  std::string out(text);
  for (const auto& [entity, replacement] : kNamedEntities) {
    if (out.find(entity) != std::string::npos) out = replace_literal(out, entity, replacement);
  }
  for (auto [pattern, base] : {std::pair{kDecimalReference, 10}, std::pair{kHexReference, 16}}) {
    auto decoded = replace_each(out, pattern, [radix = base](MatchGroups g) -> Result<std::string> {
      return reference_text(g[1], radix);
    });
    if (!decoded) return fail(decoded.error());
    out = std::move(decoded).value();
  }
  return out;
}

}  // namespace scrivlet
