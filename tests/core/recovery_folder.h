// Points the in-place save's recovery copies at a folder of the test's own, shared by the test
// and the unprivileged children it starts (sticky and world-writable, like /tmp).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/save_recovery.h"
#include "temp_dir.h"

namespace scrivlet::testing {

class RecoveryFolder {
 public:
  RecoveryFolder() : previous_(save_recovery_folder()) {
    ::chmod(dir_.path().c_str(), 01777);
    set_save_recovery_folder(dir_.path());
  }
  RecoveryFolder(const RecoveryFolder&) = delete;
  RecoveryFolder& operator=(const RecoveryFolder&) = delete;
  ~RecoveryFolder() { set_save_recovery_folder(previous_); }
  const std::string& path() const { return dir_.path(); }
  // What is in the folder: nothing once every save has finished.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      out.push_back(e.path().filename());
    return out;
  }

 private:
  std::string previous_;
  TempDir dir_;
};

}  // namespace scrivlet::testing
