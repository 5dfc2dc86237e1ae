#include "core/clip/pattern_cache.h"

#include <map>
#include <memory>
#include <mutex>

namespace scrivlet {
namespace {

// The members of White_Space and the ranges between them, written for use inside a class.
constexpr std::string_view kSpaceItems =
    R"(\x{9}-\x{D}\x{20}\x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F})"
    R"(\x{205F}\x{3000})";
// Everything else, as ranges (RE2 has no class subtraction, so [\s\S] needs this spelled out).
constexpr std::string_view kNonSpaceItems =
    R"(\x{0}-\x{8}\x{E}-\x{1F}\x{21}-\x{84}\x{86}-\x{9F}\x{A1}-\x{167F}\x{1681}-\x{1FFF})"
    R"(\x{200B}-\x{2027}\x{202A}-\x{202E}\x{2030}-\x{205E}\x{2060}-\x{2FFF}\x{3001}-\x{10FFFF})";
constexpr std::string_view kDigitItems = R"(\p{Nd})";
constexpr std::string_view kNonDigitItems = R"(\P{Nd})";

struct PatternTable {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<re2::RE2>, std::less<>> compiled;
  std::size_t compile_count = 0;
};

// Never destroyed: a fetch still running on a detached worker at exit may be matching.
PatternTable& pattern_table() {
  static PatternTable& table = *new PatternTable();
  return table;
}

// Items to put inside a class for the escape letter, or empty when it is not one we rewrite.
std::string_view class_items(char letter) {
  switch (letter) {
    case 's':
      return kSpaceItems;
    case 'S':
      return kNonSpaceItems;
    case 'd':
      return kDigitItems;
    case 'D':
      return kNonDigitItems;
    default:
      return {};
  }
}

}  // namespace

std::string translate_pattern(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 64);
  bool in_class = false;
  bool class_start = false;  // just after "[" or "[^": a "]" here is a literal
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      char letter = pattern[i + 1];
      if (letter == 'Q') {
        // \Q...\E quotes literally; copy it through untouched.
        std::size_t end = pattern.find("\\E", i + 2);
        std::size_t stop = end == std::string_view::npos ? pattern.size() : end + 2;
        out.append(pattern.substr(i, stop - i));
        i = stop - 1;
        class_start = false;
        continue;
      }
      std::string_view items = class_items(letter);
      if (items.empty()) {
        out.append(pattern.substr(i, 2));
      } else if (in_class) {
        out.append(items);
      } else {
        out.push_back('[');
        out.append(items);
        out.push_back(']');
      }
      ++i;
      class_start = false;
      continue;
    }
    out.push_back(c);
    if (!in_class) {
      if (c == '[') {
        in_class = true;
        class_start = true;
        if (i + 1 < pattern.size() && pattern[i + 1] == '^') {
          out.push_back('^');
          ++i;
        }
      }
      continue;
    }
    if (c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
      // A POSIX class such as [:alpha:] inside a bracketed class.
      std::size_t end = pattern.find(":]", i + 2);
      if (end != std::string_view::npos) {
        out.append(pattern.substr(i + 1, end + 2 - (i + 1)));
        i = end + 1;
        class_start = false;
        continue;
      }
    }
    if (c == ']' && !class_start) in_class = false;
    class_start = false;
  }
  return out;
}

Result<const re2::RE2*> cached_pattern(std::string_view pattern) {
  PatternTable& table = pattern_table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.compiled.find(pattern);
  if (found == table.compiled.end()) {
    re2::RE2::Options options;  // the engine's default size and nesting limits
    options.set_log_errors(false);
    auto compiled = std::make_unique<re2::RE2>(translate_pattern(pattern), options);
    ++table.compile_count;
    found = table.compiled.emplace(std::string(pattern), std::move(compiled)).first;
  }
  if (!found->second->ok()) return fail("bad regex");
  return static_cast<const re2::RE2*>(found->second.get());
}

std::size_t pattern_compile_count() {
  PatternTable& table = pattern_table();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.compile_count;
}

}  // namespace scrivlet
