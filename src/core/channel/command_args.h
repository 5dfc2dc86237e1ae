// Argument decoding for host commands: each argument is taken by name from the argument object
// and converted to its type; a missing or mistyped one fails with
// "invalid args `NAME` for command `COMMAND`: REASON".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/channel/json.h"
#include "core/common/result.h"

namespace scrivlet {

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const Json& args) : command_(command), args_(args) {}

  Result<std::string> required_string(std::string_view name) const;
  // A non-negative integer that must be there.
  Result<std::uint64_t> required_count(std::string_view name) const;
  // Absent or null answers nullopt; otherwise the value must be a non-negative integer.
  Result<std::optional<std::uint64_t>> optional_count(std::string_view name) const;
  // Absent or null answers the empty text; otherwise the value must be a string.
  Result<std::string> optional_string(std::string_view name) const;

 private:
  Failure invalid(std::string_view name, const std::string& reason) const;
  const Json* member(std::string_view name) const;

  std::string command_;
  const Json& args_;
};

// How a JSON value is described in a decoding reason: "integer `5`", "string \"x\"", ...
std::string describe_json_value(const Json& value);

}  // namespace scrivlet
