// The host's command handler: dispatches a named request with its JSON argument object to one
// of the host commands and sends exactly one answer, a JSON value or a failure text.
#pragma once

#include <functional>
#include <string_view>

#include "core/channel/json.h"

namespace scrivlet {

struct CommandAnswer {
  bool ok;
  Json value;  // the success value, or a JSON string holding the failure text
};

// Called exactly once per request. Direct-call commands call it before handle() returns, on the
// calling thread; asynchronous commands (fetch_article, search_files) call it later from a worker
// thread, so the shell's responder must hand the answer back to its own thread.
using Responder = std::function<void(CommandAnswer)>;

// Sends an event to the page while a command runs (search_text's batches); may be called from
// any thread.
using EventSink = std::function<void(std::string_view name, Json payload)>;

// False when `name` is not a host command; the responder is then not called and the shell
// answers with its own not-found text.
bool handle_host_command(std::string_view name, const Json& args, const Responder& respond,
                         const EventSink& events = {});

// The shell's failure text for a name that is neither a host command nor a granted operation.
std::string command_not_found_text(std::string_view name);

}  // namespace scrivlet
