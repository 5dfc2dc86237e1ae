// The operating system's description of an error, as the page shows it:
// "No such file or directory (os error 2)".
#pragma once

#include <string>

namespace scrivlet {

std::string system_message(int error_number);

}  // namespace scrivlet
