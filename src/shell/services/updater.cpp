// The updater's operations for the page: "updater.info" tells whether this installation can
// update itself; "updater.check" asks the update server for a newer release; "updater.download"
// fetches and verifies its package; "updater.install" puts it in place of the installed program;
// "updater.download_and_install" does both. Network and disk work runs on a worker thread; answers
// and the download's progress events ("updater-progress": Started with the total, Progress per
// chunk, Finished) reach the page on the main thread. Failures reach the page as a short sentence;
// their detail goes to the log (standard error).
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/app/app_config.h"
#include "core/update/update_refusal.h"
#include "core/update/updater.h"
#include "core/update/version_order.h"
#include "shell/main_loop.h"
#include "shell/relaunch.h"
#include "shell/services/page_events.h"
#include "shell/services/registrations.h"

namespace scrivlet::shell {
namespace {

constexpr std::string_view kProgressEvent = "updater-progress";

struct UpdaterState {
  update::UpdaterSettings settings;
  std::optional<update::Release> release;        // the last check's newer release
  std::unique_ptr<update::PackageFile> package;  // downloaded and verified
  bool busy = false;                             // a check or download is running
};

Json release_json(const update::Release& r, const update::UpdaterSettings& settings) {
  const std::string blocker = update::self_update_blocker(settings);
  return Json{{"version", r.version},
              {"currentVersion", settings.current_version},
              {"notes", r.notes},
              {"date", r.pub_date},
              {"installBlocked", blocker.empty() ? Json(nullptr) : Json(blocker)}};
}

// The user's sentence for the page; the whole failure for the log.
CommandAnswer failure(const std::string& message) {
  const auto parts = update::split_refusal(message);
  std::fprintf(stderr, "update: %s%s%s\n", parts.user_text.c_str(),
               parts.detail.empty() ? "" : ": ", parts.detail.c_str());
  return {false, Json(parts.user_text)};
}

// Runs `work` on a worker thread and `done` with its result on the main thread.
template <typename T>
void in_background(std::function<T()> work, std::function<void(T)> done) {
  std::thread([work = std::move(work), done = std::move(done)]() mutable {
    auto result = std::make_shared<T>(work());
    run_when_idle([done = std::move(done), result] { done(std::move(*result)); });
  }).detach();
}

void emit_progress(MainWindow& window, Json payload) {
  run_when_idle([&window, payload = std::move(payload)] {
    if (!window.destroyed()) emit_page_event(window.web_view(), kProgressEvent, payload);
  });
}

update::InstallEvents progress_events(MainWindow& window) {
  return update::InstallEvents{
      [&window](std::optional<std::uint64_t> total) {
        Json data = Json::object();
        data["contentLength"] = total ? Json(*total) : Json(nullptr);
        emit_progress(window, Json{{"event", "Started"}, {"data", data}});
      },
      [&window](std::uint64_t chunk) {
        emit_progress(window, Json{{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
      },
      [&window] {
        emit_progress(window, Json{{"event", "Finished"}});
      }};
}

const char* const kBusy = "an update check or download is already running";
const char* const kNoRelease = "no update has been found: check for updates first";
const char* const kNotDownloaded = "no update has been downloaded";

void check(const std::shared_ptr<UpdaterState>& state, const ShellReply& reply) {
  if (state->busy) return reply({false, Json(kBusy)});
  state->busy = true;
  const update::UpdaterSettings settings = state->settings;
  in_background<Result<std::optional<update::Release>>>(
      [settings] { return update::check_for_update(settings); },
      [state, reply](Result<std::optional<update::Release>> found) {
        state->busy = false;
        if (!found) return reply(failure(found.error()));
        state->release = *found;
        state->package.reset();
        if (!state->release) return reply({true, Json(nullptr)});
        reply({true, release_json(*state->release, state->settings)});
      });
}

// Downloads (and with `install` installs) the release the last check found.
void download(const std::shared_ptr<UpdaterState>& state, MainWindow& window, bool install,
              const ShellReply& reply) {
  if (state->busy) return reply({false, Json(kBusy)});
  if (!state->release) return reply({false, Json(kNoRelease)});
  state->busy = true;
  state->package.reset();
  const update::UpdaterSettings settings = state->settings;
  const update::Release release = *state->release;
  const update::InstallEvents events = progress_events(window);
  using Downloaded = Result<std::shared_ptr<update::PackageFile>>;
  in_background<Downloaded>(
      [settings, release, events, install]() -> Downloaded {
        auto package = update::download_verified(settings, release, events);
        if (!package) return fail(package.error());
        if (install) {
          if (auto done = package->install_over(settings.program); !done) return fail(done.error());
          return std::shared_ptr<update::PackageFile>();
        }
        return std::make_shared<update::PackageFile>(std::move(package).value());
      },
      [state, reply](Downloaded result) {
        state->busy = false;
        if (!result) return reply(failure(result.error()));
        if (*result) state->package = std::make_unique<update::PackageFile>(std::move(**result));
        reply({true, Json(nullptr)});
      });
}

void install(const std::shared_ptr<UpdaterState>& state, const ShellReply& reply) {
  if (state->busy) return reply({false, Json(kBusy)});
  if (!state->package) return reply({false, Json(kNotDownloaded)});
  auto package = std::move(state->package);
  auto done = package->install_over(state->settings.program);
  if (!done) return reply(failure(done.error()));
  reply({true, Json(nullptr)});
}

}  // namespace

void register_updater(ShellOperations& operations, MainWindow& window) {
  auto state = std::make_shared<UpdaterState>();
  state->settings =
      update::updater_settings(std::string(app_config::kVersion), installed_program());
  operations.add("updater.info", [state](const Json&, const ShellReply& reply) {
    const std::string blocker = update::self_update_blocker(state->settings);
    reply({true, Json{{"packageManaged", state->settings.package_managed},
                      {"releaseKey", state->settings.has_release_key},
                      {"installBlocked", blocker.empty() ? Json(nullptr) : Json(blocker)}}});
  });
  operations.add("updater.check",
                 [state](const Json&, const ShellReply& reply) { check(state, reply); });
  operations.add("updater.download", [state, &window](const Json&, const ShellReply& reply) {
    download(state, window, false, reply);
  });
  operations.add("updater.install",
                 [state](const Json&, const ShellReply& reply) { install(state, reply); });
  operations.add("updater.download_and_install",
                 [state, &window](const Json&, const ShellReply& reply) {
                   download(state, window, true, reply);
                 });
}

}  // namespace scrivlet::shell
