/*
 * Both reads load the file through read_whole, which adds the error prefix, and can end in
 * ticket_answer, which hands the bytes to the ticket store and answers only an address and a size.
 * read_text_url also finishes an interrupted save first and may put a small text straight into its
 * answer.
 */
#include "core/files/ticket_reads.h"

#include <string_view>
#include <utility>

#include "core/files/save_recovery.h"
#include "core/files/text_encoding.h"

namespace scrivlet {
namespace {

constexpr std::string_view kReadFailed = "读取失败: ";

Result<std::string> read_whole(const std::string& path, std::uint64_t max_bytes) {
  // A C path ends at its first NUL, so the system would open a different, shorter path.
  if (path.find('\0') != std::string::npos) {
    return fail(std::string(kReadFailed) + "path contains a NUL byte");
  }
  auto bytes = read_regular_file(path, max_bytes);
  if (!bytes) return fail(std::string(kReadFailed) + bytes.error());
  return bytes;
}

Json ticket_answer(std::string bytes, FileTicketStore& tickets) {
  // Taken before the move below, after which `bytes` no longer holds the content.
  const auto size = static_cast<std::uint64_t>(bytes.size());
  Json answer = Json::object();
  answer["url"] = ticket_url(tickets.issue(std::move(bytes)));
  answer["size"] = size;
  return answer;
}

}  // namespace

Result<Json> read_text_url(const std::string& path, FileTicketStore& tickets,
                           std::uint64_t max_bytes, std::uint64_t inline_bytes) {
  if (path.find('\0') == std::string::npos) {
    // As read_text: a save of this note cut short in place is finished first.
    (void)recover_interrupted_save(path);
  }
  auto bytes = read_whole(path, max_bytes);
  if (!bytes) return fail(bytes.error());
  // With the default limit, 1,048,576 bytes still go inline and 1,048,577 get a ticket.
  if (bytes->size() > inline_bytes) return ticket_answer(std::move(bytes).value(), tickets);
  if (!is_valid_utf8(*bytes)) {
    return fail(std::string(kReadFailed) + "stream did not contain valid UTF-8");
  }
  Json answer = Json::object();
  answer["text"] = std::move(bytes).value();
  return answer;
}

Result<Json> read_file_url(const std::string& path, FileTicketStore& tickets,
                           std::uint64_t max_bytes) {
  auto bytes = read_whole(path, max_bytes);
  if (!bytes) return fail(bytes.error());
  return ticket_answer(std::move(bytes).value(), tickets);
}

}  // namespace scrivlet
