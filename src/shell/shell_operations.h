// Operations of the window shell that the page may call through the command channel (dialogs,
// clipboard, opener, window control, ...), each under a name. Only registered names that the
// permission table grants can run; everything else is refused with the shell's failure text.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/channel/command_handler.h"
#include "core/channel/json.h"

namespace scrivlet::shell {

// Sends the one answer of a request; may be called later (after a dialog closes, say), but
// always on the main thread.
using ShellReply = std::function<void(CommandAnswer)>;
using ShellOperation = std::function<void(const Json& args, ShellReply reply)>;

class ShellOperations {
 public:
  void add(std::string name, ShellOperation operation);
  // False when no operation has this name (the caller answers "not found").
  bool run(std::string_view name, const Json& args, const ShellReply& reply) const;

 private:
  std::map<std::string, ShellOperation, std::less<>> operations_;
};

// Whether the page is granted the named shell operation.
bool is_operation_granted(std::string_view name);

// The shell's failure text for an operation that exists but is not granted to the page.
std::string operation_refused_text(std::string_view name);

}  // namespace scrivlet::shell
