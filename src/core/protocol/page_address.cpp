/*
 * Compares addresses as plain text with the page protocol's constants, without parsing or folding
 * case; the navigation and request checks both rest on the index-document test.
 */
#include "core/protocol/page_address.h"

#include <string>

#include "core/protocol/page_protocol.h"

namespace scrivlet {

bool is_page_protocol_address(std::string_view uri) {
  return uri.size() > kPageScheme.size() && uri.substr(0, kPageScheme.size()) == kPageScheme &&
         uri[kPageScheme.size()] == ':';
}

bool is_index_document_address(std::string_view uri) {
  if (uri.substr(0, kPageStartUri.size()) != kPageStartUri) return false;
  return uri.size() == kPageStartUri.size() || uri[kPageStartUri.size()] == '#';
}

bool page_navigation_allowed(std::string_view uri) {
  return is_index_document_address(uri) || uri == "about:srcdoc";
}

bool is_own_page_request(std::string_view shown_uri, std::optional<std::string_view> origin) {
  return is_index_document_address(shown_uri) && (!origin || *origin == kPageOrigin);
}

}  // namespace scrivlet
