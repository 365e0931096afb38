// The fallback for a display system Stillmark has no back end for. Each
// service fails the way its interface allows, with a message the user can
// act on, so the rest of the program needs no special case for them.

#include "Backends.h"

#include <QGuiApplication>
#include <QObject>

#include <utility>

namespace {

QString sessionName() {
    const QString name = QGuiApplication::platformName();
    return name.isEmpty() ? QStringLiteral("desconhecida") : name;
}

class NullScreenGrabber final : public ScreenGrabber {
public:
    bool hasPermission() const override { return true; }
    void requestPermission() override {}

    // Answers later, as every grabber does, so the caller's state is the same.
    void grab(const QList<QScreen *> &, std::function<void(Result)> done) override {
        QMetaObject::invokeMethod(
            &m_context,
            [done = std::move(done)] {
                done(QStringLiteral("O Stillmark não sabe capturar a tela nesta sessão gráfica "
                                    "(%1).")
                         .arg(sessionName()));
            },
            Qt::QueuedConnection);
    }

private:
    QObject m_context; // a pending answer dies with the grabber
};

class NullWindowFocus final : public WindowFocus {
public:
    std::optional<Handle> activeWindow() const override { return std::nullopt; }
    void activate(Handle) override {}
};

} // namespace

namespace NullPlatform {

std::unique_ptr<ScreenGrabber> screenGrabber() {
    return std::make_unique<NullScreenGrabber>();
}

std::unique_ptr<WindowFocus> windowFocus() {
    return std::make_unique<NullWindowFocus>();
}

GlobalShortcut::Grabbed grabHotKey() {
    GlobalShortcut::Registration registration;
    registration.state = GlobalShortcut::Registration::State::unavailable;
    registration.reason =
        QStringLiteral("O atalho global não está disponível nesta sessão gráfica (%1).")
            .arg(sessionName());
    return {nullptr, registration};
}

const Platform::Backend backend = {
    .name = "none",
    .screenGrabber = [](ScreenGrabber::Transfer,
                        ScreenGrabber::OwnWindows) { return screenGrabber(); },
    .windowFocus = windowFocus,
    // By value, as the descriptor takes it: the other back ends keep it.
    .grabHotKey = [](GlobalShortcut::Pressed, // NOLINT(performance-unnecessary-value-param)
                     const GlobalShortcut::Settled &) { return grabHotKey(); },
};

} // namespace NullPlatform
