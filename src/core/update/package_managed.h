// Whether the running program belongs to the system's package manager: a program installed from
// the Debian package is dpkg's file, which the updater must never replace; new versions come
// through the package manager instead.
#pragma once

#include <string>

namespace scrivlet::update {

// True when `program` is listed among the files of the "scrivlet" package in `dpkg_info`.
bool installed_by_package_manager(const std::string& program,
                                  const std::string& dpkg_info = "/var/lib/dpkg/info");

}  // namespace scrivlet::update
