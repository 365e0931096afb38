#include "GlobalShortcut.h"

#include <QObject>

GlobalShortcut::GlobalShortcut() : m_context(std::make_unique<QObject>()) {}

// The key goes first, so no press is queued while the queue is dropped.
GlobalShortcut::~GlobalShortcut() {
    m_grab.reset();
    m_context.reset();
}

int GlobalShortcut::registerShortcut() {
    if (m_grab)
        return 0;
    int status = 0;
    m_grab = grab([this] { queuePress(); }, status);
    return m_grab ? 0 : status;
}

bool GlobalShortcut::isRegistered() const {
    return m_grab != nullptr;
}

// The call is queued rather than made here, so it runs after the platform's
// event handling has returned; `action` is read only then, so a replacement
// made in between is the one that runs.
void GlobalShortcut::queuePress() {
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            if (action)
                action();
        },
        Qt::QueuedConnection);
}
