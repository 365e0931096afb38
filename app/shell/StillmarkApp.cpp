#include "StillmarkApp.h"

#include "AppDelegate.h"
#include "AppIcon.h"
#include "CaptureSettings.h"
#include "Dialogs.h"
#include "Memory.h"
#include "QuitSignals.h"
#include "SingleCopy.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace StillmarkApp {

void setUp() {
    QApplication::setApplicationName(QStringLiteral("Stillmark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Stillmark"));
    QApplication::setDesktopFileName(QStringLiteral("stillmark"));
    QApplication::setWindowIcon(AppIcon::icon());
    // Qt's translations come with the system's Qt; without them its dialogs
    // stay in English, and ours still work.
    auto *qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QStringLiteral("qtbase_pt_BR"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
}

int main(char **argv, Start start) {
    Memory::tuneAllocator();
    int argc = 1;
    QApplication app(argc, argv);
    setUp();
    // It lives in the tray: closing the home window is not leaving.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleCopy single;
    const bool background = start == Start::background;
    switch (single.start(QString::fromLatin1(background ? backgroundRequest : showRequest))) {
    case SingleCopy::Role::other:
        return 0;
    case SingleCopy::Role::failed:
        if (!single.refusal().isEmpty())
            std::fprintf(stderr, "stillmark: %s\n", qPrintable(single.refusal()));
        else
            std::fputs("stillmark: não foi possível verificar se outra cópia já está rodando\n",
                       stderr);
        return 1;
    case SingleCopy::Role::first:
        break;
    }

    CaptureSettings settings;
    WidgetDialogs dialogs;
    AppDelegate delegate(settings, dialogs,
                         [](const QUrl &url) { return QDesktopServices::openUrl(url); });
    QObject::connect(&single, &SingleCopy::requested, &delegate,
                     [&delegate](const QString &request) {
                         if (request == QLatin1String(captureRequest))
                             delegate.startCapture();
                         else if (request == QLatin1String(showRequest))
                             delegate.showHome();
                         // A background start asks for nothing: we are already here.
                     });
    delegate.start(start);
    // A session that logs out sends SIGTERM: leave as the menu's quit does.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &delegate, &AppDelegate::quit);
    quitSignals.install();
    return QApplication::exec();
}

} // namespace StillmarkApp
