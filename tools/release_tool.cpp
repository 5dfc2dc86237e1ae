// scrivlet-release: makes an update release from a build. It copies the program into the release
// folder, signs it in minisign's format with the release's secret key (the version goes into the
// signed trusted comment, which the updater checks), and writes the manifest "latest.json".
//
//   scrivlet-release --program build/scrivlet --secret-key release.key --base-url URL --out DIR
//                    [--version 1.0.4-0.1] [--notes TEXT] [--pub-date ISO-8601]
//   scrivlet-release --secret-key release.key --public-key
//
// A password-protected key is opened with the password in SCRIVLET_RELEASE_PASSWORD. The second
// form prints the 152-character public key setting that builds are configured with.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/app/app_config.h"
#include "core/files/atomic_file.h"
#include "core/channel/json.h"
#include "core/update/minisign.h"
#include "core/update/update_manifest.h"

namespace {

using namespace scrivlet;

// Returns 2 for a bad command line, where failed() returns 1 for work that went wrong, so a
// calling script can tell the two apart. main returns either result directly as the exit status.
int usage(const char* why) {
  std::fprintf(stderr,
               "scrivlet-release: %s\n"
               "usage: scrivlet-release --program FILE --secret-key FILE --base-url URL --out DIR\n"
               "                        [--version V] [--notes TEXT] [--pub-date DATE]\n"
               "       scrivlet-release --secret-key FILE --public-key\n",
               why);
  return 2;
}

int failed(const std::string& message) {
  std::fprintf(stderr, "scrivlet-release: %s\n", message.c_str());
  return 1;
}

// Reads in binary so the bytes that get signed are the bytes on disk. If the file cannot be
// opened, the target string is left untouched; an empty file counts as success and gives an empty
// string.
bool read_file(const std::string& path, std::string& into) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  into = s.str();
  return !in.bad();
}

// Uses gmtime_r rather than local time, because the format ends in a literal Z. Time 0 would give
// "1970-01-01T00:00:00Z", 20 characters, which fits the buffer with its terminator.
std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  bool print_public_key = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // This flag takes no value, so it must be tested before the general branch, which would
    // swallow the following argument.
    if (a == "--public-key") {
      print_public_key = true;
    } else if (a.starts_with("--") && i + 1 < argc) {
      // The next argument is taken as the value even if it starts with dashes, and a repeated
      // option keeps its last value. "--out dist" stores "dist" under "out".
      options[a.substr(2)] = argv[++i];
    } else {
      return usage(("unexpected argument " + a).c_str());
    }
  }
  if (!options.contains("secret-key")) return usage("--secret-key is required");
  std::string key_text;
  if (!read_file(options["secret-key"], key_text)) {
    return failed("cannot read the secret key " + options["secret-key"]);
  }
  const char* password = std::getenv("SCRIVLET_RELEASE_PASSWORD");
  auto secret = update::parse_secret_key(key_text, password != nullptr ? password : "");
  if (!secret) return failed(secret.error());
  // Handled before the release options are checked, so this form needs only the secret key.
  if (print_public_key) {
    std::printf("%s\n",
                update::base64_encode(update::public_key_file_text(update::public_key_of(*secret)))
                    .c_str());
    return 0;
  }
  for (const char* required : {"program", "base-url", "out"}) {
    if (!options.contains(required)) return usage(("--" + std::string(required) + " is required").c_str());
  }
  const std::string version =
      options.contains("version") ? options["version"] : std::string(app_config::kVersion);
  // The version becomes part of a file name and of the tab-separated trusted comment, where a tab
  // would start a new field and a newline would end the comment.
  if (version.empty() || version.find_first_of("\t\n ") != std::string::npos) {
    return failed("the version must be one word");
  }
  // Trailing slashes go because the URL below adds its own: "host/dl//" becomes "host/dl".
  std::string base_url = options["base-url"];
  while (!base_url.empty() && base_url.back() == '/') base_url.pop_back();

  std::error_code error;
  const std::filesystem::path out = options["out"];
  // An existing folder is not an error here, so a release can be written into the same one again.
  std::filesystem::create_directories(out, error);
  if (error) return failed("cannot create " + out.string() + ": " + error.message());
  const std::string name = "scrivlet-" + version + "-linux-x86_64";
  const std::filesystem::path package = out / name;
  std::string program;
  if (!read_file(options["program"], program)) return failed("cannot read " + options["program"]);
  if (auto written = replace_file_contents(package.string(), program); !written) {
    return failed("cannot write " + package.string() + ": " + written.error());
  }
  ::chmod(package.c_str(), 0755);

  const std::string trusted = "timestamp:" + std::to_string(std::time(nullptr)) + "\tfile:" + name +
                              "\tversion:" + version;
  // Signs the package by its path, so this has to follow the write above.
  auto signature = update::sign_file(*secret, package.string(), trusted,
                                     "signature from scrivlet-release secret key");
  if (!signature) return failed(signature.error());
  if (auto written = replace_file_contents(package.string() + ".minisig", *signature); !written) {
    return failed("cannot write the signature: " + written.error());
  }

  // The whole multi-line signature text is encoded, which makes it a single-line JSON value.
  Json entry = {{"url", base_url + "/" + name}, {"signature", update::base64_encode(*signature)}};
  Json manifest = {{"version", version},
                   {"notes", options.contains("notes") ? options["notes"] : ""},
                   {"pub_date", options.contains("pub-date") ? options["pub-date"] : utc_now()},
                   {"platforms", {{std::string(update::kPlatformKeys[1]), entry}}}};
  // The manifest is written last, so a failure in an earlier step leaves any previous latest.json
  // as it was.
  if (auto written = replace_file_contents((out / "latest.json").string(), manifest.dump(2) + "\n");
      !written) {
    return failed("cannot write latest.json: " + written.error());
  }
  std::printf("%s\n%s.minisig\n%s\n", package.c_str(), package.c_str(),
              (out / "latest.json").c_str());
  return 0;
}
