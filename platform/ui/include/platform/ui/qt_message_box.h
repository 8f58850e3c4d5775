#pragma once
// The message-box service on Qt: a QMessageBox run modally. A call from a worker
// thread is carried out on the GUI thread, the worker waiting for the answer.

#include "platform/ui/message_box.h"

namespace platform::ui {

class QtMessageBoxService : public MessageBoxService {
public:
    int Show(QWidget* owner, const QString& text, const QString& caption, unsigned flags) override;
};

}  // namespace platform::ui
