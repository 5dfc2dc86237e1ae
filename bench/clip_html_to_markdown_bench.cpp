// Prints html_to_markdown throughput on a corpus of real HTML pages, and the time for 1x, 10x
// and 100x two hostile pages (many unclosed tags; many autolinks), which should grow linearly.
//
//   clip_html_to_markdown_bench                 corpus: the HTML files under /usr/share/doc
//   clip_html_to_markdown_bench --files LIST    corpus: the paths listed in LIST, one a line
//   clip_html_to_markdown_bench --corpus-only   skip the scaling figures
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/clip/body_decoding.h"
#include "core/clip/html_to_markdown.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uintmax_t kMaxFileBytes = 2 * 1024 * 1024;
constexpr std::size_t kMaxCorpusBytes = 10 * 1024 * 1024;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The same selection as clip_turndown.bench.mjs: sorted paths, files up to 2 MB, 10 MB in all.
std::vector<std::string> default_corpus() {
  std::vector<std::string> paths;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto& p = it->path();
    if (it->is_symlink(ec) || !it->is_regular_file(ec) ||
        (p.extension() != ".html" && p.extension() != ".htm"))
      continue;
    if (it->file_size(ec) > kMaxFileBytes) continue;
    paths.push_back(p.string());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> chosen;
  std::size_t total = 0;
  for (const auto& p : paths) {
    auto size = static_cast<std::size_t>(std::filesystem::file_size(p, ec));
    if (total + size > kMaxCorpusBytes) break;
    total += size;
    chosen.push_back(p);
  }
  return chosen;
}

std::vector<std::string> listed_corpus(const char* list) {
  std::vector<std::string> paths;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) paths.push_back(line);
  }
  return paths;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void corpus_figures(const std::vector<std::string>& paths) {
  std::vector<std::string> pages;
  std::size_t bytes = 0;
  for (const auto& p : paths) {
    pages.push_back(scrivlet::decode_bytes(read_file(p), "UTF-8"));
    bytes += pages.back().size();
  }
  // One warm-up round compiles the patterns; then the best of three.
  double best = 1e300;
  std::size_t output = 0;
  for (int round = 0; round < 4; ++round) {
    output = 0;
    auto start = Clock::now();
    for (const auto& page : pages) {
      auto md = scrivlet::html_to_markdown(page);
      if (md) output += md->size();
    }
    if (round > 0) best = std::min(best, seconds_since(start));
  }
  double mb = static_cast<double>(bytes) / 1e6;
  std::printf("corpus: %zu files, %.2f MB of HTML -> %.2f MB of Markdown\n", pages.size(), mb,
              static_cast<double>(output) / 1e6);
  std::printf("html_to_markdown: %.3f s, %.2f MB/s\n", best, mb / best);
}

void scaling_figures(const char* name, const std::string& unit) {
  std::printf("%s, %zu bytes per unit:\n", name, unit.size());
  double base = 0;
  for (int times : {1, 10, 100}) {
    std::string page;
    for (int i = 0; i < times; ++i) page += unit;
    auto start = Clock::now();
    auto md = scrivlet::html_to_markdown(page);
    double s = seconds_since(start);
    if (times == 1) base = s;
    std::printf("  %4dx  %9zu bytes  %8.2f ms  (%.1fx the 1x time)%s\n", times, page.size(),
                s * 1e3, s / base, md ? "" : "  FAILED");
  }
}

void scaling_figures() {
  std::string unclosed;
  for (int i = 0; i < 1000; ++i) {
    unclosed += "<script>x<a href='y'>z<b>w<li>v<img src='<pre><!--";
  }
  scaling_figures("hostile page (unclosed tags)", unclosed);
  // 100x is 160,000 links whose text is their address.
  std::string autolinks;
  for (int i = 0; i < 1600; ++i)
    autolinks += "<a href='https://a.example/'>https://a.example/</a> ";
  scaling_figures("hostile page (autolinks)", autolinks);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> paths;
  bool corpus_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) paths = listed_corpus(argv[++i]);
    if (arg == "--corpus-only") corpus_only = true;
  }
  if (paths.empty()) paths = default_corpus();
  if (paths.empty()) {
    std::printf("no HTML corpus found\n");
  } else {
    corpus_figures(paths);
  }
  if (!corpus_only) scaling_figures();
  return 0;
}
