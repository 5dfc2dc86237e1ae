// The boundary every host command runs inside: its result becomes the request's one answer, and
// nothing it throws escapes to the caller (the shell's main loop or a worker thread).
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "core/channel/command_handler.h"
#include "core/common/result.h"

namespace scrivlet {

template <typename Run>
CommandAnswer answer_guarded(Run&& run) {
  try {
    Result<Json> result = std::forward<Run>(run)();
    if (result) return {true, std::move(result).value()};
    return {false, Json(result.error())};
  } catch (const std::exception& e) {
    return {false, Json(std::string("internal error: ") + e.what())};
  } catch (...) {
    return {false, Json("internal error")};
  }
}

}  // namespace scrivlet
