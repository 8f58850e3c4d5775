#pragma once
// Widgets live on the GUI thread. A worker that must change a box asks the GUI
// thread to do it and waits until it is done; the GUI thread must keep serving
// events meanwhile (a modal loop or a message pump), never wait for that worker.

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

template <typename Fn>
void RunOnGuiThread(QObject* context, Fn&& fn) {
    if (QThread::currentThread() == context->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
}

// Hands a call to the GUI thread without waiting; it is dropped when the
// context is destroyed first.
template <typename Fn>
void PostToGuiThread(QObject* context, Fn&& fn) {
    QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
}
