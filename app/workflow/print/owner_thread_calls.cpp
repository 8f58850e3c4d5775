/*
 * Lets a worker thread have a call executed on the owner thread. Run queues the call and blocks
 * until it is done, while the owner must keep calling RunPending to empty the queue in order of
 * arrival. On the owner thread itself Run calls directly, since waiting there would never end.
 */
#include "workflow/print/owner_thread_calls.h"

namespace workflow {

void OwnerThreadCalls::Run(const std::function<void()>& call) {
    if (std::this_thread::get_id() == owner_) {
        call();
        return;
    }
    // Lives on the waiting worker's stack; the queue holds only its address, which stays valid
    // because Run returns only once done is set.
    Pending pending{&call};
    std::unique_lock lock(mutex_);
    queue_.push_back(&pending);
    finished_.wait(lock, [&] { return pending.done; });
}

void OwnerThreadCalls::RunPending() {
    for (;;) {
        Pending* pending = nullptr;
        {
            const std::lock_guard guard(mutex_);
            if (queue_.empty()) return;
            pending = queue_.front();
            queue_.pop_front();
        }
        // A call that throws still releases its worker; the exception goes on on
        // the owner thread.
        struct Release {
            OwnerThreadCalls& calls;
            Pending& pending;
            ~Release() {
                const std::lock_guard guard(calls.mutex_);
                pending.done = true;
                calls.finished_.notify_all();
            }
        } release{*this, *pending};
        (*pending->call)();
    }
}

}  // namespace workflow
