#include "platform/sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/clock.h"
#include "platform/machine_root.h"

namespace platform {
namespace {

// Lock files keep well below the usual 255-byte limit on a file name.
constexpr size_t kMaxEncodedName = 200;

bool IsPlainNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Maps a mutex name to a file name of its own: letters, digits, "-" and "_" stay,
// every other byte becomes %XX. The mapping is one-to-one and can produce neither
// a separator nor a dot, so no name reaches outside the run folder. Names too long
// for a file name keep a prefix and add a hash of the whole name.
std::string LockFileName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : name) {
        if (IsPlainNameChar(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    if (encoded.size() > kMaxEncodedName) {
        uint64_t hash = 14695981039346656037ull;  // FNV-1a
        for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
        encoded.resize(kMaxEncodedName - 17);
        encoded += '~';
        for (int shift = 60; shift >= 0; shift -= 4) encoded += kHex[(hash >> shift) & 0x0F];
    }
    return "mutex-" + encoded;
}

std::filesystem::path LockFilePath(std::string_view name) {
    return MachineRoot() / "run" / LockFileName(name);
}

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
    const std::filesystem::path path = LockFilePath(name);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    flock lock = WholeFileLock();
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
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
    const int fd = open(LockFilePath(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    flock lock = WholeFileLock();
    const bool owned = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(fd);
    return owned;
}

}  // namespace platform

// In-process stand-in for the named semaphore and event: objects of one name share
// their state within this copy of the platform code. Waits poll the process clock.
namespace platform {
namespace {

struct NamedState {
    std::mutex mutex;
    int32_t count = 0;
    int32_t maximum = 0;
    bool manualReset = true;
};

std::shared_ptr<NamedState> OpenNamed(std::string_view kind, std::string_view name, bool& created) {
    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<NamedState>, std::less<>> registry;
    const std::lock_guard<std::mutex> lock(registryMutex);
    const std::string key = std::string(kind) + ":" + std::string(name);
    if (auto existing = registry[key].lock()) {
        created = false;
        return existing;
    }
    auto state = std::make_shared<NamedState>();
    registry[key] = state;
    created = true;
    return state;
}

// Polls `take` until it succeeds or the time limit passes on the process clock.
template <typename Take>
bool WaitOnClock(uint32_t milliseconds, Take take) {
    constexpr uint32_t kStep = 5;
    Clock& clock = CurrentClock();
    const uint32_t start = clock.TickCount();
    for (;;) {
        if (take()) return true;
        const uint32_t elapsed = clock.TickCount() - start;
        if (milliseconds != kWaitForever && elapsed >= milliseconds) return false;
        const uint32_t left = milliseconds == kWaitForever ? kStep : milliseconds - elapsed;
        clock.Sleep(left < kStep ? left : kStep);
    }
}

}  // namespace

struct NamedSemaphore::Shared {
    std::shared_ptr<NamedState> state;
};

NamedSemaphore::NamedSemaphore() = default;
NamedSemaphore::~NamedSemaphore() = default;

bool NamedSemaphore::Create(std::string_view name, int32_t initial, int32_t maximum) {
    if (maximum <= 0 || initial < 0 || initial > maximum) return false;
    bool created = false;
    shared_ = std::make_unique<Shared>();
    shared_->state = OpenNamed("semaphore", name, created);
    if (created) {
        shared_->state->count = initial;
        shared_->state->maximum = maximum;
    }
    return true;
}

bool NamedSemaphore::IsOpen() const {
    return shared_ != nullptr;
}

void NamedSemaphore::Close() {
    shared_.reset();
}

bool NamedSemaphore::Wait(uint32_t milliseconds) {
    if (!shared_) return false;
    NamedState& state = *shared_->state;
    return WaitOnClock(milliseconds, [&] {
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (state.count <= 0) return false;
        --state.count;
        return true;
    });
}

bool NamedSemaphore::Release(int32_t count) {
    if (!shared_ || count <= 0) return false;
    NamedState& state = *shared_->state;
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.count > state.maximum - count) return false;
    state.count += count;
    return true;
}

struct NamedEvent::Shared {
    std::shared_ptr<NamedState> state;
};

NamedEvent::NamedEvent() = default;
NamedEvent::~NamedEvent() = default;

bool NamedEvent::Create(std::string_view name, bool manualReset, bool initiallySignalled) {
    bool created = false;
    shared_ = std::make_unique<Shared>();
    shared_->state = OpenNamed("event", name, created);
    if (created) {
        shared_->state->manualReset = manualReset;
        shared_->state->count = initiallySignalled ? 1 : 0;
    }
    return true;
}

bool NamedEvent::IsOpen() const {
    return shared_ != nullptr;
}

void NamedEvent::Close() {
    shared_.reset();
}

void NamedEvent::Set() {
    if (!shared_) return;
    const std::lock_guard<std::mutex> lock(shared_->state->mutex);
    shared_->state->count = 1;
}

void NamedEvent::Reset() {
    if (!shared_) return;
    const std::lock_guard<std::mutex> lock(shared_->state->mutex);
    shared_->state->count = 0;
}

bool NamedEvent::Wait(uint32_t milliseconds) {
    if (!shared_) return false;
    NamedState& state = *shared_->state;
    return WaitOnClock(milliseconds, [&] {
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (state.count == 0) return false;
        if (!state.manualReset) state.count = 0;
        return true;
    });
}

bool EnginePause(uint32_t milliseconds) {
    NamedEvent event;
    return event.Create("CMDWAIT", true, false) && event.Wait(milliseconds);
}

}  // namespace platform
