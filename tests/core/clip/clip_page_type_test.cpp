/*
 * Checks which combinations of declared type and body check_web_page accepts, and the exact
 * message for each refusal.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/clip/page_type.h"

namespace scrivlet {
namespace {

TEST(PageType, OnlyWebPagesAreTaken) {
  struct Case {
    // No value means that no type was given; an empty string is a type given but blank. Rows with
    // neither a usable type nor markup expect the same message.
    std::optional<std::string> type;
    std::string body;
    std::string error;  // empty: taken
  } cases[] = {
      {"text/html; charset=utf-8", "<p>x</p>", ""},
      {" Text/HTML ", "anything", ""},
      {"application/xhtml+xml", "<html/>", ""},
      {"image/png", "\x89PNG", "不是网页：image/png"},
      {"Application/JSON; charset=utf-8", "{}", "不是网页：application/json"},
      {"text/plain", "<p>looks like markup</p>", "不是网页：text/plain"},
      {"text/html", "", "不是网页：内容为空"},
      {std::nullopt, "  \n<!doctype html>", ""},
      {std::nullopt, "\xEF\xBB\xBF<html>", ""},
      {std::nullopt, std::string("\xFF\xFE<\0h\0", 6), ""},
      {"", "plain words", "不是网页：未标明类型"},
      {std::nullopt, "{\"a\":1}", "不是网页：未标明类型"},
  };
  for (const auto& c : cases) {
    Status taken = check_web_page(c.type, c.body);
    // Success is mapped to an empty string, so one comparison covers both outcomes and error() is
    // read only after a refusal.
    EXPECT_EQ(taken ? std::string() : taken.error(), c.error) << c.type.value_or("(none)");
  }
}

}  // namespace
}  // namespace scrivlet
