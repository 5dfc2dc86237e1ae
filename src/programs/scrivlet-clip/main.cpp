// scrivlet-clip: fetch an article as the editor's clip command does and print it, or convert a
// local HTML file. Failures print the same text the editor would show, on standard error.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "clip_options.h"
#include "core/app/app_config.h"
#include "core/clip/article_fetcher.h"
#include "core/clip/body_decoding.h"
#include "core/clip/html_to_markdown.h"
#include "core/common/system_error.h"

namespace {

using scrivlet::Result;

// Reads the whole file unchanged, in binary mode; an empty file gives an empty string, not a
// failure.
Result<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // errno is copied at once, before building the message can make calls that overwrite it.
    int code = errno;
    return scrivlet::fail("读取失败: " + scrivlet::system_message(code));
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Expects Help and Version to be handled already: whatever isn't HtmlFile goes on to fetch the
// target.
Result<std::string> run(const scrivlet::clip_program::Options& options) {
  using scrivlet::clip_program::Mode;
  if (options.mode == Mode::HtmlFile) {
    auto bytes = read_file(options.target);
    if (!bytes) return bytes;
    return scrivlet::html_to_markdown(scrivlet::decode_bytes(*bytes, "UTF-8"));
  }
  auto record = scrivlet::fetch_article(options.target);
  // The error is wrapped anew because the record's Result holds another type than this function's;
  // read_file's Result above matches and is returned as it is.
  if (!record) return scrivlet::fail(record.error());
  if (options.mode == Mode::Markdown) return record->markdown;
  return scrivlet::to_json(*record).dump(2);
}

}  // namespace

int main(int argc, char** argv) {
  // Skips the program name, which parse_options doesn't expect.
  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = scrivlet::clip_program::parse_options(args);
  if (!options) {
    std::cerr << options.error() << "Try 'scrivlet-clip --help' for more information.\n";
    return 2;
  }
  // Help and version are answered here, before run, so neither touches the network or a file.
  if (options->mode == scrivlet::clip_program::Mode::Help) {
    std::cout << scrivlet::clip_program::kUsage;
    return 0;
  }
  if (options->mode == scrivlet::clip_program::Mode::Version) {
    std::cout << "scrivlet-clip (" << scrivlet::app_config::kProductName << ") "
              << scrivlet::app_config::kDisplayVersion << '\n';
    return 0;
  }
  auto output = run(*options);
  if (!output) {
    // Errors stay off standard output, so a pipe or redirected file receives only converted text.
    std::cerr << output.error() << '\n';
    return 1;
  }
  std::cout << *output << '\n';
  return 0;
}
