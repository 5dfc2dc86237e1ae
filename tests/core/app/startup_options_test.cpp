/*
 * Pins down how the command line is read and how the saved window state survives damage. Each
 * startup test passes a literal argument list, program name first, to parse_startup_options and
 * checks the fields it is about. The last test sends a WindowState through its text form and back,
 * then feeds the parser broken texts.
 */
#include "core/app/startup_options.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

#include "core/app/app_config.h"
#include "core/app/window_state.h"
#include "core/update/version_order.h"

namespace scrivlet {
namespace {

// Case, a single dash, an attached value and a trailing blank each make a different word, while
// the position among other arguments does not matter.
TEST(StartupOptions, SelftestOnlyForTheExactWord) {
  struct Case {
    std::vector<const char*> args;
    bool selftest;
  } cases[] = {
      {{"scrivlet"}, false},
      {{"scrivlet", "--selftest"}, true},
      {{"scrivlet", "notes.md", "--selftest", "-x"}, true},
      {{"scrivlet", "--SELFTEST"}, false},
      {{"scrivlet", "-selftest"}, false},
      {{"scrivlet", "--selftest=1"}, false},
      {{"scrivlet", "--selftest "}, false},
      {{"--selftest"}, false},  // the program's own name is not an argument
  };
  for (const auto& c : cases) {
    // The message names the first real argument, or the program name when the list has only one
    // entry.
    EXPECT_EQ(parse_startup_options(c.args).selftest, c.selftest)
        << (c.args.size() > 1 ? c.args[1] : c.args[0]);
  }
}

TEST(StartupOptions, PrintToPdfTakesThePathAfterTheSign) {
  // The blank belongs to the path, because the shell has already split the arguments.
  const char* with[] = {"scrivlet", "--automation", "--print-to-pdf=/tmp/a b.pdf"};
  EXPECT_EQ(parse_startup_options(with).print_to_pdf, "/tmp/a b.pdf");
  // Only the form with "=" carries a value; with the path as a separate argument the field stays
  // empty.
  const char* without[] = {"scrivlet", "--print-to-pdf", "/tmp/x.pdf"};
  EXPECT_EQ(parse_startup_options(without).print_to_pdf, "");
}

TEST(StartupOptions, FilesAreTheArgumentsThatAreNoOptions) {
  // The list mixes what must be kept with what must be dropped: the known option, the unknown "-x"
  // and the empty argument are no files. "sub/../c.md" is resolved to c.md in the current folder,
  // and the file URI becomes a path with %20 decoded to a blank.
  const char* args[] = {"scrivlet", "a.md", "--selftest",  "/notes/b.md",
                        "-x",       "",     "sub/../c.md", "file:///notes/d%20e.md"};
  const auto options = parse_startup_options(args);
  gchar* cwd = g_get_current_dir();
  // The expected paths are built from the current folder, so the test passes wherever it is
  // started.
  const std::string here = cwd;
  g_free(cwd);
  EXPECT_EQ(options.files, (std::vector<std::string>{here + "/a.md", "/notes/b.md", here + "/c.md",
                                                     "/notes/d e.md"}));
  EXPECT_TRUE(options.selftest);
}

TEST(StartupOptions, NewNoteIsAFlagNotAFile) {
  const char* alone[] = {"scrivlet", "--new-note"};
  const char* with_file[] = {"scrivlet", "--new-note", "/notes/a.md"};
  const char* plain[] = {"scrivlet", "/notes/a.md"};
  // Near misses must not turn the flag on: one has a value attached, the other lacks a dash.
  const char* near[] = {"scrivlet", "--new-note=1", "--newnote"};
  EXPECT_TRUE(parse_startup_options(alone).new_note);
  EXPECT_TRUE(parse_startup_options(alone).files.empty());
  EXPECT_TRUE(parse_startup_options(with_file).new_note);
  EXPECT_EQ(parse_startup_options(with_file).files, std::vector<std::string>{"/notes/a.md"});
  EXPECT_FALSE(parse_startup_options(plain).new_note);
  EXPECT_FALSE(parse_startup_options(near).new_note);
}

TEST(StartupOptions, HelpAndVersionEndBeforeTheWindow) {
  // The option must be found even after a file name.
  const char* help[] = {"scrivlet", "a.md", "--help"};
  const char* short_help[] = {"scrivlet", "-h"};
  const char* version[] = {"scrivlet", "--version"};
  EXPECT_TRUE(parse_startup_options(help).help);
  EXPECT_TRUE(parse_startup_options(short_help).help);
  EXPECT_TRUE(parse_startup_options(version).version);
  EXPECT_FALSE(parse_startup_options(version).help);
  // The version is spelt one way wherever a user reads it: the five-number form.
  EXPECT_EQ(update::five_number_form(app_config::kVersion), app_config::kDisplayVersion);
  EXPECT_EQ(version_text(),
            "Scrivlet (松窗手账) " + std::string(app_config::kDisplayVersion) + "\n");
  // Only the presence of these words is checked, so the help text around them can be reworded
  // freely.
  for (const char* needed : {"FILE", "--new-note", "--selftest", "SCRIVLET_UPDATE_SERVER",
                             "SCRIVLET_UPDATE_PUBLIC_KEY"}) {
    EXPECT_NE(usage_text().find(needed), std::string::npos) << needed;
  }
}

TEST(WindowState, RoundTripsAndRejectsDamagedFiles) {
  WindowState s{40, 50, 900, 640, true, true, false, false};
  auto back = parse_window_state(serialize_window_state(s));
  // ASSERT stops the test here, since the lines below dereference the result.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->x, 40);
  EXPECT_EQ(back->y, 50);
  EXPECT_EQ(back->width, 900);
  EXPECT_EQ(back->height, 640);
  EXPECT_TRUE(back->maximized);
  EXPECT_FALSE(back->decorated);
  // The samples go from unreadable to merely wrong: empty text, a cut-off object, an array as the
  // root, a number for "main", missing fields, and finally a complete geometry whose width of 0 is
  // not allowed.
  for (const char* damaged : {"", "{", "[]", "{\"main\": 3}", "{\"main\": {\"x\": 1}}",
                              "{\"main\": {\"x\":0,\"y\":0,\"width\":0,\"height\":10}}"}) {
    EXPECT_FALSE(parse_window_state(damaged)) << damaged;
  }
}

}  // namespace
}  // namespace scrivlet
