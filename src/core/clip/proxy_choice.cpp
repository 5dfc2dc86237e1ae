/*
 * Picks the proxy and the bypass list for one address. choose_proxy looks at the environment first
 * and calls desktop_proxy only when none of the proxy variables has a value. The two sources are
 * therefore never mixed, and a desktop result carries no bypass list.
 */
#include "core/clip/proxy_choice.h"

#include <gio/gio.h>

#include <cstdlib>
#include <memory>

namespace scrivlet {
namespace {

struct StrvFree {
  void operator()(gchar** v) const { g_strfreev(v); }
};
struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

// The lower-case name wins, and a variable set to nothing counts as unset.
std::string env(const char* lower, const char* upper) {
  for (const char* name : {lower, upper}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool is_https(std::string_view address) {
  return address.size() >= 6 && (address[4] == 's' || address[4] == 'S');
}

// The first proxy the desktop's resolver names that libcurl can use; empty for a direct
// connection or when the resolver has nothing to say.
std::string desktop_proxy(std::string_view address) {
  GProxyResolver* resolver = g_proxy_resolver_get_default();  // owned by GIO
  if (resolver == nullptr) return {};
  GError* raw_error = nullptr;
  std::unique_ptr<gchar*, StrvFree> proxies(
      g_proxy_resolver_lookup(resolver, std::string(address).c_str(), nullptr, &raw_error));
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (error || !proxies) return {};
  for (gchar** p = proxies.get(); *p != nullptr; ++p) {
    std::string_view proxy = *p;
    if (proxy.starts_with("direct://")) return {};
    for (std::string_view scheme : {"http://", "https://", "socks4://", "socks4a://", "socks5://",
                                    "socks5h://", "socks://"}) {
      if (proxy.starts_with(scheme)) return std::string(proxy);
    }
  }
  return {};
}

}  // namespace

ProxyChoice choose_proxy(std::string_view address) {
  std::string http = env("http_proxy", "HTTP_PROXY");
  std::string https = env("https_proxy", "HTTPS_PROXY");
  std::string all = env("all_proxy", "ALL_PROXY");
  if (http.empty() && https.empty() && all.empty()) return {desktop_proxy(address), {}};
  std::string proxy = is_https(address) ? https : http;
  // If only http_proxy is set, an https address ends with an empty proxy and connects directly,
  // without asking the desktop.
  if (proxy.empty()) proxy = all;
  return {proxy, env("no_proxy", "NO_PROXY")};
}

}  // namespace scrivlet
