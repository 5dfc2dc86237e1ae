// The stored form of a version's content: one zstd frame that records its decompressed size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet {

std::string compress_content(std::string_view text);

// The content of a frame made by compress_content, refused when it is damaged or would
// decompress to more than `max_bytes`.
Result<std::string> decompress_content(std::string_view frame, std::uint64_t max_bytes);

}  // namespace scrivlet
