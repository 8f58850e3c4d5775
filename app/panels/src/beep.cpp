/*
 * Counts beeps in a live ScopedBeepCounter instead of sounding them; with none registered,
 * MessageBeep passes to QApplication::beep.
 */
#include "app/panels/beep.h"

#include <QApplication>

namespace {

std::atomic<ScopedBeepCounter*> counter{nullptr};

}  // namespace

void MessageBeep() {
    if (ScopedBeepCounter* c = counter.load()) {
        ++c->count_;
        return;
    }
    QApplication::beep();
}

ScopedBeepCounter::ScopedBeepCounter() {
    counter.store(this);
}

ScopedBeepCounter::~ScopedBeepCounter() {
    counter.store(nullptr);
}
