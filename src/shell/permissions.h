// The shell operations granted to the page.
#pragma once

#include <span>
#include <string_view>

namespace scrivlet::shell {

std::span<const std::string_view> granted_operations();

}  // namespace scrivlet::shell
