// On Wayland no client may read the screen: the desktop portal takes the
// picture for us (org.freedesktop.portal.Screenshot). It answers in two
// steps: the call returns a request object at once, and the picture comes
// later as that object's Response signal. The request's path follows from
// our bus name and a token of ours, so the signal is listened for before the
// call goes out and cannot slip by in between. The picture is one PNG of the
// whole layout in a file that others can read: it is read, deleted at once,
// and cut into one image per screen on a worker, so the interface stays live.
// A portal that is not there, or never answers, ends the grab with an error
// after a bounded wait; a refusal ends it on the permission road.

#include "Backends.h"
#include "PortalResponse_wayland.h"
#include "ScreenLayout.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <thread>
#include <utility>

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kStore = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString kStorePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");

QString noAnswer() {
    return QStringLiteral("O serviço de captura de tela do sistema não respondeu.");
}

QString noImage() {
    return QStringLiteral("O serviço de captura de tela do sistema não entregou a imagem.");
}

// The errors of a portal that is not running, or runs without screenshots.
bool isAbsence(QDBusError::ErrorType type) {
    switch (type) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::Disconnected:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        return false;
    }
}

// Where the portal puts the request of `sender` (":1.42") made with `token`.
QString requestPath(const QString &sender, const QString &token) {
    QString name = sender.startsWith(u':') ? sender.mid(1) : sender;
    name.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(name, token);
}

using Images = std::variant<QList<QImage>, QString>;

// On the worker: the file goes before anything can fail, then the cutting.
Images readLayout(const QString &file, const QRect &layout,
                  const QList<ScreenLayout::Place> &places) {
    QFile input(file);
    const bool opened = input.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? input.readAll() : QByteArray();
    input.close();
    QFile::remove(file);
    QImage image;
    if (!opened || !image.loadFromData(bytes))
        return noImage();
    return ScreenLayout::cut(image, layout, places);
}

// The windows of ours that are up when a grab starts: the portal's picture
// shows them as they are, so they are hidden for it and shown again.
class HiddenWindows {
public:
    void hide() {
        m_hidden.clear();
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && !widget->testAttribute(Qt::WA_DontShowOnScreen)) {
                widget->hide();
                m_hidden << widget;
            }
        }
    }
    void showAgain() {
        for (const QPointer<QWidget> &widget : std::exchange(m_hidden, {}))
            if (widget)
                widget->show();
    }

private:
    QList<QPointer<QWidget>> m_hidden;
};

class WaylandScreenGrabber final : public ScreenGrabber {
public:
    WaylandScreenGrabber(const QDBusConnection &bus, std::unique_ptr<HiddenWindows> own,
                         std::chrono::milliseconds timeout)
        : m_bus(bus), m_own(std::move(own)), m_timeout(timeout) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
            closeRequest();
            finish(noAnswer());
        });
        m_receiver.received = [this](uint code, const QVariantMap &results) {
            response(code, results);
        };
        refreshPermission();
    }

    ~WaylandScreenGrabber() override {
        if (m_done)
            closeRequest();
        unsubscribe();
        if (m_worker.joinable())
            m_worker.join(); // reading and cutting one file: it ends by itself
        if (m_own)
            m_own->showAgain();
    }

    bool hasPermission() const override {
        refreshPermission();
        return !m_refused && m_storeAllows;
    }

    // The portal asks the user itself, where it asks at all: the next grab
    // goes to it again.
    void requestPermission() override { m_refused = false; }

    void grab(const QList<QScreen *> &screens, std::function<void(Result)> done) override {
        if (m_worker.joinable())
            m_worker.join(); // it posted its answer already; it is only ending
        m_done = std::move(done);
        ++m_serial;
        m_screens.clear();
        m_places.clear();
        for (QScreen *screen : screens) {
            if (!screen) {
                post(QStringLiteral("A tela não existe mais."));
                return;
            }
            m_screens.append(screen);
            m_places.append({screen->geometry(), screen->devicePixelRatio()});
        }
        m_layout = QRect();
        for (const QScreen *screen : QGuiApplication::screens())
            m_layout |= screen->geometry();
        if (!m_bus.isConnected()) {
            post(noAnswer());
            return;
        }
        if (m_own)
            m_own->hide();
        ask();
    }

