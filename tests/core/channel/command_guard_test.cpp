/*
 * Checks that answer_guarded turns whatever a command body does into a CommandAnswer: a returned
 * value or failure keeps its own content, while an exception is caught and becomes a failed answer
 * with a text value.
 */
#include "core/channel/command_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace scrivlet {
namespace {

TEST(CommandGuard, ResultsAndThrownErrorsBecomeOneAnswer) {
  CommandAnswer ok = answer_guarded([] { return Result<Json>(Json{{"a", 1}}); });
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.value, (Json{{"a", 1}}));

  CommandAnswer failed = answer_guarded([] { return Result<Json>(fail("读取失败: x")); });
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.value, Json("读取失败: x"));

  CommandAnswer thrown = answer_guarded([]() -> Result<Json> { throw std::runtime_error("boom"); });
  EXPECT_FALSE(thrown.ok);
  EXPECT_EQ(thrown.value, Json("internal error: boom"));

  // A JSON type error, the kind a command's decoding could raise.
  CommandAnswer json_error =
      answer_guarded([]() -> Result<Json> { return Json(Json::array().at(3)); });
  EXPECT_FALSE(json_error.ok);
  EXPECT_TRUE(json_error.value.get<std::string>().starts_with("internal error: "));

  // An int has no what() to quote, so the text stops before the colon and detail that "boom" gets
  // above.
  CommandAnswer anything = answer_guarded([]() -> Result<Json> { throw 42; });
  EXPECT_FALSE(anything.ok);
  EXPECT_EQ(anything.value, Json("internal error"));
}

}  // namespace
}  // namespace scrivlet
