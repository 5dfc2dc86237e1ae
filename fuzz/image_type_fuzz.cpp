// Image sniffing of any bytes under any of a few names: no crash, a type only from the known
// list, and an SVG only for a name that says so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/files/image_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"a.png", "b.SVG", "c.svg", "noext", ".svg", "d.jpg"};
  const std::string_view name = kNames[data[0] % 6];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string type = scrivlet::image_type(bytes, name);
  static const std::string_view kKnown[] = {"",           "image/png",    "image/jpeg",
                                            "image/gif",  "image/webp",   "image/bmp",
                                            "image/avif", "image/svg+xml"};
  bool known = false;
  for (std::string_view k : kKnown) known = known || type == k;
  if (!known) std::abort();
  const bool svg_name = name.size() >= 4 && (name.ends_with(".svg") || name.ends_with(".SVG"));
  if (type == "image/svg+xml" && (!svg_name || bytes.find("<svg") == std::string_view::npos)) {
    std::abort();
  }
  return 0;
}