private:
    void response(uint code, const QVariantMap &results) {
        if (!m_done || m_reading)
            return;
        m_timer.stop();
        unsubscribe();
        if (code == 1 || code == 2) { // dismissed by the user, or turned down
            m_refused = true;
            finish(Refused{});
            return;
        }
        const QUrl uri(results.value(QStringLiteral("uri")).toString());
        if (code != 0 || !uri.isLocalFile()) {
            finish(code == 0 ? noImage() : noAnswer());
            return;
        }
        m_reading = true;
        m_worker =
            std::thread([this, file = uri.toLocalFile(), layout = m_layout, places = m_places] {
                Images images = readLayout(file, layout, places);
                QMetaObject::invokeMethod(
                    &m_context, [this, images = std::move(images)]() mutable { deliver(images); },
                    Qt::QueuedConnection);
            });
    }

    void ask() {
        static std::atomic<int> tokens{0};
        const QString token = QStringLiteral("stillmark%1").arg(++tokens);
        subscribe(requestPath(m_bus.baseService(), token));
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kScreenshot,
                                                           QStringLiteral("Screenshot"));
        call << QString() // no parent window to name
             << QVariantMap{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("interactive"), false}};
        auto *watcher =
            new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(m_timeout.count())), &m_context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context,
                         [this, watcher, serial = m_serial] {
                             watcher->deleteLater();
                             if (serial == m_serial && m_done && !m_reading)
                                 called(QDBusPendingReply<QDBusObjectPath>(*watcher));
                         });
        m_timer.start(m_timeout);
    }

    void called(const QDBusPendingReply<QDBusObjectPath> &reply) {
        if (reply.isError()) {
            m_timer.stop();
            unsubscribe();
            const QDBusError error = reply.error();
            finish(isAbsence(error.type())
                       ? noAnswer()
                       : QStringLiteral("O serviço de captura de tela do sistema recusou o "
                                        "pedido: %1")
                             .arg(error.message()));
            return;
        }
        // A portal older than the token scheme names a path of its own.
        const QString path = reply.value().path();
        if (path != m_request) {
            unsubscribe();
            subscribe(path);
        }
    }

    void subscribe(const QString &path) {
        m_request = path;
        m_bus.connect(kPortal, path, kRequest, QStringLiteral("Response"), &m_receiver,
                      SLOT(response(uint, QVariantMap)));
    }

    void unsubscribe() {
        if (m_request.isEmpty())
            return;
        m_bus.disconnect(kPortal, m_request, kRequest, QStringLiteral("Response"), &m_receiver,
                         SLOT(response(uint, QVariantMap)));
    }

    // The portal's dialog, if it shows one, goes with a request we gave up on.
    void closeRequest() {
        if (m_request.isEmpty() || m_reading)
            return;
        m_bus.call(
            QDBusMessage::createMethodCall(kPortal, m_request, kRequest, QStringLiteral("Close")),
            QDBus::NoBlock);
    }

    // The permission store's word for this application: "no" once the user
    // turned it down. A missing store or entry leaves it to the portal.
    void refreshPermission() const {
        const QString app = QGuiApplication::desktopFileName();
        if (app.isEmpty() || m_lookingUp || !m_bus.isConnected())
            return;
        m_lookingUp = true;
        QDBusMessage call =
            QDBusMessage::createMethodCall(kStore, kStorePath, kStore, QStringLiteral("Lookup"));
        call << QStringLiteral("screenshot") << QStringLiteral("screenshot");
        auto *watcher =
            new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(m_timeout.count())), &m_context);
        QObject::connect(
            watcher, &QDBusPendingCallWatcher::finished, &m_context, [this, watcher, app] {
                watcher->deleteLater();
                m_lookingUp = false;
                const QDBusMessage reply = watcher->reply();
                const QVariantList values = reply.arguments();
                const auto entries = reply.type() == QDBusMessage::ReplyMessage && !values.isEmpty()
                                         ? qdbus_cast<QMap<QString, QStringList>>(values.first())
                                         : QMap<QString, QStringList>();
                m_storeAllows = !entries.value(app).contains(u"no");
            });
    }

    void post(Result result) {
        QMetaObject::invokeMethod(
            &m_context, [this, result = std::move(result)]() mutable { finish(std::move(result)); },
            Qt::QueuedConnection);
    }

    void deliver(const Images &images) {
        m_reading = false;
        if (const QString *problem = std::get_if<QString>(&images)) {
            finish(*problem);
            return;
        }
        QList<Shot> shots;
        const QList<QImage> &taken = std::get<QList<QImage>>(images);
        for (qsizetype i = 0; i < taken.size(); ++i)
            shots.append({m_screens.value(i), taken[i]});
        finish(std::move(shots));
    }

    // On the caller's thread, and only while the grabber lives.
    void finish(Result result) {
        if (!m_done)
            return;
        ++m_serial; // a late answer to this grab is no answer to the next
        m_timer.stop();
        unsubscribe();
        m_request.clear();
        m_screens.clear();
        if (m_own)
            m_own->showAgain();
        // Last: `done` may well destroy this grabber.
        std::exchange(m_done, {})(std::move(result));
    }

    QDBusConnection m_bus;
    std::unique_ptr<HiddenWindows> m_own; // none where our windows stay up
    const std::chrono::milliseconds m_timeout;
    mutable QObject m_context; // pending answers die with it
    PortalResponse m_receiver;
    QTimer m_timer;
    std::function<void(Result)> m_done;
    int m_serial = 0;
    QString m_request; // the path whose Response is listened for
    QList<QPointer<QScreen>> m_screens;
    QList<ScreenLayout::Place> m_places;
    QRect m_layout;
    bool m_reading = false;
    bool m_refused = false;
    mutable bool m_storeAllows = true;
    mutable bool m_lookingUp = false;
    std::thread m_worker;
};

} // namespace

std::unique_ptr<ScreenGrabber> WaylandPlatform::screenGrabber(ScreenGrabber::OwnWindows own) {
    return screenGrabber(QDBusConnection::sessionBus(), own);
}

std::unique_ptr<ScreenGrabber> WaylandPlatform::screenGrabber(const QDBusConnection &bus,
                                                              ScreenGrabber::OwnWindows own,
                                                              std::chrono::milliseconds timeout) {
    return std::make_unique<WaylandScreenGrabber>(
        bus, own == ScreenGrabber::OwnWindows::hidden ? std::make_unique<HiddenWindows>() : nullptr,
        timeout);
}
