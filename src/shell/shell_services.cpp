#include "shell/shell_services.h"

#include "core/app_config.h"

namespace scrivlet::shell {

void register_shell_services(ShellOperations& operations, MainWindow&) {
  operations.add("app.version", [](const Json&, const ShellReply& reply) {
    reply({true, Json(std::string(app_config::kVersion))});
  });
}

}  // namespace scrivlet::shell
