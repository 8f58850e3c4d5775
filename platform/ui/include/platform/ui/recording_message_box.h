#pragma once
// Test double of the message-box service: records every box and answers from a
// queue; with the queue empty it answers as the default button would.

#include <deque>
#include <mutex>
#include <vector>

#include "platform/ui/message_box.h"

namespace platform::ui {

struct ShownMessageBox {
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    unsigned flags = 0;
};

class RecordingMessageBoxService : public MessageBoxService {
public:
    int Show(QWidget* owner, const QString& text, const QString& caption, unsigned flags) override;

    // Queues the answer to the next box.
    void Answer(int id);
    std::vector<ShownMessageBox> Shown() const;
    void Clear();

private:
    mutable std::mutex mutex_;  // boxes may come from worker threads
    std::deque<int> answers_;
    std::vector<ShownMessageBox> shown_;
};

}  // namespace platform::ui
