// The hot key through the desktop's GlobalShortcuts portal, against a fake
// portal on a private session bus of the test's own: a dbus-daemon started
// here, the fake on one connection, the shortcut on another, so nothing
// touches the user's bus. The fake answers each request the way the real
// front end does: it replies with the request's path at once and sends the
// Response signal from that path afterwards.

#include "GlobalShortcut_wayland.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

static void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

// Outside any namespace, so that the slot's type name is the registered one.
struct Entry {
    QString id;
    QVariantMap properties;
};

static QDBusArgument &operator<<(QDBusArgument &argument, const Entry &entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

static const QDBusArgument &operator>>(const QDBusArgument &argument, Entry &entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

Q_DECLARE_METATYPE(Entry)

namespace {

using State = GlobalShortcut::Registration::State;

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString sessionPath = QStringLiteral("/org/freedesktop/portal/desktop/session/test/one");

// What the fake answers, and what it was asked.
struct Script {
    uint sessionResponse = 0;
    uint bindResponse = 0;
    QString trigger; // trigger_description of the bound shortcut; none when empty
    QVariantMap sessionOptions;
    QList<Entry> asked;
    QString boundSession;
    QString sender;
};

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    FakePortal(QDBusConnection bus, Script &script) : m_bus(std::move(bus)), m_script(script) {}
    uint version() const { return 1; }

    void activate(const QString &session, const QString &id) {
        QDBusMessage signal = QDBusMessage::createSignal(
            portalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
            QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1)
               << QVariantMap();
        m_bus.send(signal);
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options, const QDBusMessage &message) {
        m_script.sessionOptions = options;
        m_script.sender = message.service();
        const QString request = requestPath(message, options);
        respond(request, m_script.sessionResponse,
                {{QStringLiteral("session_handle"), sessionPath}});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session, const QList<Entry> &shortcuts,
                                  const QString &, const QVariantMap &options,
                                  const QDBusMessage &message) {
        m_script.boundSession = session.path();
        m_script.asked = shortcuts;
        QList<Entry> bound;
        for (const Entry &entry : std::as_const(m_script.asked)) {
            QVariantMap properties{
                {QStringLiteral("description"), entry.properties.value("description")}};
            if (!m_script.trigger.isEmpty())
                properties.insert(QStringLiteral("trigger_description"), m_script.trigger);
            bound.append({entry.id, properties});
        }
        const QString request = requestPath(message, options);
        respond(request, m_script.bindResponse,
                {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
        return QDBusObjectPath(request);
    }

private:
    static QString requestPath(const QDBusMessage &message, const QVariantMap &options) {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    }

    // After the reply has gone out, as the real portal does.
    void respond(const QString &request, uint code, const QVariantMap &results) {
        QTimer::singleShot(0, this, [this, request, code, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"),
                QStringLiteral("Response"));
            signal << code << results;
            m_bus.send(signal);
        });
    }

    QDBusConnection m_bus;
    Script &m_script;
};

// A bus of the test's own, gone with the fixture.
class PortalShortcutTest : public ::testing::Test {
public:
    void SetUp() override {
        qDBusRegisterMetaType<Entry>();
        qDBusRegisterMetaType<QList<Entry>>();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--print-address"),
                        QStringLiteral("--nofork")});
        ASSERT_TRUE(m_daemon.waitForStarted());
        ASSERT_TRUE(m_daemon.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        portalBus.emplace(QDBusConnection::connectToBus(address, QStringLiteral("portal")));
        clientBus.emplace(QDBusConnection::connectToBus(address, QStringLiteral("client")));
        ASSERT_TRUE(portalBus->isConnected());
        ASSERT_TRUE(clientBus->isConnected());
    }

    void TearDown() override {
        grab.reset();
        portal.reset();
        portalBus.reset();
        clientBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    // The portal's service, with the shortcuts interface unless told otherwise.
    void offerPortal(bool withInterface = true) {
        portal = std::make_unique<FakePortal>(*portalBus, script);
        const auto what =
            withInterface ? QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                          : QDBusConnection::ExportNonScriptableSlots;
        ASSERT_TRUE(portalBus->registerObject(portalPath, portal.get(), what));
        ASSERT_TRUE(portalBus->registerService(PortalShortcut::service));
    }

    // Asks for the key and waits for the portal's final word.
    GlobalShortcut::Registration registerAndSettle() {
        GlobalShortcut::Grabbed grabbed = WaylandPlatform::grabHotKey(
            *clientBus, [this] { ++presses; },
            [this](const GlobalShortcut::Registration &r) { settled.append(r); });
        grab = std::move(grabbed.grab);
        EXPECT_EQ(grabbed.registration.state, State::pending);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !settled.isEmpty(); }, 10000));
        // Settled exactly once.
        EXPECT_TRUE(roundTrip());
        EXPECT_EQ(settled.size(), 1);
        return settled.value(0);
    }

    // A call to the portal, from the shortcut's connection: the bus keeps the
    // order of what one connection sends another, so its answer comes after
    // every signal the portal sent before, and QtDBus hands them all to this
    // thread in that order. An answer that it is not there will do too: the
    // bus sends that after its answers to the calls before.
    bool roundTrip() {
        const QDBusMessage get =
            QDBusMessage::createMethodCall(PortalShortcut::service, portalPath,
                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                           QStringLiteral("Get"))
            << QStringLiteral("org.freedesktop.portal.GlobalShortcuts")
            << QStringLiteral("version");
        QDBusPendingCallWatcher answer(clientBus->asyncCall(get));
        bool answered = false;
        QObject::connect(&answer, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
        const bool done = QTest::qWaitFor([&] { return answered; }, 10000);
        // And what those signals queued in turn.
        QCoreApplication::sendPostedEvents();
        return done;
    }

    Script script;
    std::optional<QDBusConnection> portalBus;
    std::optional<QDBusConnection> clientBus;
    std::unique_ptr<FakePortal> portal;
    std::unique_ptr<GlobalShortcut::Grab> grab;
    QList<GlobalShortcut::Registration> settled;
    int presses = 0;

private:
    QProcess m_daemon;
};

TEST_F(PortalShortcutTest, BoundAsAskedRegistersAndEachActivationPresses) {
    script.trigger = QStringLiteral("Ctrl+Shift+1");
    offerPortal();
    const GlobalShortcut::Registration registration = registerAndSettle();
    EXPECT_EQ(registration.state, State::registered);
    EXPECT_FALSE(registration.failed());

    // What the portal was asked: one session, one shortcut, from this connection.
    EXPECT_EQ(script.sender, clientBus->baseService());
    EXPECT_FALSE(script.sessionOptions.value("session_handle_token").toString().isEmpty());
    EXPECT_EQ(script.boundSession, sessionPath);
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].id, QStringLiteral("capture"));
    EXPECT_EQ(script.asked[0].properties.value("description").toString(),
              QStringLiteral("Capturar tela"));
    EXPECT_EQ(script.asked[0].properties.value("preferred_trigger").toString(),
              QStringLiteral("CTRL+SHIFT+1"));

    // Only our session's shortcut presses.
    portal->activate(QStringLiteral("/some/other/session"), QStringLiteral("capture"));
    portal->activate(sessionPath, QStringLiteral("other"));
    portal->activate(sessionPath, QStringLiteral("capture"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return presses > 0; }, 5000));
    EXPECT_TRUE(roundTrip());
    EXPECT_EQ(presses, 1);
    portal->activate(sessionPath, QStringLiteral("capture"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return presses == 2; }, 5000));
}

