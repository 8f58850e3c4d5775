#include "shared_object.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include "platform/clock.h"
#include "platform/own_files.h"
#include "platform/sync.h"
#include "run_files.h"

namespace platform {
namespace {

constexpr uint32_t kMagic = 0x53594E31;  // "SYN1"

// Byte 0 of the file: openers take turns on it. Byte 1: every handle keeps a read
// lock on it, so a write lock there succeeds only for the one handle left.
constexpr off_t kOpenTurn = 0;
constexpr off_t kHolders = 1;

bool LockByte(int fd, short type, off_t byte, int command) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    while (fcntl(fd, command, &lock) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

SharedWords* Map(int fd) {
    void* address = mmap(nullptr, sizeof(SharedWords), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return address == MAP_FAILED ? nullptr : static_cast<SharedWords*>(address);
}

// With the opening turn held: maps the file, filling it first when no other handle
// holds the object, and joins its holders.
SharedWords* Attach(int fd, const SharedWords& fresh) {
    if (LockByte(fd, F_WRLCK, kHolders, F_OFD_SETLK)) {
        // Emptying the file first zeroes whatever a dead holder left in it.
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, sizeof(SharedWords)) != 0) return nullptr;
        SharedWords* words = Map(fd);
        if (words == nullptr) return nullptr;
        *words = fresh;
        words->magic = kMagic;
        if (!LockByte(fd, F_RDLCK, kHolders, F_OFD_SETLK)) {
            munmap(words, sizeof(SharedWords));
            return nullptr;
        }
        return words;
    }
    struct stat info {};
    if (!LockByte(fd, F_RDLCK, kHolders, F_OFD_SETLK) || fstat(fd, &info) != 0 ||
        info.st_size < static_cast<off_t>(sizeof(SharedWords)))
        return nullptr;
    SharedWords* words = Map(fd);
    if (words != nullptr && words->magic != kMagic) {
        munmap(words, sizeof(SharedWords));
        return nullptr;
    }
    return words;
}

// Takes the word by the rule if it allows; `seen` is the value last looked at.
bool TryTake(uint32_t& word, const TakeRule& rule, uint32_t& seen) {
    std::atomic_ref<uint32_t> value(word);
    seen = value.load();
    for (;;) {
        uint32_t next = seen;
        if (!rule(seen, next)) return false;
        if (next == seen || value.compare_exchange_weak(seen, next)) return true;
    }
}

timespec DeadlineAfter(uint32_t milliseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1'000'000;
    if (deadline.tv_nsec >= 1'000'000'000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1'000'000'000;
    }
    return deadline;
}

}  // namespace

bool SharedObjectFile::Open(const std::filesystem::path& path, const SharedWords& fresh) {
    Close();
    if (path.empty() || !MakeRunFolder(path)) return false;
    const int fd = OpenOwnFile(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0) return false;
    SharedWords* words = nullptr;
    if (LockByte(fd, F_WRLCK, kOpenTurn, F_OFD_SETLKW)) {
        words = Attach(fd, fresh);
        LockByte(fd, F_UNLCK, kOpenTurn, F_OFD_SETLK);
    }
    if (words == nullptr) {
        close(fd);  // also drops any lock taken on the way
        return false;
    }
    fd_ = fd;
    words_ = words;
    return true;
}

void SharedObjectFile::Close() {
    if (words_ != nullptr) munmap(words_, sizeof(SharedWords));
    words_ = nullptr;
    if (fd_ >= 0) close(fd_);  // leaves the holders; the last one out leaves a stale file
    fd_ = -1;
}

bool WaitOnWord(uint32_t& word, uint32_t milliseconds, const TakeRule& rule) {
    uint32_t seen = 0;
    if (TryTake(word, rule, seen)) return true;
    if (milliseconds == 0) return false;
    const bool bounded = milliseconds != kWaitForever;
    Clock& clock = CurrentClock();
    if (&clock != &SystemClock() && bounded) {
        clock.Sleep(milliseconds);
        return TryTake(word, rule, seen);
    }
    const timespec deadline = bounded ? DeadlineAfter(milliseconds) : timespec{};
    for (;;) {
        // Sleeps only while the word still holds the value seen, so no wake-up is lost.
        const long result = syscall(SYS_futex, &word, FUTEX_WAIT_BITSET, seen, bounded ? &deadline : nullptr,
                                    nullptr, FUTEX_BITSET_MATCH_ANY);
        const int error = result == 0 ? 0 : errno;
        if (TryTake(word, rule, seen)) return true;
        if (error != 0 && error != EAGAIN && error != EINTR) return false;  // time-out or failure
    }
}

void WakeAll(uint32_t& word) {
    syscall(SYS_futex, &word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace platform
