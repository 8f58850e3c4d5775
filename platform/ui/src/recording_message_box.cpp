/*
 * Records each message box instead of showing it and answers at once: from the queue first, then
 * with the default answer of the flags. One mutex guards both lists, so calls may come from
 * several threads.
 */
#include "platform/ui/recording_message_box.h"

namespace platform::ui {

int RecordingMessageBoxService::Show(QWidget* owner, const QString& text, const QString& caption,
                                     unsigned flags) {
    std::lock_guard lock(mutex_);
    shown_.push_back({owner, text, caption, flags});
    if (answers_.empty()) return DefaultAnswerOf(flags);
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

// The id is handed out as given, even if the box has no such button.
void RecordingMessageBoxService::Answer(int id) {
    std::lock_guard lock(mutex_);
    answers_.push_back(id);
}

std::vector<ShownMessageBox> RecordingMessageBoxService::Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void RecordingMessageBoxService::Clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
    answers_.clear();
}

}  // namespace platform::ui
