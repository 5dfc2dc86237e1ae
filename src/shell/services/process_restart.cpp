// "process.restart": starts the installed program again with the command line it was started
// with, then closes the main window so that this process ends the ordinary way (window state
// saved). The program's path is read when the program starts: after an update has replaced the
// installed file, /proc/self/exe names the old, deleted file, while the path names the new one.
#include <glib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "shell/gobject_ptr.h"
#include "shell/interface_language.h"
#include "shell/main_loop.h"
#include "shell/services/registrations.h"

namespace scrivlet::shell {
namespace {

std::string installed_program() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("/proc/self/exe") : path.string();
}

struct Restart {
  std::string program;
  std::vector<std::string> arguments;  // program name first, as the program was started
};

void restart(const Restart& how, MainWindow& window, const ShellReply& reply) {
  // The program file first, then the original argument list, its own name included.
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(how.program.c_str()));
  for (const std::string& a : how.arguments) argv.push_back(const_cast<gchar*>(a.c_str()));
  if (how.arguments.empty()) argv.push_back(const_cast<gchar*>(how.program.c_str()));
  argv.push_back(nullptr);
  GError* raw = nullptr;
  // Without DO_NOT_REAP_CHILD the new process is not this one's child: it outlives it.
  const GStrvPtr env = user_environment();
  const gboolean started = g_spawn_async(
      nullptr, argv.data(), env.get(), G_SPAWN_FILE_AND_ARGV_ZERO, nullptr, nullptr, nullptr, &raw);
  GErrorPtr error(raw);
  if (!started) {
    return reply({false, Json("process.restart failed: " +
                              std::string(error ? error->message : "cannot start the program"))});
  }
  reply({true, Json(nullptr)});
  run_when_idle([&window] { window.destroy(); });
}

}  // namespace

void register_process(ShellOperations& operations, MainWindow& window,
                      std::vector<std::string> arguments) {
  auto how = std::make_shared<Restart>(Restart{installed_program(), std::move(arguments)});
  operations.add("process.restart", [how, &window](const Json&, const ShellReply& reply) {
    restart(*how, window, reply);
  });
}

}  // namespace scrivlet::shell
