#include "GlobalShortcut_wayland.h"

#include "Backends.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QKeySequence>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// One entry of the a(sa{sv}) lists the portal reads and answers.
struct PortalEntry {
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const PortalEntry &entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalEntry &entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalEntry)

namespace {

QString userBinds(const QString &what) {
    return what + QStringLiteral(" Nas configurações de teclado do ambiente, associe "
                                 "Ctrl + Shift + 1 ao comando stillmark capture (a ação "
                                 "“Capturar tela” do Stillmark).");
}

GlobalShortcut::Registration notBound(const QString &why, int code = 0) {
    GlobalShortcut::Registration registration;
    registration.state = GlobalShortcut::Registration::State::unavailable;
    registration.reason = userBinds(why);
    registration.bindByHand = true;
    registration.code = code;
    return registration;
}

QString newToken() {
    return QStringLiteral("stillmark%1").arg(QRandomGenerator::global()->generate());
}

const QString notOffered =
    QStringLiteral("Este ambiente não oferece atalhos globais aos aplicativos.");

// The session handle comes as a string from some portals and as a path from others.
QString pathOf(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

QList<PortalEntry> entriesOf(const QVariant &value) {
    QList<PortalEntry> entries;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        value.value<QDBusArgument>() >> entries;
    return entries;
}

} // namespace

PortalShortcut::PortalShortcut(QDBusConnection bus, GlobalShortcut::Pressed pressed,
                               GlobalShortcut::Settled settled)
    : m_bus(std::move(bus)), m_pressed(std::move(pressed)), m_settled(std::move(settled)) {
    qDBusRegisterMetaType<PortalEntry>();
    qDBusRegisterMetaType<QList<PortalEntry>>();
    checkInterface();
}

PortalShortcut::~PortalShortcut() {
    if (!m_session.isEmpty())
        m_bus.send(QDBusMessage::createMethodCall(service, m_session, sessionInterface,
                                                  QStringLiteral("Close")));
}

bool PortalShortcut::isHotKey(const QString &trigger) {
    QString text = trigger;
    text.remove(QLatin1Char(' '));
    // GTK's accelerator names: <Control><Shift>1, <Primary><Shift>1.
    static const QRegularExpression gtkModifier(QStringLiteral("<([A-Za-z]+)>"));
    text.replace(gtkModifier, QStringLiteral("\\1+"));
    static const QRegularExpression control(QStringLiteral("^(control|primary)\\+|\\+control\\+"),
                                            QRegularExpression::CaseInsensitiveOption);
    text.replace(control, QStringLiteral("Ctrl+"));
    text.replace(QStringLiteral("++"), QStringLiteral("+"));
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    return !text.isEmpty() && sequence == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_1);
}

QString PortalShortcut::requestPath(const QString &token) const {
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

// The interface's version property: an error means the portal or the interface is not there.
void PortalShortcut::checkInterface() {
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError() || reply.value().variant().toUInt() < 1)
            return fail(notOffered);
        createSession();
    });
}

void PortalShortcut::request(const QString &token, const char *slot, const QDBusMessage &call) {
    listen(requestPath(token), slot);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, token, slot](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (reply.isError()) {
                    stopListening();
                    return fail(notOffered);
                }
                // An older portal names a request path of its own.
                const QString answered = reply.value().path();
                if (m_listening == requestPath(token) && answered != m_listening)
                    listen(answered, slot);
            });
}

void PortalShortcut::listen(const QString &request, const char *slot) {
    stopListening();
    m_listening = request;
    m_slot = slot;
    m_bus.connect(service, request, requestInterface, QStringLiteral("Response"), this, slot);
}

void PortalShortcut::stopListening() {
    if (m_listening.isEmpty())
        return;
    m_bus.disconnect(service, m_listening, requestInterface, QStringLiteral("Response"), this,
                     m_slot);
    m_listening.clear();
}

void PortalShortcut::createSession() {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                       QStringLiteral("CreateSession"));
    const QString token = newToken();
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), newToken()}};
    request(token, SLOT(onSessionCreated(uint, QVariantMap)), call);
}

void PortalShortcut::onSessionCreated(uint response, const QVariantMap &results) {
    stopListening();
    m_session = pathOf(results.value(QStringLiteral("session_handle")));
    if (response != 0 || m_session.isEmpty())
        return settle(notBound(QStringLiteral("O ambiente recusou o atalho global."),
                               int(response)));
    m_bus.connect(service, path, interface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    bindShortcut();
}

void PortalShortcut::bindShortcut() {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
                                                       QStringLiteral("BindShortcuts"));
    const PortalEntry capture{
        shortcutId,
        {{QStringLiteral("description"), QStringLiteral("Capturar tela")},
         {QStringLiteral("preferred_trigger"), QStringLiteral("CTRL+SHIFT+1")}}};
    const QString token = newToken();
    call << QVariant::fromValue(QDBusObjectPath(m_session))
         << QVariant::fromValue(QList<PortalEntry>{capture}) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    request(token, SLOT(onBound(uint, QVariantMap)), call);
}

void PortalShortcut::onBound(uint response, const QVariantMap &results) {
    stopListening();
    if (response != 0)
        return settle(notBound(QStringLiteral("O ambiente recusou o atalho global."),
                               int(response)));
    QString trigger;
    for (const PortalEntry &entry : entriesOf(results.value(QStringLiteral("shortcuts")))) {
        if (entry.id == shortcutId)
            trigger = entry.properties.value(QStringLiteral("trigger_description")).toString();
    }
    if (trigger.trimmed().isEmpty())
        return settle(notBound(QStringLiteral("Nenhuma tecla foi associada ao atalho.")));
    if (!isHotKey(trigger))
        return settle(
            notBound(QStringLiteral("O atalho ficou em %1, não em Ctrl + Shift + 1.").arg(trigger)));
    GlobalShortcut::Registration registered;
    registered.state = GlobalShortcut::Registration::State::registered;
    m_bound = true;
    settle(registered);
}

void PortalShortcut::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong,
                                 const QVariantMap &) {
    if (session.path() == m_session && id == shortcutId && m_bound && m_pressed)
        m_pressed();
}

void PortalShortcut::fail(const QString &why) {
    settle(notBound(why, -1));
}

void PortalShortcut::settle(GlobalShortcut::Registration registration) {
    if (m_settledOnce)
        return;
    m_settledOnce = true;
    if (m_settled)
        m_settled(std::move(registration));
}

GlobalShortcut::Grabbed WaylandPlatform::grabHotKey(const QDBusConnection &bus,
                                                    GlobalShortcut::Pressed pressed,
                                                    GlobalShortcut::Settled settled) {
    GlobalShortcut::Registration registration;
    if (!bus.isConnected()) {
        registration = notBound(notOffered, -1);
        return {nullptr, registration};
    }
    registration.state = GlobalShortcut::Registration::State::pending;
    return {std::make_unique<PortalShortcut>(bus, std::move(pressed), std::move(settled)),
            registration};
}

GlobalShortcut::Grabbed WaylandPlatform::grabHotKey(GlobalShortcut::Pressed pressed,
                                                    GlobalShortcut::Settled settled) {
    return grabHotKey(QDBusConnection::sessionBus(), std::move(pressed), std::move(settled));
}
