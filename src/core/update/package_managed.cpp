#include "core/update/package_managed.h"

#include <fstream>

namespace scrivlet::update {

bool installed_by_package_manager(const std::string& program, const std::string& dpkg_info) {
  if (program.empty()) return false;
  std::ifstream list(dpkg_info + "/scrivlet.list");
  std::string line;
  while (std::getline(list, line)) {
    if (line == program) return true;
  }
  return false;
}

}  // namespace scrivlet::update
