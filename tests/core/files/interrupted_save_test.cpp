// An in-place save cut short leaves a recovery record (the new text's size and digest) and a
// copy of the old text. The next read settles it: the note keeps the new text only when it holds
// exactly that text, and otherwise gets the old one back; either way nothing is left behind.
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/channel/json.h"
#include "core/files/file_commands.h"
#include "recovery_folder.h"
#include "temp_dir.h"

namespace scrivlet {
namespace {

using testing::TempDir;

std::string hex_blake2b(const std::string& bytes, size_t size) {
  std::array<unsigned char, crypto_generichash_BYTES_MAX> out{};
  crypto_generichash(out.data(), size, reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size(), nullptr, 0);
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), out.data(), size);
  hex.pop_back();
  return hex;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What an in-place save of `new_text` over `note` leaves in `folder` before its first byte
// changes: the old text's copy and the record, both named by the note's resolved path.
void plant_record(const std::string& folder, const std::string& note, const std::string& old_text,
                  const std::string& new_text) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(note.c_str(), nullptr), &std::free);
  ASSERT_TRUE(real);
  const std::string key = folder + "/" + hex_blake2b(real.get(), 16);
  Json record = Json::object();
  record["path"] = std::string(real.get());
  record["size"] = new_text.size();
  record["digest"] = hex_blake2b(new_text, 32);
  write_file(key + ".old", old_text);
  write_file(key + ".json", record.dump());
}

TEST(InterruptedSave, TheNextReadKeepsOnlyAWholeNewTextAndRestoresTheOldOtherwise) {
  ASSERT_GE(sodium_init(), 0);
  const std::string old_text = "旧的正文\n第二行\n";
  const std::string new_text = "新的正文，比旧的长一些\n第二行\n第三行\n";
  std::string same_size_other_bytes = new_text;
  same_size_other_bytes.replace(0, 3, "xyz");  // the size matches, the digest does not
  struct Case {
    const char* name;
    std::string on_disk;  // what the note holds when the save was cut
    std::string expected;
  } cases[] = {
      {"the whole new text", new_text, new_text},
      {"the new text's size, other bytes", same_size_other_bytes, old_text},
      {"the new text cut short", new_text.substr(0, 10), old_text},
      {"the old text, not yet touched", old_text, old_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecoveryFolder recovery;
    TempDir dir;
    const std::string note = dir.file("note.md", c.on_disk);
    plant_record(recovery.path(), note, old_text, new_text);
    ASSERT_EQ(recovery.entries().size(), 2u);
    auto read = read_text(note);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, c.expected);
    EXPECT_EQ(testing::slurp(note), c.expected);
    EXPECT_TRUE(recovery.entries().empty());
  }
}

}  // namespace
}  // namespace scrivlet
