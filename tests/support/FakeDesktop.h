#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Stand-ins for the desktop's services, each on a bus connection of its own:
// what they were asked is kept, and what they answer is set by the test.

// The portal's screenshot: the request object's path is made from the
// caller's bus name and its token, and its Response is sent (or not) after
// the call has returned.
class FakeScreenshotPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    explicit FakeScreenshotPortal(QDBusConnection bus);
    ~FakeScreenshotPortal() override; // gives the name up for the next stand-in

    // The code of the next Response, or none at all.
    std::optional<uint> code = 0;
    // The file named in a Response of code 0.
    QString file;
    QList<QVariantMap> requests; // the options of each call
    QStringList answeredOn;      // the request paths a Response went out on

public slots:
    QDBusObjectPath Screenshot(const QString &parentWindow, const QVariantMap &options);

private:
    QDBusConnection m_bus;
};

// The permission store's table "screenshot": the entries of id "screenshot"
// (application id to its permissions); none at all is the store's NotFound.
class FakePermissionStore : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.PermissionStore")
public:
    explicit FakePermissionStore(QDBusConnection bus);
    ~FakePermissionStore() override;

    QMap<QString, QStringList> entries;
    int lookups = 0;

private:
    QDBusConnection m_bus;

public slots: // NOLINT(readability-redundant-access-specifiers): Qt's slot section
    QMap<QString, QStringList> Lookup(const QString &table, const QString &id, QDBusVariant &data);
};

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotifications(QDBusConnection bus);

    struct Notice {
        QString app;
        uint replaces;
        QString summary;
        QString body;
        QVariantMap hints;
        int expiry;
        uint id;
    };
    QList<Notice> shown;
    QList<uint> closed;

public slots:
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints,
                int expiry);
    void CloseNotification(uint id);

private:
    uint m_next = 0;
};
