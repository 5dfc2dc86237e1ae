/*
 * Converts a note's history to and from the compact JSON text of its index. Writing turns each
 * version into an object and puts them in an array beside the path; reading checks the outer shape
 * first and then each entry by itself, so one bad entry costs only that version. The reason words
 * written by one side are those the other accepts, so both mappings must change together.
 */
#include "core/history/note_history.h"

#include "core/channel/json.h"
#include "core/history/content_hash.h"

namespace scrivlet {
namespace {

constexpr std::size_t kBlobHexDigits = 64;

std::optional<HistoryVersion> parse_version(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto id = entry.find("id");
  const auto time = entry.find("time");
  const auto bytes = entry.find("bytes");
  const auto reason = entry.find("reason");
  const auto blob = entry.find("blob");
  if (id == entry.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
    return std::nullopt;
  if (time == entry.end() || !time->is_number_integer()) return std::nullopt;
  // A negative or fractional size is refused, while the time above may be negative.
  if (bytes == entry.end() || !bytes->is_number_unsigned()) return std::nullopt;
  if (reason == entry.end() || !reason->is_string()) return std::nullopt;
  if (blob == entry.end() || !blob->is_string()) return std::nullopt;
  auto why = parse_reason(reason->get_ref<const std::string&>());
  const auto& hash = blob->get_ref<const std::string&>();
  if (!why || !is_hex_name(hash, kBlobHexDigits)) return std::nullopt;
  HistoryVersion version{id->get<std::string>(), time->get<std::int64_t>(),
                         bytes->get<std::uint64_t>(), *why, hash};
  // An entry whose "since" is absent or not an integer is still good: it then counts as starting
  // at its own time.
  const auto since = entry.find("since");
  version.since_ms = since != entry.end() && since->is_number_integer() ? since->get<std::int64_t>()
                                                                        : version.time_ms;
  return version;
}

}  // namespace

std::string_view reason_name(VersionReason reason) {
  switch (reason) {
    case VersionReason::kSave:
      return "save";
    case VersionReason::kExternal:
      return "external";
    case VersionReason::kDeleted:
      return "deleted";
  }
  return "save";
}

std::optional<VersionReason> parse_reason(std::string_view name) {
  if (name == "save") return VersionReason::kSave;
  if (name == "external") return VersionReason::kExternal;
  if (name == "deleted") return VersionReason::kDeleted;
  return std::nullopt;
}

std::string serialize_history(const NoteHistory& history) {
  // Must start as an array: a default Json is null, and parse_history refuses an index whose
  // versions are not an array, so a note without versions could not be read back.
  Json versions = Json::array();
  for (const HistoryVersion& v : history.versions) {
    Json entry{{"id", v.id},
               {"time", v.time_ms},
               {"bytes", v.bytes},
               {"reason", reason_name(v.reason)},
               {"blob", v.blob}};
    // parse_version fills the gap from the time: time 5000 with since 2000 writes both, while time
    // 5000 with since 5000 writes the time alone.
    if (v.since_ms != v.time_ms) entry["since"] = v.since_ms;
    versions.push_back(std::move(entry));
  }
  // Paths that are not valid UTF-8 are written with U+FFFD rather than failing.
  return Json{{"path", history.path}, {"versions", std::move(versions)}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
}

Result<ParsedHistory> parse_history(std::string_view text) {
  // The false turns exceptions off, so broken JSON comes back as a discarded value.
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("not a history index");
  const auto path = doc.find("path");
  const auto versions = doc.find("versions");
  if (path == doc.end() || !path->is_string() || versions == doc.end() || !versions->is_array())
    return fail("not a history index");
  ParsedHistory parsed;
  parsed.history.path = path->get<std::string>();
  for (const Json& entry : *versions) {
    if (auto v = parse_version(entry)) {
      parsed.history.versions.push_back(std::move(*v));
    } else {
      ++parsed.skipped;
    }
  }
  return parsed;
}

}  // namespace scrivlet
