#include "core/channel/command_request.h"

#include <optional>

namespace scrivlet {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at` (the backslash), if there is one.
std::optional<unsigned> unicode_escape_at(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (size_t k = at + 2; k < at + 6; ++k) {
    int v = hex_value(text[k]);
    if (v < 0) return std::nullopt;
    unit = unit * 16 + static_cast<unsigned>(v);
  }
  return unit;
}

bool is_high_surrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Rewrites every unpaired surrogate escape inside a string literal as "\uFFFD" (same length).
// Answers the text unchanged (and uncopied) when there is none.
std::optional<std::string> replace_lone_surrogates(std::string_view text) {
  std::optional<std::string> out;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\') continue;
    auto unit = unicode_escape_at(text, i);
    if (!unit) {
      ++i;  // a two-character escape such as \" or \\.
      continue;
    }
    if (is_high_surrogate(*unit)) {
      auto next = unicode_escape_at(text, i + 6);
      if (next && is_low_surrogate(*next)) {
        i += 11;
        continue;
      }
    } else if (!is_low_surrogate(*unit)) {
      i += 5;
      continue;
    }
    if (!out) out.emplace(text);
    out->replace(i, 6, "\\uFFFD");
    i += 5;
  }
  return out;
}

}  // namespace

Result<CommandRequest> decode_command_request(std::string_view text) {
  const std::optional<std::string> repaired = replace_lone_surrogates(text);
  const std::string_view source = repaired ? std::string_view(*repaired) : text;

  // The callback sees every value with its depth before the value is built; values past the
  // limit are dropped, so nothing deep is ever built, copied or destroyed.
  bool too_deep = false;
  auto limit_depth = [&too_deep](int depth, Json::parse_event_t event, Json&) {
    if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth >= kMaxRequestDepth) {
      too_deep = true;
      return false;
    }
    return !too_deep;
  };
  Json message = Json::parse(source, limit_depth, /*allow_exceptions=*/false);
  if (too_deep || !message.is_object()) return fail(std::string(kMalformedRequestText));
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return fail(std::string(kMalformedRequestText));

  CommandRequest request;
  request.name = cmd->get<std::string>();
  auto args = message.find("args");
  request.args = args == message.end() ? Json::object() : std::move(*args);
  return request;
}

}  // namespace scrivlet
