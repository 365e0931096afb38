#include "GlobalShortcut.h"

#include "Platform.h"

#include <QObject>

GlobalShortcut::GlobalShortcut() : m_context(std::make_unique<QObject>()) {}

// The key goes first, so no press is queued while the queue is dropped.
GlobalShortcut::~GlobalShortcut() {
    m_grab.reset();
    m_context.reset();
}

GlobalShortcut::Registration GlobalShortcut::registerShortcut() {
    if (m_grab)
        return m_registration;
    QObject *context = m_context.get();
    Grabbed grabbed = Platform::grabHotKey(
        [this] { queuePress(); },
        [this, context](const Registration &registration) {
            QMetaObject::invokeMethod(
                context, [this, registration] { settle(registration); }, Qt::QueuedConnection);
        });
    m_registration = grabbed.registration;
    if (!m_registration.failed())
        m_grab = std::move(grabbed.grab);
    return m_registration;
}

void GlobalShortcut::settle(Registration registration) {
    m_registration = std::move(registration);
    if (m_registration.failed())
        m_grab.reset();
    if (onRegistration)
        onRegistration(m_registration);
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
