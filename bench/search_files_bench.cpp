// search_files over a generated tree of 100,000 files, next to `find ROOT -iname '*q*'` on the
// same tree in the same run. Both walk the whole tree; the figure is the ratio of their times.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/file_commands.h"

namespace fs = std::filesystem;

namespace {

double seconds_of(auto&& fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / "scrivlet-search-bench";
  const int kFolders = 1000, kPerFolder = 100;  // 100,000 files in 1,000 folders, 3 levels
  if (!fs::exists(root / "done")) {
    fs::remove_all(root);
    for (int f = 0; f < kFolders; ++f) {
      fs::path dir = root / ("area" + std::to_string(f % 10)) /
                     ("topic" + std::to_string(f % 100)) / ("f" + std::to_string(f));
      fs::create_directories(dir);
      for (int i = 0; i < kPerFolder; ++i) {
        const char* ext = (i % 4 == 0) ? ".png" : (i % 4 == 1 ? ".txt" : ".md");
        std::ofstream(dir / ("note-" + std::to_string(f) + "-" + std::to_string(i) + ext));
      }
    }
    std::ofstream(root / "done");
  }
  std::printf("tree: %d files in %d folders under %s\n", kFolders * kPerFolder, kFolders,
              root.c_str());

  const std::string query = "7-4";  // matches about 1 in 100 names
  std::size_t found = 0;
  // Warm the directory cache so both sides read from memory.
  (void)scrivlet::search_files(root.string(), query, 1'000'000);
  double ours =
      seconds_of([&] { found = scrivlet::search_files(root.string(), query, 1'000'000).size(); });
  const std::string cmd = "find '" + root.string() + "' -iname '*" + query + "*' > /dev/null";
  double theirs = seconds_of([&] {
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "find failed\n");
  });
  std::printf(
      "search_files: %.3f s (%zu matches)\nfind -iname:  %.3f s\nratio search_files/find: %.2f\n",
      ours, found, theirs, ours / theirs);
  return 0;
}
