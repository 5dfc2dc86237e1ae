#include "core/history/private_files.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/system_error.h"
#include "core/files/file_io.h"
#include "core/files/save_temp_files.h"

namespace scrivlet {

Status make_private_folder(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return fail(system_message(errno));
  // A folder that already existed keeps its mode from mkdir: tighten it.
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
    ::chmod(folder.c_str(), st.st_mode & 0700);
  }
  return ok_status();
}

Status replace_private_file(const std::string& folder, std::string_view name,
                            std::string_view content) {
  SaveTemp temp;  // created 0600
  if (int err = create_save_temp(folder, temp); err != 0) return fail(system_message(err));
  const std::string target = folder + "/" + std::string(name);
  int err = write_all_at(temp.fd.get(), content, 0);
  if (err == 0 && ::fsync(temp.fd.get()) != 0) err = errno;
  // Renamed while still locked, so that no cleaner takes it for a crash's leftover.
  if (err == 0 && ::rename(temp.path.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.path.c_str());
    return fail(system_message(err));
  }
  // The rename is durable once the folder is; a failure here leaves a whole file either way.
  (void)sync_folder(folder);
  return ok_status();
}

}  // namespace scrivlet
