#pragma once
// Opening the program's own files in folders where another user may have put
// something first: a link at the name is never followed, and only a regular file
// of the user's with no other name is taken. Without this, a link planted at a
// lock file's name would make a program running as root create or change the
// file it points to.

#include <sys/types.h>

#include <cstdio>
#include <filesystem>

namespace platform {

// Opens `path` with `flags` (O_RDWR, O_RDONLY, with O_CREAT to create it with
// `mode` less the umask). The descriptor (close-on-exec), or -1 with errno set:
// ELOOP for a link, EPERM for anything but a regular file owned by the user with
// a single name (a folder, a pipe, another user's file, a hard link), or the
// error of the open. With O_TRUNC the file is emptied only once it is known to
// be the user's own.
int OpenOwnFile(const std::filesystem::path& path, int flags, mode_t mode = 0600);

// Creates a new file for writing, exclusively: the descriptor, or -1 with errno
// set (EEXIST when anything, a link too, has the name already).
int CreateOwnFile(const std::filesystem::path& path, mode_t mode);

// Opens `path` as a stream with an fopen mode that writes ("w", "a", with "b" or
// "+" as fopen takes them) under the rules of OpenOwnFile, creating it 0644 less
// the umask when missing. The stream, or null with errno set as OpenOwnFile sets
// it (EINVAL for a mode that does not write).
std::FILE* OpenOwnStream(const std::filesystem::path& path, const char* mode);

}  // namespace platform
