/*
 * Runs a table of paths and extension lists through with_filter_extension, which appends the first
 * listed extension only to a bare file name.
 */
#include "core/files/save_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scrivlet {
namespace {

TEST(SaveName, BareNamesTakeTheFiltersFirstExtension) {
  const std::vector<std::string> html{"html", "htm"};
  struct Case {
    const char* path;
    std::vector<std::string> extensions;
    const char* want;
  } cases[] = {
      {"/home/u/周记", html, "/home/u/周记.html"},
      {"/home/u/周记.htm", html, "/home/u/周记.htm"},
      {"/home/u/report.final", html, "/home/u/report.final"},
      {"/home/u/.notes", html, "/home/u/.notes.html"},
      {"/home/u/v1.2/plan", html, "/home/u/v1.2/plan.html"},
      {"plan", {"md", "markdown"}, "plan.md"},
      {"/home/u/plan", {"*"}, "/home/u/plan"},
      {"/home/u/plan", {}, "/home/u/plan"},
      {"/home/u/plan", {""}, "/home/u/plan"},
      {"/home/u/", html, "/home/u/"},
  };
  // A leading dot (.notes) or a dot in a folder name (v1.2/plan) does not count as an extension,
  // while report.final keeps its own; "*", "" and an empty list add nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(with_filter_extension(c.path, c.extensions), c.want) << c.path;
  }
}

}  // namespace
}  // namespace scrivlet
