#pragma once
// Named synchronisation objects shared between processes of one machine root.
// A named mutex is a lock file under the machine root's "run" folder held with an
// open-file-description lock, so the system releases it when its owner exits, even
// by a crash. Any name is allowed; it is mapped to a safe file name.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex() { Release(); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates the mutex and takes ownership. Returns false when another process
    // (or another NamedMutex object) already owns a mutex of that name, or when
    // its file cannot be had (error() tells which).
    bool Create(std::string_view name);
    bool IsOwned() const { return fd_ >= 0; }
    void Release();
    // Why the last Create failed: EAGAIN when another owner holds the mutex,
    // otherwise the errno of its file (ELOOP for a link at the name, EPERM for a
    // file that is not the user's own, ENOENT without a machine root); 0 after
    // a Create that succeeded.
    int error() const { return error_; }

    // True when some process owns a mutex of that name right now.
    static bool Exists(std::string_view name);
    // The file that stands for the mutex `name`; empty without a machine root.
    static std::filesystem::path FileOf(std::string_view name);

private:
    int fd_ = -1;
    int error_ = 0;
};

// Named counting semaphore and named event, shared by every process of the machine
// root and every copy of the platform code in one process: their state lives in a
// file of the run folder beside the mutexes, and it vanishes with the last handle
// (the next opener starts it afresh, also after a crash). Waits are timed on the
// process clock (platform/clock.h): with a test clock installed, a wait that is not
// satisfied at once advances that clock by its time limit instead of sleeping; a
// wait of kWaitForever always waits until another thread or process wakes it.
inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

class NamedSemaphore {
public:
    NamedSemaphore();
    ~NamedSemaphore();
    NamedSemaphore(const NamedSemaphore&) = delete;
    NamedSemaphore& operator=(const NamedSemaphore&) = delete;

    // Opens the semaphore of that name, creating it with `initial` of `maximum` counts
    // when no one holds it open. False when it cannot be opened.
    bool Create(std::string_view name, int32_t initial, int32_t maximum);
    bool IsOpen() const;
    void Close();
    // Takes one count: true when one was taken within the time limit.
    bool Wait(uint32_t milliseconds);
    // Gives counts back; false (nothing given) when that would pass the maximum.
    bool Release(int32_t count = 1);

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

class NamedEvent {
public:
    NamedEvent();
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Opens the event of that name, creating it (signalled or not) when no one holds
    // it open. A manual-reset event stays signalled until Reset; an auto-reset event
    // lets one waiter through and resets.
    bool Create(std::string_view name, bool manualReset, bool initiallySignalled);
    bool IsOpen() const;
    void Close();
    void Set();
    void Reset();
    // True when the event was signalled within the time limit.
    bool Wait(uint32_t milliseconds);

private:
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

// The engine's pause: a timed wait on the manual-reset event "CMDWAIT", so that a
// test can end every pause at once by signalling it beforehand. True when the
// event was signalled; when the event cannot be opened the pause still lasts its
// time and gives false.
bool EnginePause(uint32_t milliseconds);

}  // namespace platform
