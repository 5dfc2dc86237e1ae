// "process.restart": starts the installed program again with the command line it was started
// with. The window closes the ordinary way first: the page asks about unsaved work and may keep
// the window, in which case nothing restarts and the call fails. Once closing, the call answers
// and the new instance is started as this process ends (see shell/relaunch.h).
#include <memory>
#include <string>
#include <vector>

#include "shell/relaunch.h"
#include "shell/services/close_request.h"
#include "shell/services/registrations.h"

namespace scrivlet::shell {

void register_process(ShellOperations& operations, CloseRequest& close_request,
                      std::vector<std::string> arguments) {
  installed_program();  // recorded now, before an update can replace the file
  auto how = std::make_shared<std::vector<std::string>>(std::move(arguments));
  operations.add("process.restart", [how, &close_request](const Json&, const ShellReply& reply) {
    request_relaunch(*how);
    close_request.request([reply](bool closing) {
      if (closing) return reply({true, Json(nullptr)});
      cancel_relaunch();
      reply({false, Json("process.restart cancelled: the window stayed open")});
    });
  });
}

}  // namespace scrivlet::shell
