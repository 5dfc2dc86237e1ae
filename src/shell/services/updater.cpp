// The updater's operations: check the configured endpoint for a newer version, download a signed
// package, verify it and install it. Their names are already granted to the page
// ("updater.check", "updater.download", "updater.install", "updater.download_and_install");
// until they are registered here the page's calls answer "not found".
#include "shell/services/registrations.h"

namespace scrivlet::shell {

void register_updater(ShellOperations&) {}

}  // namespace scrivlet::shell
