// Request paths of the page protocol resolve to a table key that exists (or the index), and
// percent-decoding answers valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "core/protocol/page_protocol.h"
#include "core/files/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::set<std::string, std::less<>> keys{
      "/index.html", "/app.js", "/styles.css", "/docs/index.html", "/docs/guide.html", "/图/a.png"};
  std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::string key = scrivlet::resolve_asset_key(
      path, [](std::string_view k) { return keys.find(k) != keys.end(); });
  if (keys.find(key) == keys.end()) std::abort();
  if (!scrivlet::is_valid_utf8(scrivlet::percent_decode_lossy(path))) std::abort();
  (void)scrivlet::content_type_for(key);
  return 0;
}
