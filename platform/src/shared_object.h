#pragma once
// The state of one named semaphore or event, in a small file under the run folder
// that every process holding the object open maps, and the futex waits on it.

#include <cstdint>
#include <filesystem>
#include <functional>

namespace platform {

struct SharedWords {
    uint32_t magic;
    uint32_t value;  // the futex word: a semaphore's count, 1 while an event is signalled
    uint32_t maximum;
    uint32_t manualReset;
};

// One handle on a named object's file. The first handle to open it (no other
// handle in any process holds it) fills it with the fresh state, so the state of
// a process that died with the object open does not survive it.
class SharedObjectFile {
public:
    SharedObjectFile() = default;
    ~SharedObjectFile() { Close(); }
    SharedObjectFile(const SharedObjectFile&) = delete;
    SharedObjectFile& operator=(const SharedObjectFile&) = delete;

    bool Open(const std::filesystem::path& path, const SharedWords& fresh);
    void Close();
    bool IsOpen() const { return words_ != nullptr; }
    SharedWords& words() { return *words_; }

private:
    int fd_ = -1;
    SharedWords* words_ = nullptr;
};

// Decides from the value seen whether a waiter may pass, and the value it leaves.
using TakeRule = std::function<bool(uint32_t seen, uint32_t& next)>;

// Passes when the rule allows it, within the time limit on the process clock: a
// real timed wait on the system clock; on another (test) clock a wait that cannot
// pass at once advances that clock by its limit and looks once more. A wait
// without limit always waits for a wake-up.
bool WaitOnWord(uint32_t& word, uint32_t milliseconds, const TakeRule& rule);
// Wakes every waiter on the word, in any process.
void WakeAll(uint32_t& word);

}  // namespace platform
