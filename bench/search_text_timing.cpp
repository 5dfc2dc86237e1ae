// Times the core of search_text (walk, read, match; no page) on a folder: prints one JSON line
// {best_ms, median_ms, totals}. Run by text_search.bench.mjs, which makes the folder.
//   search_text_timing ROOT QUERY [--case] [--word] [--regex] [--runs N] [--dump FILE]
// With --dump, the notes found by the last run are written to FILE, one per line, sorted by path,
// so that the results of two builds can be compared.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/text_search.h"

using namespace scrivlet;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ROOT QUERY [--case] [--word] [--regex] [--runs N]\n", argv[0]);
    return 2;
  }
  TextSearchOptions options;
  int runs = 5;
  std::string dump;
  for (int i = 3; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--case") options.case_sensitive = true;
    if (a == "--word") options.whole_word = true;
    if (a == "--regex") options.regex = true;
    if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    if (a == "--dump" && i + 1 < argc) dump = argv[++i];
  }
  auto matcher = TextMatcher::make(argv[2], options);
  if (!matcher) {
    std::fprintf(stderr, "%s\n", matcher.error().c_str());
    return 1;
  }
  std::vector<double> times;
  TextSearchTotals totals;
  std::size_t batches = 0;
  std::vector<std::string> found;
  for (int r = 0; r < runs; ++r) {
    TextSearchHooks hooks;
    found.clear();
    // The batches are turned into text as the shell does before sending them to the page.
    hooks.batch = [&](Json notes) {
      if (!notes.dump().empty()) ++batches;
      if (!dump.empty()) {
        for (const Json& note : notes) found.push_back(note.dump());
      }
    };
    const auto t0 = std::chrono::steady_clock::now();
    totals = search_text(argv[1], *matcher, hooks);
    const auto t1 = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(times.begin(), times.end());
  if (!dump.empty()) {
    std::sort(found.begin(), found.end());
    std::ofstream file(dump);
    for (const std::string& note : found) file << note << '\n';
  }
  Json out = Json::object();
  out["best_ms"] = times.front();
  out["median_ms"] = times[times.size() / 2];
  out["totals"] = to_json(totals);
  std::printf("%s\n", out.dump().c_str());
  return 0;
}
