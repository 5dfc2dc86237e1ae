#include "core/files/image_files.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/common/system_error.h"
#include "core/common/unique_fd.h"
#include "core/files/bounded_read.h"
#include "core/files/file_io.h"
#include "core/files/save_temp_files.h"
#include "core/files/text_encoding.h"

namespace scrivlet {
namespace {

constexpr std::string_view kReadFailed = "读取失败: ";
constexpr std::string_view kWriteFailed = "写入失败: ";
constexpr std::string_view kNulInPath = "path contains a NUL byte";
// How far into an SVG file its root element is looked for (past an XML declaration, a
// doctype, comments).
constexpr std::size_t kSvgHeadBytes = 4096;
// Suffixes tried for a name that is taken before giving up.
constexpr int kMaxSuffix = 9999;

bool starts_with(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// The bytes at [pos, pos + n), or fewer (none) where the text is shorter.
std::string_view slice(std::string_view bytes, std::size_t pos, std::size_t n) {
  return pos >= bytes.size() ? std::string_view() : bytes.substr(pos, n);
}

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::string version_of(const struct stat& st) {
  std::array<char, 64> buf{};
  std::snprintf(buf.data(), buf.size(), "%lld.%09ld-%lld",
                static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec),
                static_cast<long long>(st.st_size));
  return buf.data();
}

std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

// "a.png" with suffix n > 1 is "a-n.png"; a name without an extension (or only a leading dot)
// gets the suffix at its end.
std::string with_suffix(const std::string& path, int n) {
  if (n <= 1) return path;
  const std::size_t slash = path.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= base) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

// Removes a temporary file when it goes out of scope.
class Unlinker {
 public:
  explicit Unlinker(std::string path) : path_(std::move(path)) {}
  Unlinker(const Unlinker&) = delete;
  Unlinker& operator=(const Unlinker&) = delete;
  ~Unlinker() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  void release() { path_.clear(); }

 private:
  std::string path_;
};

// For file systems without hard links: creates each candidate name exclusively and writes into
// it; a failed write removes the file it created.
Result<std::string> write_exclusively(const std::string& path, std::string_view bytes) {
  for (int n = 1; n <= kMaxSuffix; ++n) {
    std::string candidate = with_suffix(path, n);
    UniqueFd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) {
      if (errno == EEXIST) continue;
      return fail(std::string(kWriteFailed) + system_message(errno));
    }
    Unlinker partial(candidate);
    if (int err = write_all_at(fd.get(), bytes, 0); err != 0) {
      return fail(std::string(kWriteFailed) + system_message(err));
    }
    if (::fsync(fd.get()) != 0 || fd.close() != 0) {
      return fail(std::string(kWriteFailed) + system_message(errno));
    }
    partial.release();
    return candidate;
  }
  return fail(std::string(kWriteFailed) + system_message(EEXIST));
}

}  // namespace

std::string image_type(std::string_view bytes, std::string_view name) {
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with(bytes, "\xff\xd8\xff")) return "image/jpeg";
  if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return "image/gif";
  if (starts_with(bytes, "RIFF") && slice(bytes, 8, 4) == "WEBP") return "image/webp";
  if (starts_with(bytes, "BM") && bytes.size() >= 26) return "image/bmp";
  if (slice(bytes, 4, 4) == "ftyp") {
    std::string_view brand = slice(bytes, 8, 4);
    if (brand == "avif" || brand == "avis") return "image/avif";
  }
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && unicode_lower(name.substr(dot)) == ".svg" &&
      bytes.substr(0, kSvgHeadBytes).find("<svg") != std::string_view::npos) {
    return "image/svg+xml";
  }
  return {};
}

Json to_json(const ImageFile& image) {
  Json j = Json::object();
  j["version"] = image.version;
  j["type"] = image.unchanged ? Json(nullptr) : Json(image.type);
  j["data"] = image.unchanged ? Json(nullptr) : Json(image.base64);
  j["unchanged"] = image.unchanged;
  return j;
}

