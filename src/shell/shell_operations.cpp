/*
 * Finds an operation by name, checks the grant and runs it, turning a refusal or a thrown
 * exception into a failure reply.
 */
#include "shell/shell_operations.h"

#include <utility>

#include "shell/permissions.h"

namespace scrivlet::shell {

// A second registration under the same name replaces the first.
void ShellOperations::add(std::string name, ShellOperation operation) {
  operations_[std::move(name)] = std::move(operation);
}

bool ShellOperations::run(std::string_view name, const Json& args, const ShellReply& reply) const {
  auto it = operations_.find(name);
  if (it == operations_.end()) return false;
  // The lookup comes first, so an unregistered name yields false and no reply, whatever the
  // permission table says.
  if (!is_operation_granted(name)) {
    reply({false, Json(operation_refused_text(name))});
    return true;
  }
  // This catches only what is thrown during the call itself; an operation that replies later must
  // report its own failures.
  try {
    it->second(args, reply);
  } catch (const std::exception& e) {
    reply({false, Json(std::string(name) + " failed: " + e.what())});
  }
  return true;
}

bool is_operation_granted(std::string_view name) {
  for (std::string_view granted : granted_operations()) {
    if (granted == name) return true;
  }
  return false;
}

std::string operation_refused_text(std::string_view name) {
  return std::string(name) + " not allowed: the page has no permission for this operation";
}

}  // namespace scrivlet::shell
