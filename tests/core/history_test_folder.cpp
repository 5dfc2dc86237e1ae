// The note history of a test run lives in a temporary folder: tests that save, rename or trash
// notes through the command handler never write into the user's own data folder.
#include <gtest/gtest.h>

#include <memory>

#include "core/history/history_commands.h"
#include "temp_dir.h"

namespace scrivlet::testing {
namespace {

class HistoryFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<TempDir>();
    use_history_store(std::make_shared<HistoryStore>(folder_->path() + "/history"));
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<TempDir> folder_;
};

[[maybe_unused]] ::testing::Environment* const kHistoryFolder =
    ::testing::AddGlobalTestEnvironment(new HistoryFolder);

}  // namespace
}  // namespace scrivlet::testing
