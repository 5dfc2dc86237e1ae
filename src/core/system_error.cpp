#include "core/system_error.h"

#include <cstring>

namespace scrivlet {

std::string system_message(int error_number) {
  char buf[256];
  // GNU strerror_r may answer a static string instead of filling buf.
  const char* text = strerror_r(error_number, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace scrivlet
