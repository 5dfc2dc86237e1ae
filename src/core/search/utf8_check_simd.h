// Whether bytes are UTF-8, thirty-two at a time with AVX2 or sixteen with SSSE3 where the
// processor has them. The test is the lookup-table method of Keiser and Lemire ("Validating
// UTF-8 In Less Than One Instruction Per Byte", 2021): each byte pair is classified by three table
// lookups on its nibbles, and the third and fourth bytes of a sequence are checked from the leads
// two and three bytes back.
#pragma once

#include <optional>
#include <string_view>

namespace scrivlet {

// The answer, or nullopt when the processor lacks the instructions (the caller checks itself).
std::optional<bool> utf8_valid_simd(std::string_view bytes);

}  // namespace scrivlet
