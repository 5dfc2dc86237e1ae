// The one answer of a request that is answered later (after a dialog closes, a launch ends, ...).
// If the request is dropped without an answer (its dialog was destroyed with the window, say),
// the fallback answer is sent, so that every request is answered exactly once.
#pragma once

#include <utility>

#include "core/channel/command_handler.h"
#include "shell/shell_operations.h"

namespace scrivlet::shell {

class OnceReply {
 public:
  OnceReply(ShellReply reply, CommandAnswer fallback)
      : reply_(std::move(reply)), fallback_(std::move(fallback)) {}
  OnceReply(const OnceReply&) = delete;
  OnceReply& operator=(const OnceReply&) = delete;
  OnceReply(OnceReply&& other) noexcept
      : reply_(std::exchange(other.reply_, nullptr)), fallback_(std::move(other.fallback_)) {}
  OnceReply& operator=(OnceReply&&) = delete;
  ~OnceReply() { send(std::move(fallback_)); }

  void send(CommandAnswer answer) {
    if (auto reply = std::exchange(reply_, nullptr)) reply(std::move(answer));
  }
  void succeed(Json value) { send({true, std::move(value)}); }
  void fail(const std::string& text) { send({false, Json(text)}); }

 private:
  ShellReply reply_;
  CommandAnswer fallback_;
};

}  // namespace scrivlet::shell
