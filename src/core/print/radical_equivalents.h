// The unified ideograph a CJK radical stands for (⼀ U+2F00 is 一 U+4E00, ⻩ U+2EE9 is 黄 U+9EC4).
#pragma once

#include <optional>

namespace scrivlet::print {

// The first and last code points of the radical blocks (CJK Radicals Supplement and Kangxi
// Radicals).
constexpr char32_t kFirstRadical = 0x2E80;
constexpr char32_t kLastRadical = 0x2FDF;

// The equivalent unified ideograph of `radical`, or nothing when it is no radical or has none.
std::optional<char32_t> equivalent_ideograph(char32_t radical);

}  // namespace scrivlet::print
