#include "shell/permissions.h"

#include <array>

namespace scrivlet::shell {

std::span<const std::string_view> granted_operations() {
  static constexpr std::array<std::string_view, 1> kGranted{
      "app.version",
  };
  return kGranted;
}

}  // namespace scrivlet::shell
