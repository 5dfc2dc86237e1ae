// The updater against an update server on 127.0.0.1: the version decision, the manifest's
// failure texts, and downloads that must be refused (bad signature, wrong key, tampered or cut
// short package, an old package offered as new) with the installed program left as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "clip_test_server.h"
#include "core/channel/json.h"
#include "core/update/minisign.h"
#include "core/update/package_managed.h"
#include "core/update/update_refusal.h"
#include "core/update/update_transfer.h"
#include "core/update/updater.h"
#include "core/update/version_order.h"
#include "minisign_tool.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace scrivlet::update {
namespace {

using scrivlet::testing::ClipTestServer;
using scrivlet::testing::make_tool_keys;
using scrivlet::testing::run_tool;
using scrivlet::testing::ServerRequest;
using scrivlet::testing::ServerResponse;
using scrivlet::testing::TempDir;

constexpr const char* kOldProgram = "#!/bin/sh\necho old program\n";
const std::string kNewProgram = "#!/bin/sh\necho new program\n" + std::string(300000, '#');

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(VersionOrder, FiveNumberRule) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"1.0.3.0.10", "1.0.3.0.3", 1},
      {"1.0.3", "1.0.3.0.0", 0},
      {"1.0.3beta", "1.0.3", 0},
      {"1.0.3-0.3", "1.0.3.0.3", 0},
      // A release after its own pre-releases under semantic versioning, but not here: the
      // page shows 1.0.4 as 1.0.4 and 1.0.4-0.2 as 1.0.4.0.2, the larger number.
      {"1.0.4", "1.0.4-0.2", -1},
      {"1.0.4-0.2", "1.0.4", 1},
      {"2", "1.99.99", 1},
      {"", "0", 0},
      {"1.x.5", "1.0.4", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_versions(c.b, c.a), -c.want) << c.b << " vs " << c.a;
  }
  EXPECT_EQ(five_number_form("1.0.3-0.3"), "1.0.3.0.3");
}

// One update server: the manifest and the package, each replaceable per test.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      unsetenv(v);
    }
    std::filesystem::create_directories(dir / "app");
    program = dir.file("app/scrivlet", kOldProgram);
    ::chmod(program.c_str(), 0755);
    package_file = dir.file("pkg/scrivlet", kNewProgram);
    package = kNewProgram;
  }

  // Signs the package file with `keys` (the release keys by default) naming `version`.
  std::string sign(const std::string& version, const testing::ToolKeys* with = nullptr) {
    const auto& k = with != nullptr ? *with : keys;
    run_tool({"minisign", "-S", "-s", k.secret_file, "-m", package_file, "-t",
              "timestamp:0\tfile:scrivlet\tversion:" + version});
    return base64_encode(read_file(package_file + ".minisig"));
  }

  Json manifest(const std::string& version, const std::string& signature) {
    Json platform = {{"url", server.url("/pkg/scrivlet")}, {"signature", signature}};
    return Json{{"version", version},
                {"notes", "修复若干问题"},
                {"pub_date", "2026-12-01T00:00:00Z"},
                {"platforms", {{"linux-x86_64", platform}}}};
  }

  void serve(const Json& m) { serve_manifest(m.dump(), "application/json"); }
  void serve_manifest(std::string body, std::string type) {
    std::lock_guard<std::mutex> guard(lock);
    manifest_body = std::move(body);
    manifest_type = std::move(type);
  }

  // The test server is plain http on 127.0.0.1, as a server given through the environment may be.
  UpdaterSettings settings() {
    UpdaterSettings s{server.url("/updates/latest.json"), read_file(keys.public_file), "1.0.3-0.3",
                      program};
    s.allow_loopback_http = true;
    return s;
  }

  // Checks, then installs what the check found.
  Status check_and_install(InstallEvents events = {}) {
    auto found = check_for_update(settings());
    if (!found) return fail("check: " + found.error());
    if (!*found) return fail("check: no update");
    return download_and_install(settings(), **found, events);
  }

  // Nothing but the program itself in its folder: no left-over package files.
  void expect_program_untouched() {
    EXPECT_EQ(read_file(program), kOldProgram);
    std::size_t files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir / "app")) ++files;
    EXPECT_EQ(files, 1u);
  }

  TempDir dir;
  testing::ToolKeys keys = make_tool_keys(dir.path(), "release");
  std::string program;
  std::string package_file;
  std::mutex lock;
  std::string manifest_body;
  std::string manifest_type;
  std::string package;       // the bytes the server sends
  std::string package_head;  // extra response head lines, such as a false Content-Length
  int package_status = 200;
  bool package_chunked = false;  // sent in chunks, its size told by nothing
  ClipTestServer server{[this](const ServerRequest& r) {
    std::lock_guard<std::mutex> guard(lock);
    ServerResponse response;
    if (r.target == "/updates/latest.json") {
      response.headers = {{"Content-Type", manifest_type}};
      response.body = manifest_body;
    } else if (r.target == "/pkg/scrivlet") {
      response.status = package_status;
      response.reason = package_status == 200 ? "OK" : "Not Found";
      response.body = package;
      if (!package_head.empty()) response.headers = {{"Content-Length", package_head}};
      if (package_chunked) {
        std::ostringstream chunks;
        for (std::size_t at = 0; at < package.size(); at += 4096) {
          const std::string piece = package.substr(at, 4096);
          chunks << std::hex << piece.size() << "\r\n" << piece << "\r\n";
        }
        chunks << "0\r\n\r\n";
        response.headers = {{"Transfer-Encoding", "chunked"}};
        response.body = chunks.str();
      }
    } else {
      response.status = 404;
      response.reason = "Not Found";
    }
    return response;
  }};
};

