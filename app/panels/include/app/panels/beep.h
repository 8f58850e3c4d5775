#pragma once
// The default beep of refused input. Tests count the beeps instead of hearing them.

#include <atomic>

void MessageBeep();

class ScopedBeepCounter {
public:
    ScopedBeepCounter();
    ~ScopedBeepCounter();
    ScopedBeepCounter(const ScopedBeepCounter&) = delete;
    ScopedBeepCounter& operator=(const ScopedBeepCounter&) = delete;
    int Count() const { return count_.load(); }
    void Reset() { count_ = 0; }

private:
    friend void MessageBeep();
    std::atomic<int> count_{0};
};
