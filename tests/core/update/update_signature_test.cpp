// Minisign compatibility in both directions, against the real minisign tool: what "minisign -S"
// signs (prehashed and legacy) verifies here, and what sign_file makes "minisign -V" accepts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/update/minisign.h"
#include "minisign_tool.h"
#include "temp_dir.h"

namespace scrivlet::update {
namespace {

using scrivlet::testing::make_tool_keys;
using scrivlet::testing::run_tool;
using scrivlet::testing::TempDir;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SignatureTest : public ::testing::Test {
 protected:
  TempDir dir;
  testing::ToolKeys keys = make_tool_keys(dir.path(), "release");
  std::string package = dir.file("package.bin", std::string(200000, 'x') + "program bytes");

  PublicKey public_key() { return *parse_public_key(read_file(keys.public_file)); }
};

TEST_F(SignatureTest, AcceptsWhatTheToolSignsInBothFormats) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy Ed" : "prehashed ED");
    std::vector<std::string> args = {"minisign", "-S",    "-s", keys.secret_file,
                                     "-m",       package, "-t", "version:1.0.4\tfile:package.bin"};
    if (legacy) args.push_back("-l");
    ASSERT_TRUE(run_tool(args).ok);
    auto signature = parse_signature(read_file(package + ".minisig"));
    ASSERT_TRUE(signature) << signature.error();
    EXPECT_EQ(signature->prehashed, !legacy);
    auto comment = verify_file(public_key(), *signature, package);
    ASSERT_TRUE(comment) << comment.error();
    EXPECT_EQ(trusted_comment_field(*comment, "version"), "1.0.4");
  }
}

TEST_F(SignatureTest, ToolAcceptsWhatWeSignWithItsKeys) {
  auto secret = parse_secret_key(read_file(keys.secret_file), "");
  ASSERT_TRUE(secret) << secret.error();
  auto text = sign_file(*secret, package, "version:1.0.4", "signature from the release tool");
  ASSERT_TRUE(text) << text.error();
  const std::string sig = dir.file("ours.minisig", *text);
  auto verified = run_tool({"minisign", "-V", "-p", keys.public_file, "-m", package, "-x", sig});
  EXPECT_TRUE(verified.ok) << verified.output;
  EXPECT_NE(verified.output.find("version:1.0.4"), std::string::npos) << verified.output;
  // The public key we derive is the tool's own file, byte for byte.
  EXPECT_EQ(public_key_file_text(public_key_of(*secret)), read_file(keys.public_file));

  // A damaged secret key is refused instead of signing with garbage.
  std::string damaged = read_file(keys.secret_file);
  const std::size_t at = damaged.find('\n') + 90;
  damaged[at] = damaged[at] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(parse_secret_key(damaged, ""));
}

// The tool writes the key id as a number, so an id whose top byte is small loses its leading
// zeros; one in sixteen generated keys has one, so it is pinned here rather than left to chance.
TEST(PublicKeyFileText, WritesTheKeyIdWithoutLeadingZeros) {
  const struct {
    KeyId id;
    std::string comment;
  } cases[] = {
      {{0x43, 0xF3, 0x01, 0x2D, 0xBF, 0x19, 0x62, 0x0B}, "B6219BF2D01F343"},
      {{0x43, 0xF3, 0x01, 0x2D, 0xBF, 0x19, 0x62, 0xAB}, "AB6219BF2D01F343"},
      {{0x01, 0, 0, 0, 0, 0, 0, 0}, "1"},
  };
  for (const auto& c : cases) {
    PublicKey key;
    key.key_id = c.id;
    const std::string text = public_key_file_text(key);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "untrusted comment: minisign public key " + c.comment);
  }
}

TEST_F(SignatureTest, PublicKeySettingForms) {
  const std::string file = read_file(keys.public_file);
  const std::string block = base64_encode(file);
  EXPECT_EQ(block.size(), 152u);
  const std::string bare = file.substr(file.find('\n') + 1);
  for (const std::string& text : {file, block, bare}) {
    auto key = parse_public_key(text);
    ASSERT_TRUE(key) << text;
    EXPECT_EQ(key->key, public_key().key);
  }
  for (const std::string& text :
       std::vector<std::string>{"", "not a key", "RWQ=", block.substr(0, 100)}) {
    EXPECT_FALSE(parse_public_key(text)) << text;
  }
}

TEST_F(SignatureTest, RefusesEveryAlteration) {
  ASSERT_TRUE(
      run_tool({"minisign", "-S", "-s", keys.secret_file, "-m", package, "-t", "version:1.0.4"})
          .ok);
  const std::string good = read_file(package + ".minisig");
  auto signature = *parse_signature(good);
  ASSERT_TRUE(verify_file(public_key(), signature, package));

  const auto other = make_tool_keys(dir.path(), "other");
  auto wrong_key = verify_file(*parse_public_key(read_file(other.public_file)), signature, package);
  ASSERT_FALSE(wrong_key);
  EXPECT_NE(wrong_key.error().find("another key"), std::string::npos) << wrong_key.error();

  const std::string tampered = dir.file("tampered.bin", read_file(package) + "!");
  EXPECT_FALSE(verify_file(public_key(), signature, tampered));

  // The trusted comment rewritten (say, to name a newer version) breaks the global signature.
  Signature relabelled = signature;
  relabelled.trusted_comment = "version:9.9.9";
  auto forged = verify_file(public_key(), relabelled, package);
  ASSERT_FALSE(forged);
  EXPECT_NE(forged.error().find("trusted comment"), std::string::npos) << forged.error();

  // One changed bit in the signature fails it.
  Signature flipped = signature;
  flipped.signature[10] ^= 1;
  EXPECT_FALSE(verify_file(public_key(), flipped, package));

  for (const std::string& text :
       std::vector<std::string>{"", "garbage", good.substr(0, good.size() / 2)}) {
    EXPECT_FALSE(parse_signature(text)) << text;
  }
}

}  // namespace
}  // namespace scrivlet::update
