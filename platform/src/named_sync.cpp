// Named semaphores and events: their state lives in a file of the run folder that
// every holder maps, and waiters sleep on it with futex waits that any process can
// end.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/clock.h"
#include "platform/sync.h"
#include "run_files.h"
#include "shared_object.h"

namespace platform {

struct NamedSemaphore::Shared {
    SharedObjectFile file;
};

NamedSemaphore::NamedSemaphore() = default;
NamedSemaphore::~NamedSemaphore() = default;

bool NamedSemaphore::Create(std::string_view name, int32_t initial, int32_t maximum) {
    Close();
    if (maximum <= 0 || initial < 0 || initial > maximum) return false;
    auto shared = std::make_unique<Shared>();
    const SharedWords fresh{0, static_cast<uint32_t>(initial), static_cast<uint32_t>(maximum), 0};
    if (!shared->file.Open(RunFilePath("semaphore", name), fresh)) return false;
    shared_ = std::move(shared);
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
    return WaitOnWord(shared_->file.words().value, milliseconds, [](uint32_t seen, uint32_t& next) {
        if (seen == 0) return false;
        next = seen - 1;
        return true;
    });
}

bool NamedSemaphore::Release(int32_t count) {
    if (!shared_ || count <= 0) return false;
    SharedWords& words = shared_->file.words();
    std::atomic_ref<uint32_t> value(words.value);
    const uint32_t added = static_cast<uint32_t>(count);
    uint32_t seen = value.load();
    do {
        if (seen > words.maximum || added > words.maximum - seen) return false;
    } while (!value.compare_exchange_weak(seen, seen + added));
    WakeAll(words.value);
    return true;
}

struct NamedEvent::Shared {
    SharedObjectFile file;
};

NamedEvent::NamedEvent() = default;
NamedEvent::~NamedEvent() = default;

bool NamedEvent::Create(std::string_view name, bool manualReset, bool initiallySignalled) {
    Close();
    auto shared = std::make_unique<Shared>();
    const SharedWords fresh{0, initiallySignalled ? 1u : 0u, 1, manualReset ? 1u : 0u};
    if (!shared->file.Open(RunFilePath("event", name), fresh)) return false;
    shared_ = std::move(shared);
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
    SharedWords& words = shared_->file.words();
    std::atomic_ref<uint32_t>(words.value).store(1);
    WakeAll(words.value);
}

void NamedEvent::Reset() {
    if (!shared_) return;
    std::atomic_ref<uint32_t>(shared_->file.words().value).store(0);
}

bool NamedEvent::Wait(uint32_t milliseconds) {
    if (!shared_) return false;
    SharedWords& words = shared_->file.words();
    const bool manualReset = words.manualReset != 0;
    return WaitOnWord(words.value, milliseconds, [manualReset](uint32_t seen, uint32_t& next) {
        if (seen == 0) return false;
        next = manualReset ? seen : 0;  // an auto-reset event lets one waiter through
        return true;
    });
}

namespace {

// Opening the pause event costs a file open, two locks and a mapping, and monitors pause many times a
// second: the event stays open for the run file it was opened on. Threads share the open event
// (waiting does not change the object); a new machine root opens the event afresh. The cache is made
// when this code is loaded, not at its first use, so that it outlives every object of a plug-in
// whose destruction still waits for a worker that pauses.
struct PauseEventCache {
    std::mutex mutex;
    std::filesystem::path path;
    std::shared_ptr<NamedEvent> event;
} pauseEventCache;

}  // namespace

bool EnginePause(uint32_t milliseconds) {
    PauseEventCache& cache = pauseEventCache;
    std::shared_ptr<NamedEvent> opened;
    {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        const std::filesystem::path path = RunFilePath("event", "CMDWAIT");
        if (!cache.event || cache.path != path) {
            auto fresh = std::make_shared<NamedEvent>();
            cache.event = fresh->Create("CMDWAIT", true, false) ? fresh : nullptr;
            cache.path = path;
        }
        opened = cache.event;
    }
    if (opened) return opened->Wait(milliseconds);
    // Without the event (no run folder) the pause still lasts its time.
    CurrentClock().Sleep(milliseconds);
    return false;
}

}  // namespace platform
