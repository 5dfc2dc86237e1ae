#include "core/files/save_name.h"

namespace scrivlet {

std::string with_filter_extension(std::string_view path,
                                  const std::vector<std::string>& extensions) {
  std::string out(path);
  if (extensions.empty()) return out;
  const std::string& extension = extensions.front();
  if (extension.empty() || extension == "*") return out;
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A leading dot names a hidden file, not an extension (".notes" is a bare name).
  if (name.empty() || name.find('.', 1) != std::string_view::npos) return out;
  out += '.';
  out += extension;
  return out;
}

}  // namespace scrivlet
