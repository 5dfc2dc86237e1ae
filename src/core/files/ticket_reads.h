// Reads that hand a large file's bytes to the page through a one-time address of its own
// protocol instead of inside the command's JSON answer: notes above a size, and books.
#pragma once

#include <cstdint>
#include <string>

#include "core/channel/json.h"
#include "core/common/result.h"
#include "core/files/bounded_read.h"
#include "core/protocol/file_tickets.h"

namespace scrivlet {

// Notes up to this size come back inside the answer; escaping them costs less than a fetch.
inline constexpr std::uint64_t kInlineTextBytes = 1024 * 1024;

// `read_text_url`: the note read as `read_text` reads it (an interrupted save finished first, a
// regular file of at most `max_bytes` counted as read). Answers {"text"} for a note of at most
// `inline_bytes`, checked as UTF-8 like `read_text`; otherwise {"url", "size"}, whose bytes the
// page decodes as strict UTF-8 itself, keeping a byte-order mark, so the text is the same.
Result<Json> read_text_url(const std::string& path, FileTicketStore& tickets,
                           std::uint64_t max_bytes = kMaxTextFileBytes,
                           std::uint64_t inline_bytes = kInlineTextBytes);

// `read_file_url`: any regular file of at most `max_bytes`, as `read_file_base64` reads it;
// answers {"url", "size"}.
Result<Json> read_file_url(const std::string& path, FileTicketStore& tickets,
                           std::uint64_t max_bytes = kMaxTextFileBytes);

}  // namespace scrivlet
