// Argument decoding for shell operations, with the same failure text as the host commands:
// "invalid args `NAME` for command `OPERATION`: REASON". Absent and null members are the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel/json.h"
#include "core/common/result.h"

namespace scrivlet::shell {

// One named filter of a file dialog: "Markdown" with extensions "md", "markdown", ...
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

class ServiceArgs {
 public:
  ServiceArgs(std::string_view operation, const Json& args) : operation_(operation), args_(args) {}

  Result<std::string> string(std::string_view name) const;
  Result<std::optional<std::string>> optional_string(std::string_view name) const;
  Result<bool> boolean(std::string_view name) const;
  Result<bool> optional_boolean(std::string_view name, bool fallback) const;
  Result<std::vector<FileFilter>> filters(std::string_view name) const;

  Failure invalid(std::string_view name, const std::string& reason) const;

 private:
  const Json* member(std::string_view name) const;

  std::string operation_;
  const Json& args_;
};

// The first decoding failure among `results`, in argument order; none when all decoded.
template <typename... Results>
std::optional<std::string> first_failure(const Results&... results) {
  std::optional<std::string> first;
  ((first || results.ok() ? void() : void(first = results.error())), ...);
  return first;
}

}  // namespace scrivlet::shell