TEST_F(UpdaterTest, ChecksTheVersionByTheFiveNumberRule) {
  struct Case {
    const char* offered;
    bool newer;
  } cases[] = {{"1.0.4-0.1", true},  {"1.0.3-0.10", true}, {"1.0.3-0.3", false},
               {"1.0.3-0.2", false}, {"1.0.3", false},     {"0.9.0", false}};
  const std::string signature = sign("1.0.4");
  for (const auto& c : cases) {
    serve(manifest(c.offered, signature));
    auto found = check_for_update(settings());
    ASSERT_TRUE(found) << c.offered << ": " << found.error();
    EXPECT_EQ(found->has_value(), c.newer) << c.offered;
    if (c.newer) {
      EXPECT_EQ((*found)->version, c.offered);
      EXPECT_EQ((*found)->notes, "修复若干问题");
    }
  }
}

TEST_F(UpdaterTest, ManifestFailuresHaveTheirTexts) {
  const std::string signature = sign("1.0.4");
  Json no_url = manifest("1.0.4", signature);
  no_url["platforms"]["linux-x86_64"].erase("url");
  Json no_signature = manifest("1.0.4", signature);
  no_signature["platforms"]["linux-x86_64"].erase("signature");
  Json other_platform = manifest("1.0.4", signature);
  other_platform["platforms"] = {{"windows-x86_64", other_platform["platforms"]["linux-x86_64"]}};
  struct Case {
    std::string body;
    std::string type;
    std::string error;
  } cases[] = {
      {no_url.dump(), "application/json", "the `url` field was not set on the updater response"},
      {no_signature.dump(), "application/json",
       "the `signature` field was not set on the updater response"},
      {"<!doctype html><title>Soon</title>", "text/html; charset=utf-8",
       "更新清单尚未发布（服务端返回的不是 JSON）"},
      {"<html></html>", "", "更新清单尚未发布（服务端返回的不是 JSON）"},
      {"[1, 2]", "application/json", "更新清单内容无效"},
      {other_platform.dump(), "application/json",
       "the platform `linux-x86_64` was not found on the updater response `platforms` object"},
  };
  for (const auto& c : cases) {
    serve_manifest(c.body, c.type);
    auto found = check_for_update(settings());
    ASSERT_FALSE(found) << c.body;
    EXPECT_EQ(found.error(), c.error);
  }
}