Result<ImageFile> read_image(const std::string& path, std::string_view known_version,
                             std::uint64_t max_bytes) {
  if (has_nul(path)) return fail(std::string(kReadFailed) + std::string(kNulInPath));
  OpenedFile file;
  ReadError error;
  if (!open_regular_file(path, file, error)) {
    // A device or a pipe is no image, and reading one might never end.
    if (error.kind == ReadError::Kind::kNotRegular) return fail("不是图片文件: " + path);
    return fail(std::string(kReadFailed) + error.message);
  }
  const struct stat& st = file.info;

  ImageFile image;
  image.version = version_of(st);
  if (!known_version.empty() && known_version == image.version) {
    image.unchanged = true;
    return image;
  }
  const std::string too_large = "图片过大: " + path + " (上限 " + megabytes(max_bytes) + ")";
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return fail(too_large);

  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  // Counted in bytes read, not by the size claimed: the file may have grown since it was
  // measured, and a file of the system's (/proc) claims none and may never end.
  if (!read_bounded(file.fd.get(), max_bytes, bytes, error)) {
    if (error.kind == ReadError::Kind::kTooLarge) return fail(too_large);
    return fail(std::string(kReadFailed) + error.message);
  }
  image.type = image_type(bytes, path);
  if (image.type.empty()) return fail("不是图片文件: " + path);
  if (!bytes.empty()) {
    std::unique_ptr<gchar, decltype(&g_free)> b64(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), &g_free);
    image.base64 = b64.get();
  }
  return image;
}

Result<std::string> decode_base64(std::string_view text) {
  const std::string_view invalid = "content is not valid base64";
  if (text.size() % 4 != 0) return fail(std::string(invalid));
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      // Padding only at the very end, at most two.
      if (i + 2 < text.size()) return fail(std::string(invalid));
      ++padding;
      continue;
    }
    if (padding > 0) return fail(std::string(invalid));
    const bool alphabet = g_ascii_isalnum(c) || c == '+' || c == '/';
    if (!alphabet) return fail(std::string(invalid));
  }
  if (text.empty()) return std::string();
  std::string owned(text);
  gsize length = 0;
  std::unique_ptr<guchar, decltype(&g_free)> bytes(g_base64_decode(owned.c_str(), &length),
                                                   &g_free);
  return std::string(reinterpret_cast<const char*>(bytes.get()), length);
}

Result<std::string> write_new_file(const std::string& path, std::string_view bytes) {
  if (has_nul(path)) return fail(std::string(kWriteFailed) + std::string(kNulInPath));
  if (path.empty() || path.back() == '/')
    return fail(std::string(kWriteFailed) + system_message(EISDIR));
  const std::string dir = directory_of(path);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    if (g_mkdir_with_parents(dir.c_str(), 0777) != 0) {
      return fail(std::string(kWriteFailed) + system_message(errno));
    }
  }

  SaveTemp temp;
  if (int err = create_save_temp(dir, temp); err != 0) {
    return fail(std::string(kWriteFailed) + system_message(err));
  }
  Unlinker cleanup(temp.path);
  if (::fchmod(temp.fd.get(), new_file_mode()) != 0) {
    return fail(std::string(kWriteFailed) + system_message(errno));
  }
  if (int err = write_all_at(temp.fd.get(), bytes, 0); err != 0) {
    return fail(std::string(kWriteFailed) + system_message(err));
  }
  if (::fsync(temp.fd.get()) != 0) return fail(std::string(kWriteFailed) + system_message(errno));

  // A hard link to the finished file gives it its name only if that name is free, in one step.
  for (int n = 1; n <= kMaxSuffix; ++n) {
    std::string candidate = with_suffix(path, n);
    if (::link(temp.path.c_str(), candidate.c_str()) == 0) {
      sync_folder(dir);
      return candidate;
    }
    const int err = errno;
    if (err == EEXIST) continue;
    if (err == EPERM || err == EOPNOTSUPP || err == EMLINK) return write_exclusively(path, bytes);
    return fail(std::string(kWriteFailed) + system_message(err));
  }
  return fail(std::string(kWriteFailed) + system_message(EEXIST));
}

}  // namespace scrivlet
