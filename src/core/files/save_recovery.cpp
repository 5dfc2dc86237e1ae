#include "core/files/save_recovery.h"

#include <fcntl.h>
#include <glib.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/app/app_config.h"
#include "core/channel/json.h"
#include "core/common/system_error.h"
#include "core/common/unique_fd.h"
#include "core/files/bounded_read.h"
#include "core/files/file_io.h"
#include "core/files/save_temp_files.h"

namespace scrivlet {
namespace {

std::mutex& folder_mutex() {
  static std::mutex m;
  return m;
}

std::string& folder_setting() {
  static std::string folder;
  return folder;
}

std::string hex_digest(std::string_view bytes, size_t size) {
  std::array<unsigned char, crypto_generichash_BYTES_MAX> out{};
  crypto_generichash(out.data(), size, reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size(), nullptr, 0);
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), out.data(), size);
  hex.pop_back();
  return hex;
}

// The note's path with its folders resolved, so that every way of naming it finds one record.
std::string canonical_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

struct RecoveryFiles {
  std::string folder;
  std::string copy;    // the old text, byte for byte
  std::string record;  // {"path", "size", "digest"} of the new text
};

RecoveryFiles recovery_files_for(const std::string& path) {
  const std::string folder = save_recovery_folder();
  const std::string key = hex_digest(canonical_path(path), 16);
  return {folder, folder + "/" + key + ".old", folder + "/" + key + ".json"};
}

// Reads a whole regular file of bounded length: 0 or an errno value (EFBIG for a longer one,
// EINVAL for one that is not a regular file).
int read_file(const std::string& path, std::string& out) {
  OpenedFile file;
  ReadError error;
  if (!open_regular_file(path, file, error) ||
      !read_bounded(file.fd.get(), kMaxTextFileBytes, out, error)) {
    return error.kind == ReadError::Kind::kNotRegular ? EINVAL : error.error_number;
  }
  return 0;
}

// A new file in the recovery folder, complete and durable before its name appears.
int write_recovery_file(const std::string& folder, const std::string& path,
                        std::string_view content) {
  SaveTemp temp;
  if (int err = create_save_temp(folder, temp); err != 0) return err;
  int err = write_all_at(temp.fd.get(), content, 0);
  if (err == 0 && ::fsync(temp.fd.get()) != 0) err = errno;
  if (err == 0 && temp.fd.close() != 0) err = errno;
  if (err == 0 && ::rename(temp.path.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.path.c_str());
  return err;
}

void drop(const RecoveryFiles& files) {
  ::unlink(files.record.c_str());
  ::unlink(files.copy.c_str());
  sync_folder(files.folder);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

void set_save_recovery_folder(std::string folder) {
  std::lock_guard lock(folder_mutex());
  folder_setting() = std::move(folder);
}

std::string save_recovery_folder() {
  std::lock_guard lock(folder_mutex());
  if (folder_setting().empty()) {
    folder_setting() = std::string(g_get_user_data_dir()) + "/" +
                       std::string(app_config::kAppIdentifier) + "/save-recovery";
  }
  return folder_setting();
}

Status write_in_place_recoverably(const std::string& path, std::string_view content) {
  if (sodium_init() < 0) return fail(system_message(EIO));
  const RecoveryFiles files = recovery_files_for(path);
  if (g_mkdir_with_parents(files.folder.c_str(), 0700) != 0) return fail(system_message(errno));
  remove_stale_save_temps(files.folder);

  // A record left by an earlier interrupted save still guards an older whole text: keep it.
  if (!exists(files.record)) {
    std::string old;
    if (int err = read_file(path, old); err != 0) return fail(system_message(err));
    if (int err = write_recovery_file(files.folder, files.copy, old); err != 0) {
      return fail(system_message(err));
    }
    Json record = Json::object();
    record["path"] = canonical_path(path);
    record["size"] = content.size();
    record["digest"] = hex_digest(content, 32);
    const std::string record_text = record.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (int err = write_recovery_file(files.folder, files.record, record_text); err != 0) {
      ::unlink(files.copy.c_str());
      return fail(system_message(err));
    }
    if (int err = sync_folder(files.folder); err != 0) return fail(system_message(err));
  }

  if (int err = overwrite_in_place(path, content); err != 0) {
    // Put the old text back; if even that fails, the copy stays for the next attempt.
    (void)recover_interrupted_save(path);
    return fail(system_message(err));
  }
  drop(files);
  return ok_status();
}

Status recover_interrupted_save(const std::string& path) {
  if (sodium_init() < 0) return fail(system_message(EIO));
  const RecoveryFiles files = recovery_files_for(path);
  std::string record_text;
  if (read_file(files.record, record_text) != 0) {
    // Without a record the note was never touched; a lone copy is a leftover.
    if (exists(files.copy)) ::unlink(files.copy.c_str());
    return ok_status();
  }
  Json record = Json::parse(record_text, nullptr, /*allow_exceptions=*/false);
  std::string now;
  const bool readable = read_file(path, now) == 0;
  if (readable && record.is_object() && record.value("size", Json(nullptr)) == Json(now.size()) &&
      record.value("digest", Json(nullptr)) == Json(hex_digest(now, 32))) {
    drop(files);  // the new text was written whole
    return ok_status();
  }
  std::string old;
  if (int err = read_file(files.copy, old); err != 0) return fail(system_message(err));
  if (int err = overwrite_in_place(path, old); err != 0) return fail(system_message(err));
  drop(files);
  return ok_status();
}

}  // namespace scrivlet
