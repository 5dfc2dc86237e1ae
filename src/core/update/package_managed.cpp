/*
 * Tells a packaged program by its path prefix alone, ruling out /usr/local/ before the wider /usr/
 * could match it.
 */
#include "core/update/package_managed.h"

#include <string_view>

namespace scrivlet::update {

bool installed_by_package_manager(const std::string& program) {
  const std::string_view path(program);
  if (path.starts_with("/usr/local/")) return false;
  for (std::string_view system : {"/usr/", "/bin/", "/sbin/"}) {
    if (path.starts_with(system)) return true;
  }
  return false;
}

}  // namespace scrivlet::update
