#include "KeyRouting.h"

#include <QPointer>
#include <QWindow>

namespace KeyRouting {

namespace {

// One capture at a time takes the keyboard, so one of each for the process.
QPointer<QWindow> &holder() {
    static QPointer<QWindow> window;
    return window;
}

QPointer<QWindow> &owner() {
    static QPointer<QWindow> window;
    return window;
}

} // namespace

void setOwner(QWindow *window) {
    owner() = window;
}

bool grab(QWindow *window) {
    if (!window || !window->setKeyboardGrabEnabled(true))
        return false;
    holder() = window;
    return true;
}

void release(QWindow *window) {
    if (!window || holder() != window)
        return;
    holder() = nullptr;
    window->setKeyboardGrabEnabled(false);
}

QWindow *redirect(const QWindow *receiver) {
    QWindow *meant = owner();
    if (!meant || meant == receiver || !meant->isVisible())
        return nullptr;
    return meant;
}

} // namespace KeyRouting
