#include "core/text_encoding.h"

#include <glib.h>

#include <memory>

namespace scrivlet {
namespace {

struct GFreeDeleter {
  void operator()(gchar* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<gchar, GFreeDeleter>;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  // GLib counts a NUL byte as invalid; UTF-8 does not.
  for (;;) {
    const gchar* end = nullptr;
    if (g_utf8_validate_len(bytes.data(), bytes.size(), &end)) return true;
    if (*end != '\0') return false;
    bytes.remove_prefix(static_cast<size_t>(end - bytes.data()) + 1);
  }
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const gchar* end = nullptr;
    if (g_utf8_validate_len(bytes.data(), bytes.size(), &end)) {
      out.append(bytes);
      break;
    }
    const auto valid = static_cast<size_t>(end - bytes.data());
    out.append(bytes.substr(0, valid));
    bytes.remove_prefix(valid);
    // An embedded NUL is valid text (g_utf8_validate stops at it); anything else is one
    // malformed byte, replaced by U+FFFD.
    if (bytes.front() == '\0') {
      out.push_back('\0');
    } else {
      out.append("\xEF\xBF\xBD");
    }
    bytes.remove_prefix(1);
  }
  return out;
}

std::string unicode_lower(std::string_view text) {
  const std::string valid = utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  // GLib's lower-casing stops at a NUL, so each NUL-free piece is lowered on its own.
  size_t start = 0;
  for (;;) {
    size_t nul = valid.find('\0', start);
    size_t end = nul == std::string::npos ? valid.size() : nul;
    GString_ low(g_utf8_strdown(valid.data() + start, static_cast<gssize>(end - start)));
    out += low.get();
    if (nul == std::string::npos) break;
    out.push_back('\0');
    start = nul + 1;
  }
  return out;
}

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return utf8_lossy(bytes);
}

}  // namespace scrivlet
