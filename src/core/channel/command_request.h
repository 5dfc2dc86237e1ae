// Decoding the JSON text of one command request from the page: {"cmd": NAME, "args": {...}}.
#pragma once

#include <string>
#include <string_view>

#include "core/channel/json.h"
#include "core/common/result.h"

namespace scrivlet {

struct CommandRequest {
  std::string name;
  Json args;  // an empty object when the request has none
};

inline constexpr std::string_view kMalformedRequestText = "malformed command request";

// Arrays and objects nested deeper than this make a request malformed. The page's requests
// nest a few levels; the limit keeps hostile input away from any recursive walk of the value.
inline constexpr int kMaxRequestDepth = 128;

// Fails with kMalformedRequestText for text that is not such an object, or nests too deeply.
// A lone UTF-16 surrogate escape ("\ud800" without its pair, which JSON.stringify writes for
// such text) decodes as U+FFFD.
Result<CommandRequest> decode_command_request(std::string_view text);

}  // namespace scrivlet
