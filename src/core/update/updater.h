// The updater: asks the update server whether a newer release exists, and downloads, verifies
// and installs it. Runs without a display; the shell calls it from a worker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/common/result.h"
#include "core/update/program_install.h"
#include "core/update/update_manifest.h"

namespace scrivlet::update {

struct UpdaterSettings {
  std::string manifest_url;     // the server's "/updates/latest.json"
  std::string public_key;       // minisign public key (the 152-character base64 text)
  std::string current_version;  // semantic form
  std::string program;          // the installed program, as recorded at start
  // The server came from the environment: a plain-http server on this machine is accepted.
  bool allow_loopback_http = false;
  // A key to verify with exists: the build's own release key, or one from the environment. A
  // build without one can tell of new versions but installs none.
  bool has_release_key = true;
  // The program is the system package manager's file: never replaced, only told about.
  bool package_managed = false;
};

// The server's address and key from the build, each replaceable through the environment
// (SCRIVLET_UPDATE_SERVER: an origin such as "http://127.0.0.1:8080"; SCRIVLET_UPDATE_PUBLIC_KEY)
// so that tests and development can point the updater at their own server.
UpdaterSettings updater_settings(std::string current_version, std::string program);

// Why this installation can't install updates itself (a user's sentence), or empty when it can.
std::string self_update_blocker(const UpdaterSettings& settings);

// A newer release than the running one, none when the server offers the same or an older one.
Result<std::optional<Release>> check_for_update(const UpdaterSettings& settings);

struct InstallEvents {
  std::function<void(std::optional<std::uint64_t> total)> started;
  std::function<void(std::uint64_t chunk)> progress;
  std::function<void()> finished;  // downloaded; verification and installation follow
};

// Downloads `release`'s package beside the program and verifies its signature with the configured
// key; the trusted comment must name `release.version`, so an old signed package can't be passed
// off as new. Answers the verified package, not yet installed.
Result<PackageFile> download_verified(const UpdaterSettings& settings, const Release& release,
                                      const InstallEvents& events);

// download_verified, then the package installed over the program. On any failure the installed
// program is untouched.
Status download_and_install(const UpdaterSettings& settings, const Release& release,
                            const InstallEvents& events);

}  // namespace scrivlet::update
