// Image files beside the notes: reading one for the preview and the exports (only images, up to
// a size cap, with a version so that the page can keep the copy it already has), and writing a
// new file (a pasted screenshot, a copied picture) without ever replacing an existing one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/channel/json.h"
#include "core/common/result.h"

namespace scrivlet {

// The largest image the page is given: a photograph straight from a camera fits easily.
inline constexpr std::uint64_t kMaxImageBytes = 32ull * 1024 * 1024;

// The MIME type of an image file from its first bytes (PNG, JPEG, GIF, WebP, BMP, AVIF), or
// from its name and text for SVG, which has no signature: a name ending in ".svg" whose text
// holds an <svg element near its start. Empty when the bytes are no image the page shows.
std::string image_type(std::string_view bytes, std::string_view name);

// A file's version: its modification time in nanoseconds and its size, as one text. Two reads
// with the same version read the same bytes.
struct ImageFile {
  std::string version;
  std::string type;    // empty when the caller already holds this version
  std::string base64;  // the bytes, likewise
  bool unchanged = false;
};

Json to_json(const ImageFile& image);

// Reads the image at `path`. When `known_version` is the file's version the bytes are not read
// again and the answer is marked unchanged. Failures: "读取失败: " with the system message,
// "不是图片文件: " with the path, "图片过大: " with the path and the cap.
Result<ImageFile> read_image(const std::string& path, std::string_view known_version,
                             std::uint64_t max_bytes = kMaxImageBytes);

// Writes `bytes` to a new file at `path`, creating its missing folders. An existing file is
// never replaced: the name gets a suffix before its extension ("a.png", "a-2.png", "a-3.png",
// ...) until it is free. The file appears whole or not at all, where the file system allows
// hard links; elsewhere a failed write removes what it created. Answers the path written.
Result<std::string> write_new_file(const std::string& path, std::string_view bytes);

// Strict standard base64 (RFC 4648 alphabet, "=" padding, no line breaks) to bytes; fails on
// anything else.
Result<std::string> decode_base64(std::string_view text);

}  // namespace scrivlet
