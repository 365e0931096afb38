#include "Platform.h"

#include "Backends.h"

#include <QByteArray>
#include <QGuiApplication>

namespace Platform {

Backend backend() {
    const QByteArray forced = qgetenv("STILLMARK_PLATFORM");
    if (forced == "none")
        return Backend::none;
#ifdef STILLMARK_X11
    if (forced == "x11" || (forced.isEmpty() && QGuiApplication::platformName() == u"xcb"))
        return Backend::x11;
#endif
#ifdef STILLMARK_WAYLAND
    if (forced == "wayland" ||
        (forced.isEmpty() && QGuiApplication::platformName().startsWith(u"wayland")))
        return Backend::wayland;
#endif
    return Backend::none;
}

std::optional<QString> prepareSession() {
#ifdef STILLMARK_X11
    return X11Platform::prepareSession();
#else
    return QStringLiteral("nenhuma sessão gráfica que o Stillmark saiba usar");
#endif
}

// Unused where no platform that reads them is built.
std::unique_ptr<ScreenGrabber> screenGrabber([[maybe_unused]] ScreenGrabber::Transfer transfer,
                                             [[maybe_unused]] ScreenGrabber::OwnWindows own) {
    switch (backend()) {
#ifdef STILLMARK_X11
    case Backend::x11:
        return X11Platform::screenGrabber(transfer, own);
#endif
    default:
        return NullPlatform::screenGrabber();
    }
}

std::unique_ptr<WindowFocus> windowFocus() {
    switch (backend()) {
#ifdef STILLMARK_X11
    case Backend::x11:
        return X11Platform::windowFocus();
#endif
    default:
        return NullPlatform::windowFocus();
    }
}

Qt::WindowFlags noticeWindowFlags() {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
    // X window managers would otherwise give it a taskbar entry or the focus.
    if (backend() == Backend::x11)
        flags |= Qt::X11BypassWindowManagerHint;
    return flags;
}

bool placesOwnWindows() {
    return backend() != Backend::wayland;
}

bool pointerKnownBeforeEnter() {
    return backend() != Backend::wayland;
}

int topInset(const QScreen &) {
    return 0; // no display here has a camera housing
}

GlobalShortcut::Grabbed grabHotKey([[maybe_unused]] GlobalShortcut::Pressed pressed,
                                   [[maybe_unused]] const GlobalShortcut::Settled &settled) {
    switch (backend()) {
#ifdef STILLMARK_X11
    case Backend::x11:
        return X11Platform::grabHotKey(std::move(pressed));
#endif
#ifdef STILLMARK_WAYLAND
    case Backend::wayland:
        return WaylandPlatform::grabHotKey(std::move(pressed), settled);
#endif
    default:
        return NullPlatform::grabHotKey();
    }
}

} // namespace Platform

std::unique_ptr<ScreenGrabber> ScreenGrabber::create(Transfer transfer, OwnWindows own) {
    return Platform::screenGrabber(transfer, own);
}

std::unique_ptr<WindowFocus> WindowFocus::create() {
    return Platform::windowFocus();
}
