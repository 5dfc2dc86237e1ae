// Installing a downloaded program over the installed one. The package is written to a
// temporary file in the program's own folder (so the final rename never crosses file systems),
// given the program's mode, flushed to disk and renamed over the program in one step: the
// program file is always either the old one or the new one, never a mix.
#pragma once

#include <string>

#include "core/common/result.h"

namespace scrivlet::update {

class PackageFile {
 public:
  // A new empty file beside `program`. Fails with a message naming the folder and the cause when
  // the folder can't be written (a program installed by the system's package manager).
  static Result<PackageFile> create_beside(const std::string& program);

  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&&) = delete;
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;
  // Removes the file unless it was installed.
  ~PackageFile();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Gives the file the program's mode (0755 when the program is gone), flushes it and renames it
  // over `program`.
  Status install_over(const std::string& program);

 private:
  PackageFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

}  // namespace scrivlet::update
