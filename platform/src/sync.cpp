#include "platform/sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/own_files.h"
#include "run_files.h"

namespace platform {
namespace {

// A write lock on the whole file, owned by the open file description: another
// descriptor conflicts with it even in the same process, and closing the last
// descriptor (also when the process dies) releases it.
flock WholeFileLock() {
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

}  // namespace

bool NamedMutex::Create(std::string_view name) {
    Release();
    const std::filesystem::path path = FileOf(name);
    if (path.empty()) {
        error_ = ENOENT;
        return false;
    }
    // A run folder that is not the user's own is refused as its files would be.
    if (!MakeRunFolder(path)) {
        error_ = EPERM;
        return false;
    }
    // Private: another user who could open the file could also hold its lock.
    const int fd = OpenOwnFile(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    flock lock = WholeFileLock();
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        error_ = errno == EACCES ? EAGAIN : errno;
        close(fd);
        return false;
    }
    fd_ = fd;
    error_ = 0;
    return true;
}

void NamedMutex::Release() {
    // The lock file stays: removing it while another process is about to lock it
    // would let two owners hold locks on two different files of the same name.
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

bool NamedMutex::Exists(std::string_view name) {
    // Asks for the lock without taking it, so a probe never makes a concurrent
    // Create fail.
    const std::filesystem::path path = FileOf(name);
    if (path.empty()) return false;
    const int fd = OpenOwnFile(path, O_RDONLY);
    if (fd < 0) return false;
    flock lock = WholeFileLock();
    const bool owned = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(fd);
    return owned;
}

std::filesystem::path NamedMutex::FileOf(std::string_view name) {
    return RunFilePath("mutex", name);
}

}  // namespace platform