TEST_F(UpdaterTest, InstallsAGoodPackageWithProgress) {
  serve(manifest("1.0.4", sign("1.0.4")));
  std::optional<std::uint64_t> total;
  std::uint64_t received = 0;
  bool finished = false;
  Status installed = check_and_install({[&](std::optional<std::uint64_t> t) { total = t; },
                                        [&](std::uint64_t chunk) { received += chunk; },
                                        [&] { finished = true; }});
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_file(program), kNewProgram);
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(total, kNewProgram.size());
  EXPECT_EQ(received, kNewProgram.size());
  EXPECT_TRUE(finished);
}

TEST_F(UpdaterTest, RefusedPackagesLeaveTheProgramAsItWas) {
  const auto stranger = make_tool_keys(dir.path(), "stranger");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error_part;
  } cases[] = {
      {"bad signature",
       [&] {
         const std::string real = read_file(package_file);
         std::ofstream(package_file, std::ios::binary) << "something else";
         const std::string other = sign("1.0.4");
         std::ofstream(package_file, std::ios::binary) << real;
         serve(manifest("1.0.4", other));
       },
       "signature is not valid"},
      {"wrong key", [&] { serve(manifest("1.0.4", sign("1.0.4", &stranger))); }, "another key"},
      {"tampered package",
       [&] {
         serve(manifest("1.0.4", sign("1.0.4")));
         package = kNewProgram + "rm -rf ~\n";
       },
       "signature is not valid"},
      {"old package offered as new", [&] { serve(manifest("1.0.4", sign("1.0.2"))); },
       "the signature is for version 1.0.2, not for the offered version 1.0.4"},
      {"interrupted download",
       [&] {
         serve(manifest("1.0.4", sign("1.0.4")));
         package_head = std::to_string(kNewProgram.size() + 5000);
       },
       "the download was interrupted"},
      {"missing package",
       [&] {
         serve(manifest("1.0.4", sign("1.0.4")));
         package_status = 404;
       },
       "Download request failed with status: 404 Not Found"},
      {"signature that is no signature", [&] { serve(manifest("1.0.4", base64_encode("hello"))); },
       "not a minisign signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    package = kNewProgram;
    package_head.clear();
    package_status = 200;
    c.arrange();
    Status installed = check_and_install();
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().find(c.error_part), std::string::npos) << installed.error();
    expect_program_untouched();
  }
}

TEST_F(UpdaterTest, UnwritableProgramFolderNamesTheCause) {
  serve(manifest("1.0.4", sign("1.0.4")));
  // The update runs as an unprivileged user (root writes every folder), who can read the test's
  // folder and run the program but not write the program's folder.
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir / "app").c_str(), 0555);
  const std::string error = testing::as_unprivileged([&] {
    Status installed = check_and_install();
    return installed ? std::string("installed") : installed.error();
  });
  ::chmod((dir / "app").c_str(), 0755);
  EXPECT_NE(error.find("cannot install the update in " + dir.path() + "/app"), std::string::npos)
      << error;
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  EXPECT_EQ(split_refusal(error).user_text, "程序所在文件夹不可写，请通过系统的软件包管理器更新");
  expect_program_untouched();
  // Refused before any download started.
  for (const auto& r : server.requests()) EXPECT_NE(r.target, "/pkg/scrivlet");
}

