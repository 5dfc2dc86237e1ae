// Small POSIX file helpers for saving: whole writes, flushes and path pieces. Each
// answers 0 or the errno value of the first failure.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace scrivlet {

// The folder part of a path ("." for a bare name) and the last component.
std::string directory_of(const std::string& path);
std::string base_name_of(const std::string& path);

// Writes all of `content` at `offset`, retrying short writes and interruptions.
int write_all_at(int fd, std::string_view content, off_t offset);

// The mode a file created now gets from the system: 0666 less the process's umask, found
// without changing the umask (which would race with files other threads create meanwhile).
mode_t new_file_mode();

// Flushes a folder, making the names created, renamed or removed in it durable.
int sync_folder(const std::string& folder);

// Writes `content` over an existing file in place: reserves the room first where the file
// system can, writes, cuts the file to the new length and flushes it.
int overwrite_in_place(const std::string& path, std::string_view content);

}  // namespace scrivlet
