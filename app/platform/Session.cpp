// Which display system to run on is settled before Qt starts, since Qt reads
// its platform plug-in once. Wayland comes first where both are offered: in
// a Wayland session X programs run through Xwayland, which hands a black
// image to anyone reading the screen.

#include "Platform.h"

namespace Platform {

namespace {

// The session on the back end of that name, when this binary has it.
std::optional<Session> sessionOn(const char *name) {
    const Backend *backend = builtBackend(QLatin1String(name));
    if (!backend)
        return std::nullopt;
    return Session{backend, QByteArray(backend->qtPlatform)};
}

} // namespace

std::variant<Session, QString> chooseSession(const QProcessEnvironment &environment) {
    const bool hasX = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool hasWayland =
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
        environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    const QString forced = environment.value(QString::fromLatin1(kSessionVariable));
    const std::optional<Session> x11 = sessionOn("x11");
    const std::optional<Session> wayland = sessionOn("wayland");

    if (forced == QLatin1String("x11")) {
        if (!x11)
            return QStringLiteral("este Stillmark foi construído sem X11 (%1=x11)")
                .arg(QLatin1String(kSessionVariable));
        if (!hasX)
            return QStringLiteral("nenhuma tela X11 (%1=x11, mas DISPLAY vazio)")
                .arg(QLatin1String(kSessionVariable));
        return *x11;
    }
    if (forced == QLatin1String("wayland")) {
        if (!wayland)
            return QStringLiteral("este Stillmark foi construído sem Wayland (%1=wayland)")
                .arg(QLatin1String(kSessionVariable));
        return *wayland; // Qt finds the compositor's default socket by itself
    }
    if (!forced.isEmpty())
        return QStringLiteral("%1 deve ser x11 ou wayland, não “%2”")
            .arg(QLatin1String(kSessionVariable), forced);

    if (hasWayland && wayland)
        return *wayland;
    if (hasX && x11)
        return *x11;
    if (hasWayland)
        return QStringLiteral("sessão Wayland, mas este Stillmark foi construído só para X11 "
                              "(e DISPLAY vazio)");
    return QStringLiteral("nenhuma tela gráfica (DISPLAY e WAYLAND_DISPLAY vazios)");
}

std::optional<QString> prepareSession() {
    std::variant<Session, QString> chosen = chooseSession(QProcessEnvironment::systemEnvironment());
    if (const QString *none = std::get_if<QString>(&chosen))
        return *none;
    qputenv("QT_QPA_PLATFORM", std::get<Session>(chosen).qtPlatform);
    return std::nullopt;
}

} // namespace Platform
