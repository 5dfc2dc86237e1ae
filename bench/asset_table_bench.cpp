// Prints the asset table's packed and unpacked sizes, entry by entry, and the time to decode
// the whole table once (what serving every file costs).
#include <chrono>
#include <cstdio>

#include "core/protocol/asset_table.h"
#include "core/protocol/page_protocol.h"

int main() {
  std::size_t packed = 0, unpacked = 0;
  std::printf("%-36s %12s %12s %7s\n", "key", "unpacked", "packed", "ratio");
  for (const auto& a : scrivlet::packed_assets()) {
    packed += a.packed_size;
    unpacked += a.size;
    // The precision argument of %.*s is an int, hence the cast, and it bounds the read to the
    // key's own length. An entry of size 0 prints 0.0% instead of dividing by zero.
    std::printf(
        "%-36.*s %12zu %12zu %6.1f%%\n", static_cast<int>(a.key.size()), a.key.data(), a.size,
        a.packed_size,
        a.size ? 100.0 * static_cast<double>(a.packed_size) / static_cast<double>(a.size) : 0.0);
  }
  auto start = std::chrono::steady_clock::now();
  // A second pass, so that the printing above stays out of the measured time.
  for (const auto& a : scrivlet::packed_assets()) {
    auto bytes = scrivlet::brotli_decompress(a.data, a.packed_size, a.size);
    // One entry that fails to decode ends the run with status 1, before any total is printed.
    if (!bytes) return 1;
  }
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // With 400 bytes packed from 1000, this prints 40.0% and 2.50x.
  std::printf("total: %zu files, %zu bytes unpacked, %zu bytes packed (%.1f%%, %.2fx smaller)\n",
              scrivlet::packed_assets().size(), unpacked, packed,
              100.0 * static_cast<double>(packed) / static_cast<double>(unpacked),
              static_cast<double>(unpacked) / static_cast<double>(packed));
  std::printf("decoding every entry once: %.1f ms\n", ms);
  return 0;
}
