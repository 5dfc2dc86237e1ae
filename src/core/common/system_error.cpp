#include "core/common/system_error.h"

#include <cstring>

namespace scrivlet {

std::string system_message(int error_number) {
  // The untranslated description: the shell sets the interface language for GTK's own strings,
  // and that must not turn the host's fixed failure texts into another language.
  const char* text = strerrordesc_np(error_number);
  std::string description = text != nullptr ? text : "Unknown error " + std::to_string(error_number);
  return description + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace scrivlet
