/*
 * Keeps at most one command line in memory until shutdown, then spawns the installed program with
 * it and passes this process's pid in an environment variable. The new instance reads that
 * variable and polls /proc until the old process is gone or the time limit passes. A later request
 * replaces an earlier one, and cancelling leaves nothing to start.
 */
#include "shell/relaunch.h"

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "shell/gobject_ptr.h"
#include "shell/interface_language.h"

namespace scrivlet::shell {
namespace {

constexpr const char* kWaitVariable = "SCRIVLET_RELAUNCHED_FROM";
constexpr std::chrono::seconds kLongestWait{15};

// No value means no relaunch was asked for; an empty vector is still a request, for a start
// without arguments.
std::optional<std::vector<std::string>>& pending() {
  static std::optional<std::vector<std::string>> arguments;
  return arguments;
}

// A process that has ended but not been reaped yet (state Z) holds no files any more.
bool process_running(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  std::string line;
  std::getline(stat, line);
  // The program name in parentheses may itself hold spaces or ')', so the last ')' is the one that
  // counts: in "812 (a) b) S 1" the state stands two characters after it.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  const char state = line[close + 2];
  return state != 'Z' && state != 'X';
}

}  // namespace

const std::string& installed_program() {
  static const std::string path = [] {
    std::error_code error;
    auto p = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("/proc/self/exe") : p.string();
  }();
  return path;
}

void request_relaunch(std::vector<std::string> arguments) { pending() = std::move(arguments); }

void cancel_relaunch() { pending().reset(); }

bool relaunch_if_requested() {
  if (!pending()) return true;
  const std::vector<std::string> arguments = std::move(*pending());
  pending().reset();
  const std::string& program = installed_program();
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<gchar*>(a.c_str()));
  // G_SPAWN_FILE_AND_ARGV_ZERO takes the first entry as the file to run and the rest as the
  // child's argv: {"app", "-x"} becomes {path, "app", "-x"}, and an empty request needs the path
  // twice to have an argv[0].
  if (arguments.empty()) argv.push_back(const_cast<gchar*>(program.c_str()));
  argv.push_back(nullptr);
  // The user's own environment (the interface language as the user had it), plus the wait.
  gchar** env = g_environ_setenv(user_environment().release(), kWaitVariable, std::to_string(getpid()).c_str(),
                                 TRUE);
  GError* raw = nullptr;
  // Without DO_NOT_REAP_CHILD the new process is not this one's child: it outlives it.
  const gboolean started = g_spawn_async(nullptr, argv.data(), env, G_SPAWN_FILE_AND_ARGV_ZERO,
                                         nullptr, nullptr, nullptr, &raw);
  g_strfreev(env);
  GErrorPtr error(raw);
  if (!started) {
    std::fprintf(stderr, "cannot start the program again: %s\n",
                 error ? error->message : "unknown error");
  }
  return started;
}

void wait_for_previous_instance() {
  const char* from = std::getenv(kWaitVariable);
  if (from == nullptr) return;
  // Text that is not a number gives 0, which the check below turns away.
  const long pid = std::strtol(from, nullptr, 10);
  g_unsetenv(kWaitVariable);  // later restarts set their own
  if (pid <= 0 || pid == getpid()) return;
  const auto end = std::chrono::steady_clock::now() + kLongestWait;
  while (process_running(pid) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace scrivlet::shell
