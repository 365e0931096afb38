#include "ServeClipboardCommand.h"

#include "ClipboardHandover.h"
#include "Memory.h"
#include "Platform.h"

#include <QGuiApplication>

namespace ServeClipboardCommand {

int run(const QStringList &arguments) {
    return ClipboardHandover::serve(arguments);
}

int start(const QStringList &arguments, int, char **argv) {
    ClipboardHandover::settle(argv[0]);
    // It may serve for hours: a TIFF made for one reader goes back to the system once sent.
    Memory::tuneAllocator();
    if (Platform::prepareSession())
        return 1;
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    return run(arguments);
}

} // namespace ServeClipboardCommand
