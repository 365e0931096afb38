#pragma once

#include "GlobalShortcut.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusMessage;
class QDBusPendingCallWatcher;

// A Wayland client cannot watch the keyboard of other clients: a desktop-wide
// key is asked of the desktop through the GlobalShortcuts portal, which may
// ask the user first and answers later. The exchange is open session, bind
// one shortcut, then listen for its activations; each answer comes as the
// Response signal of a request object whose path follows from our bus name
// and a token of ours, so we listen there before we ask. Where the portal
// or its interface is missing, or the user bound another key or none, the
// registration fails with a reason that tells the user to bind the command
// `stillmark capture` in the desktop's keyboard settings themselves.
class PortalShortcut final : public QObject, public GlobalShortcut::Grab {
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface =
        QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
    static inline const QString shortcutId = QStringLiteral("capture");

    // Starts asking on `bus`; `settled` runs once with the answer.
    PortalShortcut(QDBusConnection bus, GlobalShortcut::Pressed pressed,
                   GlobalShortcut::Settled settled);
    ~PortalShortcut() override; // closes the portal session

    // Whether the desktop's text for a key names Ctrl+Shift+1.
    static bool isHotKey(const QString &trigger);

private slots:
    void onSessionCreated(uint response, const QVariantMap &results);
    void onBound(uint response, const QVariantMap &results);
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                     const QVariantMap &options);

private:
    void checkInterface();
    void createSession();
    void bindShortcut();
    // Listens for the Response of the request `token` names, then sends `call`.
    void request(const QString &token, const char *slot, const QDBusMessage &call);
    void listen(const QString &request, const char *slot);
    void stopListening();
    void fail(const QString &why);
    void settle(GlobalShortcut::Registration registration);
    QString requestPath(const QString &token) const;

    QDBusConnection m_bus;
    GlobalShortcut::Pressed m_pressed;
    GlobalShortcut::Settled m_settled;
    QString m_session;
    QString m_listening; // the request whose Response we wait for
    const char *m_slot = nullptr;
    bool m_bound = false;
    bool m_settledOnce = false;
};

namespace WaylandPlatform {
// The hot key through the portal on `bus` (the session bus in the program).
GlobalShortcut::Grabbed grabHotKey(const QDBusConnection &bus, GlobalShortcut::Pressed pressed,
                                   GlobalShortcut::Settled settled);
} // namespace WaylandPlatform
