// The one place that knows which back ends this binary has and picks one at
// run time: the services in Platform.h read the chosen back end's
// descriptor, so no other code asks which window system it runs on.

#include "Platform.h"

#include "Backends.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>

#include <array>

namespace Platform {

namespace {

// One line per back end built here, in the order they are tried: a back end
// that needs a service of one compositor goes before the general one that
// shares its Qt plug-in.
constexpr auto kBuilt = std::to_array<const Backend *>({
#ifdef STILLMARK_X11
    &X11Platform::backend,
#endif
#ifdef STILLMARK_WAYLAND
    &WaylandPlatform::backend,
#endif
    // Keeps the list non-empty where none is built.
    nullptr,
});

} // namespace

std::span<const Backend *const> backends() {
    return std::span(kBuilt).first(kBuilt.size() - 1);
}

const Backend &nullBackend() {
    return NullPlatform::backend;
}

const Backend *builtBackend(const QString &name) {
    for (const Backend *candidate : backends())
        if (name == QLatin1String(candidate->name))
            return candidate;
    return nullptr;
}

const Backend &backend() {
    const QString forced = qEnvironmentVariable("STILLMARK_PLATFORM");
    if (!forced.isEmpty()) {
        const Backend *named = builtBackend(forced);
        return named ? *named : nullBackend();
    }
    const QString running = QGuiApplication::platformName();
    for (const Backend *candidate : backends())
        if (running.startsWith(QLatin1String(candidate->qtPlatform)) &&
            (!candidate->available || candidate->available()))
            return *candidate;
    return nullBackend();
}

std::unique_ptr<ScreenGrabber> screenGrabber(ScreenGrabber::Transfer transfer,
                                             ScreenGrabber::OwnWindows own) {
    return backend().screenGrabber(transfer, own);
}

std::unique_ptr<WindowFocus> windowFocus() {
    return backend().windowFocus();
}

Qt::WindowFlags noticeWindowFlags() {
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
           backend().noticeWindowFlags;
}

bool placesOwnWindows() {
    return backend().placesOwnWindows;
}

bool pointerKnownBeforeEnter() {
    return backend().pointerKnownBeforeEnter;
}

std::unique_ptr<DesktopNotice> desktopNotice() {
    const Backend &chosen = backend();
    return chosen.desktopNotice ? chosen.desktopNotice() : nullptr;
}

int topInset(const QScreen &screen) {
    const Backend &chosen = backend();
    return chosen.topInset ? chosen.topInset(screen) : 0;
}

std::unique_ptr<ClipboardHandover> clipboardHandover() {
    const Backend &chosen = backend();
    return chosen.clipboardHandover ? chosen.clipboardHandover() : nullptr;
}

bool takeClipboard(QMimeData *data, std::optional<quint32> previousOwner) {
    const Backend &chosen = backend();
    if (chosen.takeClipboard)
        return chosen.takeClipboard(data, previousOwner);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    return clipboard->ownsClipboard();
}

bool ownsClipboard() {
    const Backend &chosen = backend();
    if (chosen.ownsClipboard)
        return chosen.ownsClipboard();
    return QGuiApplication::clipboard()->ownsClipboard();
}

GlobalShortcut::Grabbed grabHotKey(GlobalShortcut::Pressed pressed,
                                   const GlobalShortcut::Settled &settled) {
    return backend().grabHotKey(std::move(pressed), settled);
}

} // namespace Platform

std::unique_ptr<ScreenGrabber> ScreenGrabber::create(Transfer transfer, OwnWindows own) {
    return Platform::screenGrabber(transfer, own);
}

std::unique_ptr<WindowFocus> WindowFocus::create() {
    return Platform::windowFocus();
}
