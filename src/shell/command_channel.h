// The page-to-host command channel: a script message handler with replies, and the injected
// command object. Host commands go to the core handler; other names to the shell's operations.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "core/channel/command_handler.h"
#include "core/channel/command_request.h"
#include "shell/gobject_ptr.h"
#include "shell/request_queue.h"
#include "shell/shell_operations.h"

namespace scrivlet::shell {

class CommandChannel {
 public:
  // `view` is the web view whose page may send requests; its current address is checked on
  // every request so that only the page served from the asset table reaches the host.
  CommandChannel(WebKitUserContentManager* manager, WebKitWebView* view,
                 const ShellOperations& operations);
  CommandChannel(const CommandChannel&) = delete;
  CommandChannel& operator=(const CommandChannel&) = delete;
  ~CommandChannel();

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  void dispatch(JSCValue* value, WebKitScriptMessageReply* reply);
  // Runs one decoded request: a host command, else one of the shell's operations.
  void run(const CommandRequest& request, const Responder& respond);

  GObjectPtr<WebKitUserContentManager> manager_;
  WebKitWebView* view_;  // not owned: the window owns the view and outlives the channel
  const ShellOperations& operations_;
  SignalConnection message_signal_;
  // Requests in the order they came; a large one is decoded off the window's thread.
  std::shared_ptr<RequestQueue> requests_;
};

// Adds the shell's scripts (from the asset table) to every page, before the page's own scripts.
void add_injected_scripts(WebKitUserContentManager* manager);

}  // namespace scrivlet::shell
