/*
 * Pins down, by tables of address strings, which addresses count as the application's own page.
 * One index document underlies the navigation, command and file ticket checks, and a fragment is
 * the only addition to its address that they accept. Each case hands plain strings to a free
 * function, so the tests share no state and need no order.
 */
#include "core/protocol/page_address.h"

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

TEST(PageAddress, OnlyTheIndexDocumentMayBeNavigatedTo) {
  struct Case {
    const char* uri;
    bool allowed;
  } cases[] = {
      {"scrivlet://localhost/index.html", true},
      {"scrivlet://localhost/index.html#top", true},
      {"about:srcdoc", true},
      {"scrivlet://localhost/other.html", false},
      {"scrivlet://localhost/", false},
      {"scrivlet://localhost/index.html?x=1", false},
      {"scrivlet://localhost/index.htmlx", false},
      {"scrivlet://evil/index.html", false},
      {"about:blank", false},
      {"https://example.org/", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(page_navigation_allowed(c.uri), c.allowed) << c.uri;
}

TEST(PageAddress, CommandsComeOnlyFromTheIndexDocument) {
  EXPECT_TRUE(is_index_document_address("scrivlet://localhost/index.html"));
  EXPECT_TRUE(is_index_document_address("scrivlet://localhost/index.html#x"));
  // The index document's address followed by anything but a fragment is another document.
  for (const char* other :
       {"scrivlet://localhost/export.html", "https://localhost/index.html", "about:blank",
        "scrivlet:", "Xscrivlet://localhost/index.html", "scrivlet://localhost/index.html?x",
        "scrivlet://localhost/index.html.x", "scrivlet://localhost/index.htmlx",
        "scrivlet://localhost/index.html/x", "scrivlet://localhost/index.html/",
        "scrivlet://localhost/"}) {
    EXPECT_FALSE(is_index_document_address(other)) << other;
  }
  // This check is wider than the one above: a stylesheet passes here although it is not the index
  // document. The scheme must still match whole and carry its colon, so "scrivletx:" and a bare
  // "scrivlet" fail.
  EXPECT_TRUE(is_page_protocol_address("scrivlet://localhost/a.css"));
  EXPECT_FALSE(is_page_protocol_address("scrivletx://localhost/"));
  EXPECT_FALSE(is_page_protocol_address("scrivlet"));
}

TEST(PageAddress, FileTicketsGoOnlyToTheOwnPage) {
  struct Case {
    const char* shown;
    const char* origin;  // null: the request names none
    bool allowed;
  } cases[] = {
      {"scrivlet://localhost/index.html", nullptr, true},
      {"scrivlet://localhost/index.html#x", "scrivlet://localhost", true},
      {"scrivlet://localhost/index.html", "null", false},  // a sandboxed frame
      {"scrivlet://localhost/index.html", "https://example.org", false},
      {"scrivlet://localhost/index.html", "scrivlet://localhost.evil", false},
      {"scrivlet://localhost/export.html", nullptr, false},
      {"about:blank", nullptr, false},
  };
  for (const auto& c : cases) {
    // A missing origin becomes nullopt, which is not the same as the text "null": with the index
    // page shown, the first is accepted and the second refused.
    const auto origin =
        c.origin != nullptr ? std::optional<std::string_view>(c.origin) : std::nullopt;
    // Both halves must hold. The export page fails even without an origin, and the index page
    // fails with a foreign one.
    EXPECT_EQ(is_own_page_request(c.shown, origin), c.allowed)
        << c.shown << " " << (c.origin != nullptr ? c.origin : "(none)");
  }
}

}  // namespace
}  // namespace scrivlet
