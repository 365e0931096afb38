#include "ServeClipboardCommand.h"

#include "ClipboardHandover.h"

namespace ServeClipboardCommand {

void leaveSession() {
    ClipboardHandover::leaveSession();
}

int run(const QStringList &arguments) {
    return ClipboardHandover::serve(arguments);
}

} // namespace ServeClipboardCommand
