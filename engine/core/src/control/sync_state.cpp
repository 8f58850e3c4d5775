// The record shared by the maintenance worker and the host, guarded by the system-wide semaphore.

#include "engine_core/xbapi_cntrl.h"
#include "platform/sync.h"

namespace engine_cntrl {
namespace {

constexpr const char* kSyncSemaphoreName = "ANC Syncronized Semaphore";

// Holds the named semaphore for one field access. The semaphore is opened for the access only, so
// that every engine object of every process shares it without keeping it open.
class CSyncLock {
public:
    CSyncLock() {
        held_ = semaphore_.Create(kSyncSemaphoreName, 1, 3) && semaphore_.Wait(platform::kWaitForever);
    }
    ~CSyncLock() {
        if (held_) semaphore_.Release(1);
        semaphore_.Close();
    }
    CSyncLock(const CSyncLock&) = delete;
    CSyncLock& operator=(const CSyncLock&) = delete;

private:
    platform::NamedSemaphore semaphore_;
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
