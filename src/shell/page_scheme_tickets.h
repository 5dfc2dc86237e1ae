// The page protocol's one-time file addresses: a large note's or a book's bytes, fetched once by
// the page itself.
#pragma once

#include <webkit2/webkit2.h>

namespace scrivlet::shell {

// Answers `request` when its path lies under the ticket prefix and returns true; returns false
// for every other path, which the asset table serves.
bool serve_ticket_request(WebKitURISchemeRequest* request);

}  // namespace scrivlet::shell