TEST_F(UpdaterTest, RefusesWhatItMustNotFetchOrCannotRead) {
  const std::string signature = sign("1.0.4");
  Json plain_package = manifest("1.0.4", signature);
  plain_package["platforms"]["linux-x86_64"]["url"] = "http://example.org/pkg/scrivlet";
  struct Case {
    const char* name;
    Json manifest;
    bool loopback_http;  // the server came from the environment
    bool fails_check;
    std::string user_text;
  } cases[] = {
      {"unreadable version", manifest("2.x", signature), true, true,
       "更新清单的版本号「2.x」无法识别"},
      {"a word for a version", manifest("abc", signature), true, true,
       "更新清单的版本号「abc」无法识别"},
      {"plain http server", manifest("1.0.4", signature), false, true,
       "更新地址必须使用 https，已拒绝"},
      {"plain http package elsewhere", plain_package, true, false,
       "更新地址必须使用 https，已拒绝"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.manifest);
    UpdaterSettings s = settings();
    s.allow_loopback_http = c.loopback_http;
    auto found = check_for_update(s);
    if (c.fails_check) {
      ASSERT_FALSE(found);
      EXPECT_EQ(split_refusal(found.error()).user_text, c.user_text) << found.error();
      continue;
    }
    ASSERT_TRUE(found && *found) << (found ? "no update" : found.error());
    Status installed = download_and_install(s, **found, {});
    ASSERT_FALSE(installed);
    EXPECT_EQ(split_refusal(installed.error()).user_text, c.user_text) << installed.error();
    expect_program_untouched();
  }
  for (const char* v : {"1", "1.0.3-0.3", "999999999.0.0.0.1"})
    EXPECT_TRUE(is_readable_version(v)) << v;
  for (const char* v : {"", "1.", ".1", "1..2", "1.0.3beta", "1.2.3.4.5.6", "1234567890"}) {
    EXPECT_FALSE(is_readable_version(v)) << v;
  }
}

TEST_F(UpdaterTest, APackageOverTheCapIsRefusedWithoutFillingTheDisk) {
  const std::string partial = dir.path() + "/partial";
  struct Case {
    const char* name;
    bool chunked;  // no Content-Length: the size shows only as it arrives
    std::uint64_t cap;
    std::uint64_t most_written;
  } cases[] = {
      // Announced too large: refused before a byte is written.
      {"announced", false, 1000, 0},
      // Unannounced: refused as it goes past the cap.
      {"unannounced", true, 10000, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    package = kNewProgram;
    package_chunked = c.chunked;
    const int fd = ::open(partial.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    Status got = download_to(server.url("/pkg/scrivlet"), fd, {}, c.cap);
    ::close(fd);
    ASSERT_FALSE(got);
    EXPECT_EQ(split_refusal(got.error()).user_text, "更新包超过 0 MB 上限，已拒绝") << got.error();
    EXPECT_LE(std::filesystem::file_size(partial), c.most_written);
  }
  package_chunked = false;
  EXPECT_EQ(kMaxPackageBytes, 64ULL << 20);
}

TEST_F(UpdaterTest, APackageManagedProgramIsNeverReplaced) {
  for (const char* p : {"/usr/bin/scrivlet", "/bin/scrivlet", "/usr/lib/scrivlet/scrivlet"}) {
    EXPECT_TRUE(installed_by_package_manager(p)) << p;
  }
  for (const char* p : {"/usr/local/bin/scrivlet", "/opt/scrivlet/scrivlet", "/home/u/bin/scrivlet",
                        "/usrx/scrivlet"}) {
    EXPECT_FALSE(installed_by_package_manager(p)) << p;
  }

  serve(manifest("1.0.4", sign("1.0.4")));
  UpdaterSettings s = settings();
  s.package_managed = true;
  auto found = check_for_update(s);
  ASSERT_TRUE(found && *found) << "the newer version is still told about";
  Status installed = download_and_install(s, **found, {});
  ASSERT_FALSE(installed);
  EXPECT_EQ(split_refusal(installed.error()).user_text,
            "此程序由系统的软件包管理器安装，请通过它更新");
  s.package_managed = false;
  s.has_release_key = false;
  EXPECT_EQ(self_update_blocker(s), "此版本未配置发布密钥，不能自动安装更新");
  expect_program_untouched();
  for (const auto& r : server.requests()) EXPECT_NE(r.target, "/pkg/scrivlet");
}

}  // namespace
}  // namespace scrivlet::update
