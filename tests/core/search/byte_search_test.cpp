/*
 * Checks the fast byte searches against slow, obvious ones over the same generated texts.
 * mixed_texts supplies the texts, while naive_find and the standard library give the expected
 * answers. Both find and find_scalar must agree with them from many starting places.
 */
#include "core/search/byte_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace scrivlet {
namespace {

// Texts of every length up to a few vector blocks, so that matches and leads fall across the
// 32-byte blocks, their 16-byte halves and the short tail.
std::vector<std::string> mixed_texts() {
  const std::string pieces[] = {"a", "B", "ab", "AB", "é", "中", "，", "\n", "xyzw", "Ａ"};
  std::vector<std::string> out;
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::uint32_t seed = 777;
  auto next = [&] {
    seed = seed * 1103515245U + 12345U;
    // The low bits of such a generator repeat after short periods, so higher ones are used.
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Zero to 39 pieces, so empty texts occur and the longest possible is 39 * 4 = 156 bytes.
    const std::uint32_t count = next() % 40;
    for (std::uint32_t k = 0; k < count; ++k) text += pieces[next() % std::size(pieces)];
    out.push_back(std::move(text));
  }
  return out;
}

// The obvious answer: every place compared byte by byte.
std::size_t naive_find(std::string_view hay, std::string_view needle, bool any_case,
                       std::size_t from) {
  auto same = [&](char h, char n) {
    const auto a = static_cast<unsigned char>(h), b = static_cast<unsigned char>(n);
    if (a == b) return true;
    // Without the letter test, setting bit 0x20 would also make '@' (0x40) equal to '`' (0x60).
    // Bytes from 0x80 up are never letters here, so they must match exactly.
    const bool letter = (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
    return any_case && letter && (a | 0x20) == (b | 0x20);
  };
  // Written as a sum because hay.size() - needle.size() would wrap around when the text is the
  // shorter one.
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<std::ptrdiff_t>(i),
                   same)) {
      return i;
    }
  }
  return kNotFound;
}

TEST(LiteralFinder, FindsWhatComparingEveryPlaceFinds) {
  const std::vector<std::string> texts = mixed_texts();
  for (const char* needle : {"a", "ab", "Ab", "bA", "a中", "\nx", "yzwa", "é，", "abAB"}) {
    for (bool any_case : {false, true}) {
      const LiteralFinder finder(needle, any_case);
      for (const std::string& text : texts) {
        // Steps by one up to 8, then by growing strides (8, 10, 12), which keeps the run short.
        for (std::size_t from = 0; from <= text.size(); from += 1 + from / 8) {
          const std::size_t expected = naive_find(text, needle, any_case, from);
          ASSERT_EQ(finder.find(text, from), expected)
              << needle << " in " << text << " from " << from;
          ASSERT_EQ(finder.find_scalar(text, from), expected) << needle << " in " << text;
        }
      }
    }
  }
}

TEST(ByteSearch, CountsLineFeedsAndFindsLeadBytes) {
  LeadBytes leads;
  leads.add(0xEF);  // the full-width forms' first byte ("，", "Ａ")
  for (const std::string& text : mixed_texts()) {
    // Includes the end of the text, where no bytes are left to search.
    for (std::size_t from = 0; from <= text.size(); ++from) {
      ASSERT_EQ(count_line_feeds(text.data() + from, text.size() - from),
                static_cast<std::size_t>(std::count(
                    text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), '\n')));
      const std::size_t lead = text.find('\xEF', from);
      ASSERT_EQ(next_lead(text, from, leads), lead == std::string::npos ? kNotFound : lead);
    }
  }
}

}  // namespace
}  // namespace scrivlet
