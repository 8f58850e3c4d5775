#include "engine_generations/prn_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kNoMemory = 1;
constexpr int32_t kNotReadable = 2;
constexpr int32_t kPathTooLong = 3;

// Reads exactly size bytes, going on after interrupted or partial reads; false on an error or an early end.
bool ReadExactly(int fd, uint8_t* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, out + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

int32_t CPrnFile::SetPath(const char* path) {
    if (path == nullptr) {
        path_[0] = '\0';
        return kDone;
    }
    const size_t length = std::strlen(path);
    if (length >= kPathRoom) return kPathTooLong;
    std::memcpy(path_, path, length + 1);
    return kDone;
}

int32_t CPrnFile::Load() {
    data_.reset();
    size_ = 0;
    if (path_[0] == '\0') return kNotReadable;

    struct stat entry {};
    if (::stat(path_, &entry) != 0 || !S_ISREG(entry.st_mode) || entry.st_size <= 0) return kNotReadable;
    if (static_cast<uint64_t>(entry.st_size) > kLargestFile) return kNoMemory;
    const auto size = static_cast<size_t>(entry.st_size);
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size]());
    if (!data) return kNoMemory;

    const int fd = ::open(path_, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kNotReadable;
    bool whole = ReadExactly(fd, data.get(), size);
    // The file must end where its directory entry said: a file that grew meanwhile was not read whole.
    uint8_t beyond = 0;
    if (whole && ::read(fd, &beyond, 1) != 0) whole = false;
    if (::close(fd) != 0) whole = false;
    if (!whole) return kNotReadable;

    data_ = std::move(data);
    size_ = static_cast<uint32_t>(size);
    return kDone;
}
