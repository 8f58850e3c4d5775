#pragma once
// The halftone engine's one pool of worker threads. A halftone object starts its pool when it is made
// and stops it when it is deleted, so no thread outlives the object (nor a plug-in's unloading). A
// band hands its independent pieces (the planes) to Run, which returns only when every piece is
// done: the library's one call at a time stands. Nothing is started or allocated per band.

#include <cstdint>

class HtWorkerPool {
public:
    // workers - 1 threads; the calling thread is the last worker. 1 runs everything on the caller.
    explicit HtWorkerPool(int32_t workers);
    ~HtWorkerPool();
    HtWorkerPool(const HtWorkerPool&) = delete;
    HtWorkerPool& operator=(const HtWorkerPool&) = delete;

    int32_t workers() const { return workers_; }

    // Runs task(context, i) for i = 0 .. count - 1 over the workers; returns when all are done.
    void Run(int32_t count, void (*task)(void* context, int32_t index), void* context);

    template <class Fn>
    void ForEach(int32_t count, Fn& fn) {
        Run(
            count, [](void* context, int32_t index) { (*static_cast<Fn*>(context))(index); }, &fn);
    }

private:
    struct Shared;
    void WorkerLoop();

    int32_t workers_;
    Shared* shared_;
};

// The most pieces a band hands to the pool at once: its planes, eight at most.
inline constexpr int32_t kHtMostPiecesAtOnce = 8;

// The cores this process may run on (its affinity mask), at least 1.
int32_t HtUsableCores();

// The worker count of the halftone objects made from now on: the setting TRESSELON_HT_WORKERS in
// the environment when it holds a count of 1 or more, else the cores the process may run on, at most
// the pieces a band runs at once. More workers than free cores only wait on each other. 1 keeps
// every band on the caller's thread.
int32_t HtWorkerCount();
