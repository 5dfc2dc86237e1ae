// Whether the running program belongs to the system's package manager: a program installed from
// the Debian package is the package manager's file, which the updater must never replace; new
// versions come through the package manager instead.
#pragma once

#include <string>

namespace scrivlet::update {

// True for a program in the system's own folders, where only the package manager installs:
// /usr (but not /usr/local, the administrator's), /bin and /sbin.
bool installed_by_package_manager(const std::string& program);

}  // namespace scrivlet::update
