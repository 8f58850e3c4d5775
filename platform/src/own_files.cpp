/*
 * Opens files for the program only when they are regular files of the effective user with a single
 * hard link. OpenOwnStream turns a stdio mode into open flags and goes through OpenOwnFile, which
 * checks what it opened; CreateOwnFile needs no such check, since O_EXCL refuses a name that
 * exists. On failure the reason is left in errno.
 */
#include "platform/own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace platform {

int OpenOwnFile(const std::filesystem::path& path, int flags, mode_t mode) {
    // Non-blocking, so that a pipe planted at the name cannot hold the open up;
    // truncated after the checks, so that a file that is refused keeps its bytes.
    const int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat info {};
    int error = 0;
    // The checks look at the descriptor, not the path, so a rename after the open cannot swap the
    // file under them.
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1)
        error = EPERM;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    else if ((flags & O_TRUNC) != 0 && ::ftruncate(fd, 0) != 0)
        error = errno;
    if (error == 0) return fd;
    ::close(fd);
    // close may change errno, so the reason is set after it.
    errno = error;
    return -1;
}

int CreateOwnFile(const std::filesystem::path& path, mode_t mode) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

std::FILE* OpenOwnStream(const std::filesystem::path& path, const char* mode) {
    const std::string_view kind = mode != nullptr ? mode : "";
    int flags = kind.find('+') != std::string_view::npos ? O_RDWR : O_WRONLY;
    if (kind.starts_with('w'))
        flags |= O_CREAT | O_TRUNC;
    else if (kind.starts_with('a'))
        flags |= O_CREAT | O_APPEND;
    else {
        // Modes starting with "r" and a null mode end here.
        errno = EINVAL;
        return nullptr;
    }
    const int fd = OpenOwnFile(path, flags, 0644);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

}  // namespace platform
