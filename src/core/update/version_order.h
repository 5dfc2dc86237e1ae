// Version order shared with the page: a version is read as dot-separated numbers ("1.0.3.0.3"),
// the semantic form ("1.0.3-0.3") by first turning every "-" into ".". Both the shell's "is it
// newer" decision and the page's display use this one rule, so the two can never disagree about
// which build is the newer one.
#pragma once

#include <string>
#include <string_view>

namespace scrivlet::update {

// "1.0.3-0.3" -> "1.0.3.0.3".
std::string five_number_form(std::string_view version);

// Whether the five-number rule reads `version` as it is written: one to five parts of 1 to 9
// digits each, separated by "." (or "-", as in the semantic form). "2.x" and "abc" are not
// versions, though the comparison below would read them as numbers.
bool is_readable_version(std::string_view version);

// 1 when `a` is newer, -1 when `b` is, 0 when they are the same version. Each part counts as its
// leading whole number (0 when it has none); a missing part counts as 0.
int compare_versions(std::string_view a, std::string_view b);

}  // namespace scrivlet::update
