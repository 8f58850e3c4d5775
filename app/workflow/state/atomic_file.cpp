/*
 * Replaces a file's contents by writing a temporary beside it, syncing and closing that, and only
 * then renaming it over the target, so a reader opening the path gets the old bytes or the new
 * ones, not half of each.
 */
#include "workflow/state/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace workflow {
namespace {

std::function<void()>& ReplaceHook() {
    static std::function<void()> hook;
    return hook;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // A short write is no failure: the loop goes on with the bytes left.
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void SetReplaceFileHookForTesting(std::function<void()> hook) {
    ReplaceHook() = std::move(hook);
}

bool ReplaceFileContents(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    // One fixed name per file: a temporary left by a killed process is simply
    // overwritten by the next save.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data, size) && ::fsync(fd) == 0;
    // close comes first in the condition so that it also runs after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (ok && ReplaceHook()) ReplaceHook()();
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace workflow
