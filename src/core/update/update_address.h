// Which addresses the updater fetches from: https only. A test or development server given
// through the environment may be plain http on this machine (127.0.0.1, ::1, localhost).
#pragma once

#include <string>

#include "core/common/result.h"

namespace scrivlet::update {

// Fails (with a refusal, see update_refusal.h) for an address the updater must not fetch.
Status check_update_address(const std::string& url, bool allow_loopback_http);

}  // namespace scrivlet::update
