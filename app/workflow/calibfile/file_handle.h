#pragma once
// A file descriptor that closes itself, with whole-buffer positioned reads and writes.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace workflow {

class FileHandle {
public:
    FileHandle(const char* path, int flags) : fd_(::open(path, flags | O_CLOEXEC, 0644)) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool ok() const { return fd_ >= 0; }
    // False when closing reports a failure of the last writes.
    bool Close() {
        if (fd_ < 0) return true;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }
    // True when every byte was written.
    bool WriteAt(const void* data, size_t size, off_t offset) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = ::pwrite(fd_, bytes, size, offset);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            size -= static_cast<size_t>(n);
            offset += n;
        }
        return true;
    }
    // The number of bytes read (short at the end of the file), -1 on an error.
    ssize_t ReadAt(void* data, size_t size, off_t offset) {
        auto* bytes = static_cast<uint8_t*>(data);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd_, bytes + done, size - done, offset + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(done);
    }
    bool Truncate(off_t size) { return ::ftruncate(fd_, size) == 0; }

private:
    int fd_;
};

}  // namespace workflow
