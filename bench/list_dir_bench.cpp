// list_dir of a folder of 10,000 notes (the folder the tree benchmark makes, made here when
// missing): the listing alone and with its JSON answer written out, next to `ls` of the same
// folder in the same run. Best of five each. Prints figures only.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/file_commands.h"

namespace fs = std::filesystem;

namespace {

double best_ms(auto&& fn) {
  double best = 1e18;
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start)
                              .count());
  }
  return best;
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / "scrivlet-big-folder-bench";
  const fs::path big = root / "big";
  if (!fs::exists(root / "done")) {
    fs::remove_all(root);
    fs::create_directories(big);
    fs::create_directories(root / "a-small");
    for (int i = 0; i < 3; ++i) std::ofstream(root / "a-small" / ("s" + std::to_string(i) + ".md"));
    for (int i = 0; i < 10000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%05d.md", i);
      std::ofstream(big / (std::string("笔记 ") + name));
    }
    std::ofstream(root / "done");
  }
  size_t count = 0, bytes = 0;
  const double listing = best_ms([&] { count = scrivlet::list_dir(big.string())->size(); });
  const double with_json = best_ms([&] {
    auto entries = scrivlet::list_dir(big.string());
    bytes = scrivlet::to_json(*entries).dump().size();
  });
  const std::string ls = "ls '" + big.string() + "' > /dev/null";
  int ls_status = 0;
  const double ls_ms = best_ms([&] { ls_status = std::system(ls.c_str()); });
  if (ls_status != 0) std::printf("ls failed (status %d); its time is not a reference\n", ls_status);
  std::printf("folder: %zu notes in %s\n", count, big.c_str());
  std::printf("list_dir:                  %8.1f ms\n", listing);
  std::printf("list_dir and its JSON:     %8.1f ms (%zu bytes)\n", with_json, bytes);
  std::printf("reference ls (a process):  %8.1f ms\n", ls_ms);
}
