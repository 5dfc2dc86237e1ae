// Runs the real minisign tool for the signature tests: keys, signatures and verification made
// by the reference implementation, never by the code under test.
#pragma once

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace scrivlet::testing {

struct ToolRun {
  bool ok = false;
  std::string output;  // stdout and stderr
};

inline ToolRun run_tool(std::vector<std::string> args, const std::string& input = "") {
  ToolRun result;
  std::vector<gchar*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Input (a password) arrives on stdin through a shell-free pipe: write it to a file first.
  std::string input_file;
  if (!input.empty()) {
    gchar* name = nullptr;
    const gint fd = g_file_open_tmp("minisign-input-XXXXXX", &name, nullptr);
    input_file = name;
    g_free(name);
    g_file_set_contents(input_file.c_str(), input.data(), static_cast<gssize>(input.size()), nullptr);
    close(fd);
  }
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GSpawnChildSetupFunc setup = nullptr;
  if (input_file.empty()) {
    result.ok = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, setup, nullptr,
                             &out, &err, &status, nullptr) &&
                g_spawn_check_wait_status(status, nullptr);
  } else {
    std::vector<std::string> wrapped = {"sh", "-c", "exec \"$@\" < \"$0\"", input_file};
    for (auto& a : args) wrapped.push_back(a);
    std::vector<gchar*> wargv;
    for (auto& a : wrapped) wargv.push_back(a.data());
    wargv.push_back(nullptr);
    result.ok = g_spawn_sync(nullptr, wargv.data(), nullptr, G_SPAWN_SEARCH_PATH, setup, nullptr,
                             &out, &err, &status, nullptr) &&
                g_spawn_check_wait_status(status, nullptr);
    g_unlink(input_file.c_str());
  }
  result.output = std::string(out != nullptr ? out : "") + (err != nullptr ? err : "");
  g_free(out);
  g_free(err);
  return result;
}

// A key pair made by "minisign -G": unprotected unless a password is given.
struct ToolKeys {
  std::string public_file;
  std::string secret_file;
};

inline ToolKeys make_tool_keys(const std::string& dir, const std::string& name,
                               const std::string& password = "") {
  ToolKeys keys{dir + "/" + name + ".pub", dir + "/" + name + ".key"};
  if (password.empty()) {
    run_tool({"minisign", "-G", "-W", "-p", keys.public_file, "-s", keys.secret_file});
  } else {
    run_tool({"minisign", "-G", "-p", keys.public_file, "-s", keys.secret_file},
             password + "\n" + password + "\n");
  }
  return keys;
}

}  // namespace scrivlet::testing
