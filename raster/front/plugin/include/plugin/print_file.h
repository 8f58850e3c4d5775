#pragma once
// A job's print file, written whole: the writers append to a buffered stream over a unique temporary
// file beside the target, and only Commit publishes it (flush, fsync, rename, folder fsync). A job
// that fails, or a PrintFile destroyed before Commit, leaves neither the print file nor the temporary.

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/atomic_file.h"

namespace plugin {

class PrintFile {
public:
    explicit PrintFile(const std::filesystem::path& target);
    PrintFile(const PrintFile&) = delete;
    PrintFile& operator=(const PrintFile&) = delete;
    ~PrintFile();

    // 0 while every step so far succeeded, otherwise the errno of the first failure (ECANCELED once
    // discarded).
    int error() const;
    // The stream the writers append to; null when the temporary could not be made (EINVAL for a
    // print path naming a device or a pipe, which is never replaced), or after Commit or Discard. A failed write through it sets errno to the failure's.
    FILE* stream() const { return stream_; }
    // Flushes the stream and publishes the file: 0, or the errno of the failure (nothing is then left).
    int Commit();
    // Drops everything written.
    void Discard();

private:
    static ssize_t WriteToTemporary(void* cookie, const char* data, size_t size);
    void CloseStream();

    std::optional<platform::AtomicFileWriter> writer_;  // none for a target that is not a file
    std::unique_ptr<char[]> buffer_;  // outlives every write to stream_
    FILE* stream_ = nullptr;
    int openError_ = 0;        // the stream over the temporary could not be made
    bool discarding_ = false;  // buffered bytes of a dropped file are not written
};

}  // namespace plugin
