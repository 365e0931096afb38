/*
 * Answers D-Bus calls in place of a desktop's screenshot portal, permission store and notification
 * server, and keeps what the calls carried. The constructors export the object's slots before they
 * claim the service name, so a caller that sees the name finds the object already there. The
 * portal and the permission store take their answers from public fields, read when the call
 * arrives.
 */
#include "FakeDesktop.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>
#include <QUrl>

FakeScreenshotPortal::FakeScreenshotPortal(QDBusConnection bus) : m_bus(bus) {
    m_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                         QDBusConnection::ExportAllSlots);
    m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

FakeScreenshotPortal::~FakeScreenshotPortal() {
    m_bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

QDBusObjectPath FakeScreenshotPortal::Screenshot(const QString &, const QVariantMap &options) {
    requests << options;
    // A unique bus name loses its colon and has its dots made underscores: ":1.42" becomes "1_42",
    // so with the token "t1" the path ends in request/1_42/t1. The caller can work this path out
    // before it calls, and listen there in time.
    QString sender = message().service().mid(1);
    sender.replace(u'.', u'_');
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    if (code) {
        // The answer is settled now and copied into the timer's function: a test that changes
        // `code` or `file` before the event loop turns does not alter it. With `this` as the
        // timer's context, nothing is sent once the portal is destroyed.
        const uint answer = *code;
        const QVariantMap results{
            {QStringLiteral("uri"), QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}};
        // After the call's own reply, as the portal does.
        QTimer::singleShot(0, this, [this, path, answer, results] {
            QDBusMessage response = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            response << answer << (answer == 0 ? results : QVariantMap());
            m_bus.send(response);
            answeredOn << path;
        });
    }
    return QDBusObjectPath(path);
}

FakePermissionStore::FakePermissionStore(QDBusConnection bus) : m_bus(bus) {
    qDBusRegisterMetaType<QMap<QString, QStringList>>();
    m_bus.registerObject(QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"), this,
                         QDBusConnection::ExportAllSlots);
    m_bus.registerService(QStringLiteral("org.freedesktop.impl.portal.PermissionStore"));
}

FakePermissionStore::~FakePermissionStore() {
    m_bus.unregisterService(QStringLiteral("org.freedesktop.impl.portal.PermissionStore"));
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"));
}

QMap<QString, QStringList> FakePermissionStore::Lookup(const QString &table, const QString &id,
                                                       QDBusVariant &data) {
    ++lookups;
    // The reply carries this argument too, and D-Bus cannot marshal an invalid variant, hence the
    // empty byte array.
    data = QDBusVariant(QVariant(QByteArray()));
    // An error reply marks the call as answered, so the map returned below is not sent after it.
    if (table != u"screenshot" || id != u"screenshot" || entries.isEmpty())
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("No entry for %1").arg(id));
    return entries;
}

FakeNotifications::FakeNotifications(QDBusConnection bus) {
    bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                       QDBusConnection::ExportAllSlots);
    bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint FakeNotifications::Notify(const QString &app, uint replaces, const QString &,
                               const QString &summary, const QString &body, const QStringList &,
                               const QVariantMap &hints, int expiry) {
    // A replacement keeps the id it names, and a new notice takes the next one, from 1. Two new
    // notices get 1 and 2; one that replaces 1 gets 1 again, and the next new one 3.
    const uint id = replaces != 0 ? replaces : ++m_next;
    shown.append({app, replaces, summary, body, hints, expiry, id});
    return id;
}

void FakeNotifications::CloseNotification(uint id) {
    closed << id;
}
