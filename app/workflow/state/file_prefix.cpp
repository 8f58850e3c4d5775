/*
 * Reads at most the first maxBytes of a file and returns 0 or the errno; the vector ends up as
 * long as what was read, and empty after an error.
 */
#include "workflow/state/file_prefix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace workflow {

int ReadFilePrefix(const std::filesystem::path& path, std::vector<uint8_t>& bytes, size_t maxBytes) {
    bytes.assign(maxBytes, 0);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        bytes.clear();
        return errno;
    }
    size_t done = 0;
    int error = 0;
    while (done < maxBytes) {
        const ssize_t n = ::read(fd, bytes.data() + done, maxBytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        // Zero is the end of the file: a short file is a success with fewer bytes.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(error == 0 ? done : 0);
    return error;
}

}  // namespace workflow
