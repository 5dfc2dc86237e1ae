// How the updater fails: a short sentence in the interface's language for the user, and the
// detail (addresses, key ids, system messages) for the log. Both travel in one failure text, the
// user's sentence on the first line; the shell shows that line and logs the whole.
#pragma once

#include <string>
#include <string_view>

#include "core/common/result.h"

namespace scrivlet::update {

inline Failure refusal(std::string_view user_text, std::string_view detail) {
  return fail(std::string(user_text) + "\n" + std::string(detail));
}

struct RefusalParts {
  std::string user_text;
  std::string detail;  // empty when the failure carried none
};

inline RefusalParts split_refusal(const std::string& message) {
  const std::size_t newline = message.find('\n');
  if (newline == std::string::npos) return {message, {}};
  return {message.substr(0, newline), message.substr(newline + 1)};
}

}  // namespace scrivlet::update
