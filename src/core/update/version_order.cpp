/*
 * Orders version strings by turning each into a list of numbers. compare_versions splits both
 * sides with parts_of, which first lets five_number_form unify the separators, and the first
 * differing part decides. is_readable_version is a separate, stricter check that the comparison
 * doesn't call, so text it refuses still gets an order.
 */
#include "core/update/version_order.h"

#include <vector>

namespace scrivlet::update {
namespace {

// Each part's leading digits as a number; very long runs saturate instead of overflowing.
std::vector<unsigned long long> parts_of(std::string_view version) {
  std::vector<unsigned long long> parts;
  std::string text = five_number_form(version);
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = std::string_view(text).substr(
        start, dot == std::string::npos ? std::string::npos : dot - start);
    unsigned long long n = 0;
    for (char c : part) {
      if (c < '0' || c > '9') break;
      const auto digit = static_cast<unsigned long long>(c - '0');
      // The limit is tested before multiplying, so n * 10 + digit can't wrap; once n is at the
      // maximum, further digits leave it there.
      n = n > (~0ULL - digit) / 10 ? ~0ULL : n * 10 + digit;
    }
    parts.push_back(n);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

std::string five_number_form(std::string_view version) {
  std::string text(version);
  for (char& c : text) {
    if (c == '-') c = '.';
  }
  return text;
}

bool is_readable_version(std::string_view version) {
  const std::string text = five_number_form(version);
  std::size_t parts = 0;
  std::size_t digits = 0;
  for (char c : text) {
    if (c == '.') {
      // Refuses an empty part, as in ".1" or "1..2"; the check after the loop does the same for
      // "1." and empty text.
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 9) return false;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // parts counts separators, one fewer than the parts: "1.0.3-0.3" has four and just fits.
  return parts + 1 <= 5;
}

int compare_versions(std::string_view a, std::string_view b) {
  const auto pa = parts_of(a);
  const auto pb = parts_of(b);
  const std::size_t n = pa.size() > pb.size() ? pa.size() : pb.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Padding with 0 makes "1.0" equal to "1.0.0".
    const unsigned long long x = i < pa.size() ? pa[i] : 0;
    const unsigned long long y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

}  // namespace scrivlet::update
