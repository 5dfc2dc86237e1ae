#include "core/print/radical_equivalents.h"

#include <algorithm>
#include <iterator>

namespace scrivlet::print {
namespace {

struct Equivalence {
  char32_t first;
  char32_t last;
  char32_t ideograph;
};

// Generated at build time from the Unicode Character Database's EquivalentUnifiedIdeograph.txt,
// in code point order.
constexpr Equivalence kEquivalences[] = {
#include "core/print/radical_equivalents.inc"
};

}  // namespace

std::optional<char32_t> equivalent_ideograph(char32_t radical) {
  if (radical < kFirstRadical || radical > kLastRadical) return std::nullopt;
  const auto* it = std::lower_bound(std::begin(kEquivalences), std::end(kEquivalences), radical,
                                    [](const Equivalence& e, char32_t c) { return e.last < c; });
  if (it == std::end(kEquivalences) || radical < it->first) return std::nullopt;
  return it->ideograph;
}

}  // namespace scrivlet::print
