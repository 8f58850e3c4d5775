#pragma once
// Drives a modal dialog from inside its event loop: a step function runs on a
// zero-length timer until it says the script is done.

#include <QApplication>
#include <QTimer>
#include <functional>

class DialogDriver {
public:
    // step returns true when the script is over.
    explicit DialogDriver(std::function<bool()> step) : step_(std::move(step)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!done_ && step_()) done_ = true;
        });
        timer_.start(0);
    }
    bool Done() const { return done_; }

private:
    std::function<bool()> step_;
    QTimer timer_;
    bool done_ = false;
};