// Whatever the desktop did with the key, the user reads how to bind it by hand.
TEST_F(PortalShortcutTest, AnyOtherAnswerFailsAndTellsTheUserToBindTheCommand) {
    struct Case {
        const char *name;
        bool interface;
        uint sessionResponse;
        uint bindResponse;
        QString trigger;
        QString says; // part of the reason
    };
    const QList<Case> cases{
        {"bound to another key", true, 0, 0, QStringLiteral("Ctrl+Alt+S"),
         QStringLiteral("Ctrl+Alt+S")},
        {"bound to no key", true, 0, 0, QString(), QStringLiteral("Nenhuma tecla")},
        {"no shortcuts interface", false, 0, 0, QStringLiteral("Ctrl+Shift+1"),
         QStringLiteral("não oferece atalhos globais")},
        {"session refused", true, 2, 0, QStringLiteral("Ctrl+Shift+1"), QStringLiteral("recusou")},
        {"binding cancelled", true, 0, 1, QStringLiteral("Ctrl+Shift+1"),
         QStringLiteral("recusou")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        script = Script{};
        settled.clear();
        script.sessionResponse = c.sessionResponse;
        script.bindResponse = c.bindResponse;
        script.trigger = c.trigger;
        offerPortal(c.interface);
        const GlobalShortcut::Registration registration = registerAndSettle();
        EXPECT_EQ(registration.state, State::unavailable);
        EXPECT_TRUE(registration.bindByHand);
        EXPECT_TRUE(registration.reason.contains(c.says)) << registration.reason.toStdString();
        EXPECT_TRUE(registration.reason.contains(QStringLiteral("stillmark capture")))
            << registration.reason.toStdString();
        EXPECT_TRUE(registration.reason.contains(QStringLiteral("configurações de teclado")))
            << registration.reason.toStdString();
    }
}

TEST_F(PortalShortcutTest, NoPortalOnTheBusFails) {
    const GlobalShortcut::Registration registration = registerAndSettle();
    EXPECT_EQ(registration.state, State::unavailable);
    EXPECT_TRUE(registration.reason.contains(QStringLiteral("stillmark capture")));
}

TEST(PortalTriggerTest, TheDesktopsWaysOfWritingTheHotKey) {
    const struct {
        const char *trigger;
        bool hotKey;
    } cases[] = {
        {"Ctrl+Shift+1", true},
        {"CTRL+SHIFT+1", true},
        {"Shift+Ctrl+1", true},
        {"Ctrl + Shift + 1", true},
        {"<Control><Shift>1", true},
        {"<Primary><Shift>1", true},
        {"Control+Shift+1", true},
        {"Ctrl+1", false},
        {"Ctrl+Shift+2", false},
        {"Ctrl+Alt+Shift+1", false},
        {"", false},
        {"Press any key", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PortalShortcut::isHotKey(QString::fromUtf8(c.trigger)), c.hotKey) << c.trigger;
}

} // namespace

#include "PortalShortcutTest.moc"
