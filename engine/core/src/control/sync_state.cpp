// The record shared by the maintenance worker and the host, guarded by the system-wide semaphore.

#include <filesystem>
#include <memory>
#include <mutex>

#include "engine_core/xbapi_cntrl.h"
#include "platform/machine_root.h"
#include "platform/sync.h"

namespace engine_cntrl {
namespace {

constexpr const char* kSyncSemaphoreName = "ANC Syncronized Semaphore";

// The named semaphore, opened once per machine root: opening it costs a file open, two locks and a
// mapping, and the worker and the host touch the record many times a second. Taking and giving back a
// count is safe from any thread on the one open object. The cache is made when this code is loaded, so
// that it outlives every engine object whose destruction still waits for its worker.
struct SemaphoreCache {
    std::mutex mutex;
    std::filesystem::path root;
    std::shared_ptr<platform::NamedSemaphore> semaphore;
} semaphoreCache;

std::shared_ptr<platform::NamedSemaphore> SyncSemaphore() {
    SemaphoreCache& cache = semaphoreCache;
    const std::lock_guard<std::mutex> lock(cache.mutex);
    const std::filesystem::path root = platform::MachineRoot();
    if (!cache.semaphore || cache.root != root) {
        auto fresh = std::make_shared<platform::NamedSemaphore>();
        cache.semaphore = fresh->Create(kSyncSemaphoreName, 1, 3) ? fresh : nullptr;
        cache.root = root;
    }
    return cache.semaphore;
}

// Holds the named semaphore for one field access.
class CSyncLock {
public:
    CSyncLock() : semaphore_(SyncSemaphore()) {
        held_ = semaphore_ && semaphore_->Wait(platform::kWaitForever);
    }
    ~CSyncLock() {
        if (held_) semaphore_->Release(1);
    }
    CSyncLock(const CSyncLock&) = delete;
    CSyncLock& operator=(const CSyncLock&) = delete;

private:
    std::shared_ptr<platform::NamedSemaphore> semaphore_;
    bool held_ = false;
};

}  // namespace

template <typename Access>
auto CSyncState::Locked(Access access) const {
    const std::lock_guard<std::mutex> own(mutex_);
    const CSyncLock shared;
    return access();
}

int32_t CSyncState::GetState() const {
    return Locked([&] { return state_; });
}
void CSyncState::SetState(int32_t state) {
    Locked([&] { state_ = state; });
}
int32_t CSyncState::GetResult() const {
    return Locked([&] { return result_; });
}
void CSyncState::SetResult(int32_t result) {
    Locked([&] { result_ = result; });
}
int32_t CSyncState::AddResult(int32_t amount) {
    return Locked([&] { return result_ += amount; });
}
bool CSyncState::IsContinue() const {
    return Locked([&] { return continue_ != 0; });
}
void CSyncState::SetContinue(bool go) {
    Locked([&] { continue_ = go ? 1 : 0; });
}
int32_t CSyncState::GetRetry() const {
    return Locked([&] { return retry_; });
}
void CSyncState::SetRetry(int32_t retry) {
    Locked([&] { retry_ = retry; });
}

}  // namespace engine_cntrl
