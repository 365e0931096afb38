// The desktop's notices (org.freedesktop.Notifications) stand in for a
// notice window of ours where we cannot place one. Each replaces the one
// shown before it, as a new notice window would, and none stays in the
// notice history once gone.

#include "Backends.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

class DBusNotice final : public DesktopNotice {
public:
    explicit DBusNotice(const QDBusConnection &bus) : m_bus(bus) {}

    void show(const QString &text, std::chrono::milliseconds expiry) override {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        call << QStringLiteral("Stillmark") << m_shown << QStringLiteral("stillmark") << text
             << QString() << QStringList()
             << QVariantMap{{QStringLiteral("transient"), true},
                            {QStringLiteral("desktop-entry"), QStringLiteral("stillmark")}}
             << int(expiry.count());
        m_closeWhenKnown = false;
        ++m_pending;
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), &m_context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context, [this, watcher] {
            watcher->deleteLater();
            --m_pending;
            const QDBusPendingReply<uint> reply(*watcher);
            if (!reply.isError())
                m_shown = reply.value();
            if (m_closeWhenKnown && m_pending == 0)
                hide();
        });
    }

    void hide() override {
        if (m_pending > 0) {
            m_closeWhenKnown = true; // the notice has no number yet
            return;
        }
        m_closeWhenKnown = false;
        if (m_shown == 0)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                           QStringLiteral("CloseNotification"));
        call << std::exchange(m_shown, 0u);
        m_bus.call(call, QDBus::NoBlock);
    }

private:
    QDBusConnection m_bus;
    QObject m_context; // answers still on their way die with the notice
    uint m_shown = 0;  // the desktop's number for the notice shown last
    int m_pending = 0;
    bool m_closeWhenKnown = false;
};

} // namespace

std::unique_ptr<DesktopNotice> WaylandPlatform::desktopNotice() {
    return desktopNotice(QDBusConnection::sessionBus());
}

std::unique_ptr<DesktopNotice> WaylandPlatform::desktopNotice(const QDBusConnection &bus) {
    return std::make_unique<DBusNotice>(bus);
}
