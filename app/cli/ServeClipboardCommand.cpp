#include "ServeClipboardCommand.h"

#include "ClipboardHandover.h"
#include "Platform.h"

#include <QGuiApplication>

namespace ServeClipboardCommand {

void leaveSession() {
    ClipboardHandover::leaveSession();
}

int run(const QStringList &arguments) {
    return ClipboardHandover::serve(arguments);
}

int start(const QStringList &arguments, int, char **argv) {
    leaveSession();
    if (Platform::prepareSession())
        return 1;
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    return run(arguments);
}

} // namespace ServeClipboardCommand
