// Times a grab in the session it runs in, from the call to the images in
// hand, for a few grabs one after the other. In a Wayland session that is
// the desktop portal's round trip plus reading and cutting its picture.
//   portal_bench [COUNT]

#include "Platform.h"
#include "ScreenGrabber.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv) {
    if (const std::optional<QString> none = Platform::prepareSession()) {
        std::fprintf(stderr, "portal_bench: %s\n", qPrintable(*none));
        return 1;
    }
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    auto grabber =
        ScreenGrabber::create(ScreenGrabber::Transfer::shared, ScreenGrabber::OwnWindows::leftUp);
    std::printf("platform %s, %lld screens\n", qPrintable(QGuiApplication::platformName()),
                static_cast<long long>(QGuiApplication::screens().size()));
    int done = 0;
    int failed = 0;
    QElapsedTimer clock;
    std::function<void()> next = [&] {
        if (done == count) {
            app.exit(failed);
            return;
        }
        clock.start();
        grabber->grab(QGuiApplication::screens(), [&](ScreenGrabber::Result result) {
            const qint64 ms = clock.elapsed();
            ++done;
            QString what;
            if (const auto *shots = std::get_if<QList<ScreenGrabber::Shot>>(&result)) {
                for (const ScreenGrabber::Shot &shot : *shots)
                    what +=
                        QStringLiteral(" %1x%2").arg(shot.image.width()).arg(shot.image.height());
            } else if (const auto *problem = std::get_if<QString>(&result)) {
                what = QStringLiteral(" error: ") + *problem;
                ++failed;
            } else {
                what = QStringLiteral(" refused");
                ++failed;
            }
            std::printf("grab %d: %lld ms%s\n", done, static_cast<long long>(ms), qPrintable(what));
            std::fflush(stdout);
            QTimer::singleShot(0, next);
        });
    };
    QTimer::singleShot(0, next);
    return app.exec();
}
