// Application information: the product's name, version and identifier.
#include "core/app/app_config.h"
#include "shell/services/registrations.h"

namespace scrivlet::shell {

// Each handler owns a string copy of its value, so it needs nothing from the local table once this
// function returns. The handlers ignore their arguments and reply at once with success.
void register_app_info(ShellOperations& operations) {
  const std::pair<const char*, std::string_view> values[] = {
      {"app.name", app_config::kProductName},
      {"app.version", app_config::kVersion},
      {"app.identifier", app_config::kAppIdentifier},
  };
  for (const auto& [name, value] : values) {
    operations.add(name, [text = std::string(value)](const Json&, const ShellReply& reply) {
      reply({true, Json(text)});
    });
  }
}

}  // namespace scrivlet::shell
