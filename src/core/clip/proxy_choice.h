// Which proxy a request goes through, read afresh for every request: the proxy environment
// variables when any is set, otherwise the desktop's proxy settings through GLib's resolver.
#pragma once

#include <string>
#include <string_view>

namespace scrivlet {

struct ProxyChoice {
  std::string proxy;     // empty: connect directly
  std::string no_proxy;  // hosts that bypass `proxy`, in libcurl's NOPROXY syntax
};

// `address` is an absolute http or https address.
ProxyChoice choose_proxy(std::string_view address);

}  // namespace scrivlet
