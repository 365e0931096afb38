#include "Platform.h"

#include "Backends.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>

namespace Platform {

Backend backend() {
    const QByteArray forced = qgetenv("STILLMARK_PLATFORM");
    if (forced == "none")
        return Backend::none;
    const QString running = QGuiApplication::platformName();
#ifdef STILLMARK_X11
    if (forced == "x11" || (forced.isEmpty() && running == u"xcb"))
        return Backend::x11;
#endif
#ifdef STILLMARK_WAYLAND
    if (forced == "wayland" || (forced.isEmpty() && running.startsWith(u"wayland")))
        return Backend::wayland;
#endif
    return Backend::none;
}

// Unused where no platform that reads them is built.
std::unique_ptr<ScreenGrabber> screenGrabber([[maybe_unused]] ScreenGrabber::Transfer transfer,
                                             [[maybe_unused]] ScreenGrabber::OwnWindows own) {
    switch (backend()) {
#ifdef STILLMARK_X11
    case Backend::x11:
        return X11Platform::screenGrabber(transfer, own);
#endif
#ifdef STILLMARK_WAYLAND
    case Backend::wayland:
        return WaylandPlatform::screenGrabber(own); // the portal's file is the only transfer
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
    // Wayland: the compositor gives the focus back by itself when our
    // windows go, and no client may take it from another.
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

std::unique_ptr<DesktopNotice> desktopNotice() {
#ifdef STILLMARK_WAYLAND
    // Only the compositor places windows: ours would land wherever it likes.
    if (backend() == Backend::wayland)
        return WaylandPlatform::desktopNotice();
#endif
    return nullptr;
}

int topInset(const QScreen &) {
    return 0; // no display here has a camera housing
}

std::unique_ptr<ClipboardHandover> clipboardHandover() {
    switch (backend()) {
#ifdef STILLMARK_X11
    case Backend::x11:
        return X11Platform::clipboardHandover();
#endif
#ifdef STILLMARK_WAYLAND
    case Backend::wayland:
        return WaylandPlatform::clipboardHandover();
#endif
    default:
        return nullptr;
    }
}

bool takeClipboard(QMimeData *data, [[maybe_unused]] std::optional<quint32> previousOwner) {
#ifdef STILLMARK_X11
    if (backend() == Backend::x11)
        return X11Platform::takeClipboard(data, previousOwner);
#endif
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    return clipboard->ownsClipboard();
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
