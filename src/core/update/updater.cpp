#include "core/update/updater.h"

#include <cstdlib>

#include "core/app/app_config.h"
#include "core/protocol/page_protocol.h"
#include "core/update/minisign.h"
#include "core/update/program_install.h"
#include "core/update/update_transfer.h"
#include "core/update/version_order.h"

namespace scrivlet::update {
namespace {

constexpr std::string_view kManifestPath = "/updates/latest.json";

std::string from_environment(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? std::string(value) : std::string(fallback);
}

}  // namespace

UpdaterSettings updater_settings(std::string current_version, std::string program) {
  std::string server = from_environment("SCRIVLET_UPDATE_SERVER", kUpdateServerOrigin);
  while (!server.empty() && server.back() == '/') server.pop_back();
  return UpdaterSettings{server + std::string(kManifestPath),
                         from_environment("SCRIVLET_UPDATE_PUBLIC_KEY", app_config::kUpdatePublicKey),
                         std::move(current_version), std::move(program)};
}

Result<std::optional<Release>> check_for_update(const UpdaterSettings& settings) {
  auto answer = fetch_text(settings.manifest_url);
  if (!answer) return fail(answer.error());
  if (answer->status < 200 || answer->status > 299) {
    return fail("the update server answered with status " + std::to_string(answer->status));
  }
  auto release = parse_manifest(answer->body, answer->content_type);
  if (!release) return fail(release.error());
  if (compare_versions(release->version, settings.current_version) <= 0) {
    return std::optional<Release>();
  }
  return std::optional<Release>(std::move(*release));
}

Result<PackageFile> download_verified(const UpdaterSettings& settings, const Release& release,
                                      const InstallEvents& events) {
  // Key and signature are read before anything is downloaded: a bad one fails at once.
  auto key = parse_public_key(settings.public_key);
  if (!key) return fail(key.error());
  auto signature = parse_signature(release.signature);
  if (!signature) return fail(signature.error());

  auto package = PackageFile::create_beside(settings.program);
  if (!package) return fail(package.error());
  DownloadEvents download{events.started, events.progress};
  if (auto got = download_to(release.url, package->fd(), download); !got) return fail(got.error());
  if (events.finished) events.finished();

  auto comment = verify_file(*key, *signature, package->path());
  if (!comment) return fail("update refused: " + comment.error());
  const std::string signed_version = trusted_comment_field(*comment, "version");
  if (signed_version != release.version) {
    return fail("update refused: the signature is for version " +
                (signed_version.empty() ? std::string("(none)") : signed_version) +
                ", not for the offered version " + release.version);
  }
  return std::move(package).value();
}

Status download_and_install(const UpdaterSettings& settings, const Release& release,
                            const InstallEvents& events) {
  auto package = download_verified(settings, release, events);
  if (!package) return fail(package.error());
  return package->install_over(settings.program);
}

}  // namespace scrivlet::update
