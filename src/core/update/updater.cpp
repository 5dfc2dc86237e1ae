/*
 * Joins the update's steps: settings from the environment and the build, a check that answers a
 * release only if it is newer, and an install. The install downloads into a PackageFile beside the
 * program, verifies it there and only then renames it over the program. Until that rename the
 * installed program is untouched, and a failure on the way drops the PackageFile, which removes
 * the download. Failures are passed up as text, many with a sentence for the user on the first
 * line.
 */
#include "core/update/updater.h"

#include <cstdlib>

#include "core/app/app_config.h"
#include "core/protocol/page_protocol.h"
#include "core/update/minisign.h"
#include "core/update/package_managed.h"
#include "core/update/program_install.h"
#include "core/update/update_address.h"
#include "core/update/update_refusal.h"
#include "core/update/update_transfer.h"
#include "core/update/version_order.h"

namespace scrivlet::update {
namespace {

constexpr std::string_view kManifestPath = "/updates/latest.json";
constexpr std::string_view kPackageManaged = "此程序由系统的软件包管理器安装，请通过它更新";
constexpr std::string_view kNoReleaseKey = "此版本未配置发布密钥，不能自动安装更新";

// A variable that is set but empty counts as unset.
std::string from_environment(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? std::string(value) : std::string(fallback);
}

}  // namespace

UpdaterSettings updater_settings(std::string current_version, std::string program) {
  const char* own_server = std::getenv("SCRIVLET_UPDATE_SERVER");
  const char* own_key = std::getenv("SCRIVLET_UPDATE_PUBLIC_KEY");
  // Trailing slashes are dropped below because kManifestPath starts with one.
  std::string server = from_environment("SCRIVLET_UPDATE_SERVER", kUpdateServerOrigin);
  while (!server.empty() && server.back() == '/') server.pop_back();
  UpdaterSettings settings{
      server + std::string(kManifestPath),
      from_environment("SCRIVLET_UPDATE_PUBLIC_KEY", app_config::kUpdatePublicKey),
      std::move(current_version), std::move(program)};
  // Only a server named in the environment may use loopback http; the built-in one must be https.
  settings.allow_loopback_http = own_server != nullptr && own_server[0] != '\0';
  settings.has_release_key =
      app_config::kReleaseKeyBuilt || (own_key != nullptr && own_key[0] != '\0');
  // Reads settings.program, as the parameter `program` has been moved from.
  settings.package_managed = installed_by_package_manager(settings.program);
  return settings;
}

// Empty means that nothing stands in the way. When both reasons apply, the package manager is the
// one named.
std::string self_update_blocker(const UpdaterSettings& settings) {
  if (settings.package_managed) return std::string(kPackageManaged);
  if (!settings.has_release_key) return std::string(kNoReleaseKey);
  return {};
}

Result<std::optional<Release>> check_for_update(const UpdaterSettings& settings) {
  if (auto address = check_update_address(settings.manifest_url, settings.allow_loopback_http);
      !address) {
    return fail(address.error());
  }
  auto answer = fetch_text(settings.manifest_url);
  if (!answer) return fail(answer.error());
  // fetch_text succeeds for any status, so an error answer has to be sorted out before its body is
  // parsed.
  if (answer->status < 200 || answer->status > 299) {
    return fail("the update server answered with status " + std::to_string(answer->status));
  }
  auto release = parse_manifest(answer->body, answer->content_type);
  if (!release) return fail(release.error());
  // Tested before the comparison, so that only a readable version is ever ordered against the
  // current one.
  if (!is_readable_version(release->version)) {
    return refusal("更新清单的版本号「" + release->version.substr(0, 20) + "」无法识别",
                   "the manifest's version " + release->version + " is not a version");
  }
  // An equal or older release gives an empty optional: a success that means there is no update.
  if (compare_versions(release->version, settings.current_version) <= 0) {
    return std::optional<Release>();
  }
  return std::optional<Release>(std::move(*release));
}

Result<PackageFile> download_verified(const UpdaterSettings& settings, const Release& release,
                                      const InstallEvents& events) {
  // Asked again here, so the install is refused even if the caller did not ask first.
  if (const std::string blocker = self_update_blocker(settings); !blocker.empty()) {
    return refusal(blocker, "self-update refused for " + settings.program);
  }
  // The package's address comes from the manifest and may name another server, so it is checked in
  // its own right.
  if (auto address = check_update_address(release.url, settings.allow_loopback_http); !address) {
    return fail(address.error());
  }
  // Key and signature are read before anything is downloaded: a bad one fails at once.
  auto key = parse_public_key(settings.public_key);
  if (!key) return refusal("更新公钥无效，无法校验更新包", key.error());
  auto signature = parse_signature(release.signature);
  if (!signature) return refusal("更新包签名无效，已拒绝安装", signature.error());

  // From here on each failing return destroys `package` and with it the temporary file.
  auto package = PackageFile::create_beside(settings.program);
  if (!package) return fail(package.error());
  DownloadEvents download{events.started, events.progress};
  if (auto got = download_to(release.url, package->fd(), download); !got) return fail(got.error());
  if (events.finished) events.finished();

  auto comment = verify_file(*key, *signature, package->path());
  if (!comment) return refusal("更新包签名无效，已拒绝安装", "update refused: " + comment.error());
  // The trusted comment is signed, the manifest's version is not. A genuine package signed as
  // 1.0.3 but offered as 1.0.4 passes verify_file and is stopped here. A comment without the field
  // gives an empty text, which can't equal a version from parse_manifest.
  const std::string signed_version = trusted_comment_field(*comment, "version");
  if (signed_version != release.version) {
    return refusal("更新包的签名与所提供的版本不符，已拒绝安装",
                   "update refused: the signature is for version " +
                       (signed_version.empty() ? std::string("(none)") : signed_version) +
                       ", not for the offered version " + release.version);
  }
  // Moving hands the file to the caller; the emptied local no longer deletes it.
  return std::move(package).value();
}

Status download_and_install(const UpdaterSettings& settings, const Release& release,
                            const InstallEvents& events) {
  auto package = download_verified(settings, release, events);
  if (!package) return fail(package.error());
  // If this fails, `package` still owns the temporary file and removes it on return.
  return package->install_over(settings.program);
}

}  // namespace scrivlet::update
