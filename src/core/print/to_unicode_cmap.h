// Mends a PDF font's ToUnicode CMap whose glyphs were named by the lowest code point a font's
// cmap gives them. CJK fonts draw a radical and its unified ideograph with one glyph, so such a
// map names the glyph of 一 as the Kangxi radical ⼀ and the text layer reads radicals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::print {

// The CMap with every code that maps to a radical (U+2E80–U+2FDF) mapped to the radical's
// equivalent unified ideograph instead, unless the CMap already maps another code to that
// ideograph: then the font has a glyph of its own for the radical, and the radical is kept.
// Answers nothing when no entry needs mending, or when the CMap holds anything but code space
// ranges, bfchar and bfrange entries, so a map it cannot read is left as it is.
std::optional<std::string> mend_radicals(std::string_view cmap);

}  // namespace scrivlet::print
