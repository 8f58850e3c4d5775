/*
 * Writes files whole: the bytes go to a temporary beside the target, are flushed, and then take
 * the target's name in one step, so a reader sees the old contents or the new but no mixture. An
 * AtomicFileWriter opens its temporary when built, takes bytes through Append and publishes them
 * in Commit; the first error sticks and is what later calls return. Process ids in the
 * temporaries' names let a later Commit or FileLock remove what a crashed writer left. FileLock
 * serialises processes that read, change and rewrite the same file.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "platform/never_destroyed.h"
#include "platform/own_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::function<void()>& WriteHook() {
    static NeverDestroyed<std::function<void()>> hook;
    return hook.get();
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, so that a failure of the final flush is seen.
    int Close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// A bare name such as "a.cfg" has an empty parent, which can be neither opened nor listed; "."
// stands for it.
fs::path FolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// A fresh temporary beside the target: a hidden name that no listing of the
// folder takes for a real file, unique between processes and threads.
int CreateTemporary(const fs::path& path, mode_t mode, fs::path& temporary) {
    // Process 4321 writing "a.cfg" first might get ".a.cfg.4321.0.0c0ffee1.tmp". The counter
    // separates threads and writes of one process; the random part avoids a leftover of an earlier
    // process with the same id.
    static std::atomic<uint64_t> counter{0};
    thread_local std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%d.%llu.%08llx.tmp", static_cast<int>(::getpid()),
                      static_cast<unsigned long long>(counter.fetch_add(1)),
                      static_cast<unsigned long long>(random() & 0xffffffffu));
        std::string name(".");
        name += path.filename().string();
        name += suffix;
        // It must be in the target's own folder, because a rename cannot cross file systems.
        temporary = FolderOf(path) / name;
        const int fd = CreateOwnFile(temporary, mode);
        // Only a taken name is worth another attempt; any other error would come back each time.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The writer's process id in a temporary name of `file` (".<name>.<pid>.<n>.<random>.tmp"),
// or 0 when the name is not one.
pid_t TemporaryOwner(const std::string& temporaryName, const std::string& fileName) {
    const std::string prefix = "." + fileName + ".";
    const std::string suffix = ".tmp";
    if (temporaryName.size() <= prefix.size() + suffix.size() || temporaryName.compare(0, prefix.size(), prefix) != 0 ||
        temporaryName.compare(temporaryName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    long pid = 0;
    int used = 0;
    unsigned long long count = 0, random = 0;
    const std::string rest = temporaryName.substr(prefix.size());
    // %n is not counted in the result of 3, and used stays 0 unless ".tmp" matched, so comparing
    // it with the length refuses trailing text. For file "a", ".a.b.4321.7.00c0ffee.tmp" leaves
    // "b.4321...", which fails at %ld: it belongs to "a.b". An id of 0 or less is refused because
    // kill would take it for a group of processes.
    if (std::sscanf(rest.c_str(), "%ld.%llu.%llx.tmp%n", &pid, &count, &random, &used) != 3 ||
        static_cast<size_t>(used) != rest.size() || pid <= 0)
        return 0;
    return static_cast<pid_t>(pid);
}

int SyncFolder(const fs::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

// Moves the complete temporary into place: over the target, or only when the
// target does not exist yet.
int Publish(const fs::path& temporary, const fs::path& path, WriteMode mode) {
    if (mode == WriteMode::kReplace) return ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    // The constructor's check is old by now; this call tests and renames in one step, so a file
    // created meanwhile gives EEXIST.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without a no-replace rename still refuse to link over a name.
    if (::link(temporary.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temporary.c_str());
    // The target is complete even if the unlink failed; the extra name goes once this process has
    // ended and the stale temporaries are next removed.
    return 0;
}

}  // namespace

// Returns 0 or an errno. A write may take fewer bytes than asked: of 10 bytes with 6 taken, the
// loop goes on with the last 4.
int WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // Zero bytes taken sets no errno and would otherwise repeat for ever.
        if (n == 0) return EIO;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

AtomicFileWriter::AtomicFileWriter(const fs::path& path, WriteMode mode) : path_(path), mode_(mode) {
    if (path.filename().empty()) {
        error_ = EINVAL;
        return;
    }
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            error_ = EISDIR;
            return;
        }
        // Refuses early, before anything is written; Publish makes the binding check.
        if (mode == WriteMode::kCreateNew) {
            error_ = EEXIST;
            return;
        }
        // Permissions 0775 become 0644, while 0600 stays 0600.
        replacing_ = true;
        // Nobody else gets to change what the program writes, nor to run it.
        permissions_ = existing.st_mode & 0644;
    }
    fd_ = CreateTemporary(path, permissions_, temporary_);
    if (fd_ < 0) error_ = errno;
}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

int AtomicFileWriter::Append(const void* data, size_t size) {
    if (error_ == 0 && fd_ < 0) error_ = EBADF;  // already committed or discarded
    if (error_ == 0) error_ = WriteAll(fd_, data, size);
    return error_;
}

int AtomicFileWriter::Commit() {
    if (error_ == 0 && fd_ < 0) error_ = EBADF;
    // The umask reduced the mode at creation: with umask 077, a 0644 target got a 0600 temporary.
    // fchmod ignores the umask and restores 0644.
    if (error_ == 0 && replacing_ && ::fchmod(fd_, permissions_) != 0) error_ = errno;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an empty or partial file.
    if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
    if (fd_ >= 0) {
        if (::close(std::exchange(fd_, -1)) != 0 && error_ == 0) error_ = errno;
    }
    // The temporary is complete and closed here and the target still untouched, so a test can act
    // at the moment before publication.
    if (error_ == 0 && WriteHook()) WriteHook()();
    if (error_ == 0) error_ = Publish(temporary_, path_, mode_);
    if (error_ != 0) {
        Discard();
        return error_;
    }
    temporary_.clear();
    RemoveStaleTemporaries(path_);
    // The rename is only durable once the folder is flushed.
    error_ = SyncFolder(FolderOf(path_));
    return error_;
}

// Does nothing after a successful Commit, which has cleared temporary_. Otherwise a writer without
// an error gets ECANCELED, so later calls cannot pass for success.
void AtomicFileWriter::Discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    if (error_ == 0) error_ = ECANCELED;
}

int WriteFileAtomically(const fs::path& path, const void* data, size_t size, WriteMode mode) {
    AtomicFileWriter writer(path, mode);
    if (writer.Append(data, size) != 0) return writer.error();
    return writer.Commit();
}

int ReadWholeFile(const fs::path& path, std::vector<uint8_t>& bytes, size_t maxSize) {
    bytes.clear();
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return errno;
    if (S_ISDIR(status.st_mode)) return EISDIR;
    // Refuses a large regular file before reading it. The loop counts again, since a pipe has no
    // size to check and a file may grow while it is read.
    if (S_ISREG(status.st_mode) && static_cast<uint64_t>(status.st_size) > maxSize) return EFBIG;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (bytes.size() + static_cast<size_t>(got) > maxSize) return EFBIG;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

// Signal 0 only asks whether a process exists. This process's own id always does, so temporaries
// of its other threads are kept.
int RemoveStaleTemporaries(const fs::path& file) {
    const std::string fileName = file.filename().string();
    if (fileName.empty()) return 0;
    std::error_code ec;
    fs::directory_iterator entries(FolderOf(file), ec);
    int removed = 0;
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const pid_t owner = TemporaryOwner(entries->path().filename().string(), fileName);
        // A writer that is still running (or that this process cannot see) keeps its temporary.
        if (owner == 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        if (::unlink(entries->path().c_str()) == 0) ++removed;
    }
    return removed;
}

// The lock needs a file of its own: each rename puts a new file at the target's name, and a lock
// on the old one would no longer keep others out.
fs::path LockFileFor(const fs::path& file) {
    return FolderOf(file) / (file.filename().string() + ".lock");
}

// Waits without limit for the present holder. A failure shows only in error_, and the lock is then
// not held.
FileLock::FileLock(const fs::path& file) {
    // Private: another user who could open the lock file could also hold its lock.
    fd_ = OpenOwnFile(LockFileFor(file), O_RDWR | O_CREAT, 0600);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        ::close(std::exchange(fd_, -1));
        return;
    }
    RemoveStaleTemporaries(file);
}

FileLock::~FileLock() {
    // The lock file stays in place: if it were deleted, one process could hold the old file while
    // another locked a new one of the same name.
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

// An empty function removes the hook, as Commit tests for one before calling.
void SetAtomicWriteHookForTesting(std::function<void()> hook) {
    WriteHook() = std::move(hook);
}

}  // namespace platform
