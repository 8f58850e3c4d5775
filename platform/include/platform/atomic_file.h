#pragma once
// Writing a file whole, so that a reader or a process killed at any instant sees
// either the old contents or the new ones, never a mix: the bytes go to a
// uniquely named temporary file beside the target, which is flushed, synced and
// renamed over it, and the folder is synced so that the rename survives a crash.
// Read-change-write sequences that two processes may run at once hold a
// FileLock on the target around the whole sequence.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace platform {

enum class WriteMode {
    kReplace,    // the new contents take the place of the file, existing or not
    kCreateNew,  // fails with EEXIST when the file exists; never replaces one
};

// 0 when the file now holds exactly these bytes, otherwise the errno of the
// failing step; the old file is then untouched and no temporary is left. A
// replaced file keeps its permission bits, narrowed to 0644 at most; a new one
// gets 0644 less the umask.
int WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size,
                        WriteMode mode = WriteMode::kReplace);

// The same, for contents that arrive in pieces: Append writes to the temporary
// file, Commit publishes it as WriteFileAtomically does, and an object destroyed
// or discarded before Commit removes the temporary and leaves the target alone.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& path, WriteMode mode = WriteMode::kReplace);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    // 0 while every step so far succeeded, otherwise the errno of the first failure.
    int error() const { return error_; }
    int Append(const void* data, size_t size);
    // 0 when the target now holds exactly the appended bytes.
    int Commit();
    void Discard();

private:
    std::filesystem::path path_;
    std::filesystem::path temporary_;
    WriteMode mode_;
    bool replacing_ = false;  // the target existed: the new file keeps its permissions
    unsigned permissions_ = 0644;
    int fd_ = -1;
    int error_ = 0;
};

// Writes every byte to a descriptor, going on after short writes: 0, or the errno
// of the failure (EIO when a write makes no progress).
int WriteAll(int fd, const void* data, size_t size);

// Reads a whole file: 0, or the errno of the failure (ENOENT when missing,
// EISDIR for a folder, EFBIG when it is larger than maxSize).
int ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes,
                  size_t maxSize = size_t{1} << 30);

// Removes the temporaries of `file` left by writers that were killed before they
// finished (their process is gone); those of running writers stay. Taking the
// file's lock and every completed write do this. The number removed.
int RemoveStaleTemporaries(const std::filesystem::path& file);

// The lock file that serialises writers of `file`: "<name>.lock" beside it.
std::filesystem::path LockFileFor(const std::filesystem::path& file);

// An exclusive advisory lock on the lock file of a file, held from construction
// to destruction. Blocks until the lock is free. The lock file is the user's
// own (platform/own_files.h): a link or another user's file at its name is
// refused with ELOOP or EPERM. Locks taken by separate
// FileLock objects exclude each other, in one process or in several; a thread
// must not lock one file twice.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& file);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // 0 when the lock is held, otherwise the errno of the failure.
    int error() const { return error_; }
    bool held() const { return error_ == 0; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// Called after a temporary file is complete and before it is renamed into
// place; lets a test stop the process at the moment that matters. Empty by
// default.
void SetAtomicWriteHookForTesting(std::function<void()> hook);

}  // namespace platform
