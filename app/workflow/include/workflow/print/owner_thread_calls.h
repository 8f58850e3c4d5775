#pragma once
// Calls a worker hands to the thread that waits for it. The entry list and the
// windows belong to the user-interface thread, which keeps dispatching messages
// (the drying timer among them) while the print worker runs; a change the worker
// makes to them runs on that thread, between two rounds of its message loop, and
// the worker waits until it is done.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace workflow {

class OwnerThreadCalls {
public:
    // The calling thread is the owner.
    OwnerThreadCalls() : owner_(std::this_thread::get_id()) {}
    OwnerThreadCalls(const OwnerThreadCalls&) = delete;
    OwnerThreadCalls& operator=(const OwnerThreadCalls&) = delete;

    // Runs call on the owner thread and returns once it has run; on the owner
    // thread itself it runs at once. The owner must be running RunPending.
    void Run(const std::function<void()>& call);
    // On the owner thread: runs the calls handed over so far.
    void RunPending();

private:
    struct Pending {
        const std::function<void()>* call;
        bool done = false;
    };

    const std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::deque<Pending*> queue_;
};

}  // namespace workflow
