/*
 * Normalizes paths as text, then compares and rewrites them by prefix; the comparisons rely on
 * both sides being normalized first.
 */
#include "core/history/history_paths.h"

#include <glib.h>

#include <memory>

namespace scrivlet {

Result<std::string> normal_note_path(std::string_view path) {
  if (path.empty()) return fail("路径为空");
  // The C call below would stop at an embedded NUL and yield a different, shorter path.
  if (path.find('\0') != std::string_view::npos) return fail("路径含有空字符");
  const std::string text(path);
  std::unique_ptr<gchar, decltype(&g_free)> normal(g_canonicalize_filename(text.c_str(), nullptr),
                                                   &g_free);
  return std::string(normal.get());
}

bool is_within(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  if (path.size() == folder.size()) return true;
  // A folder of "/" already ends at the boundary: in "/n.md" the next character is "n", not a
  // slash.
  return folder.ends_with('/') || path[folder.size()] == '/';
}

std::optional<std::string> moved_path(std::string_view path, std::string_view from,
                                      std::string_view to) {
  if (!is_within(path, from)) return std::nullopt;
  // Moving "/a/b/n.md" from "/a/b" to "/c" leaves "/n.md" here and gives "/c/n.md".
  const std::string_view rest = path.substr(from.size());
  std::string out(to);
  // "/" as `from` keeps its slash: what follows it needs one after `to`.
  if (from.ends_with('/') && !rest.empty() && !to.ends_with('/')) out += '/';
  out += rest;
  return out;
}

}  // namespace scrivlet
