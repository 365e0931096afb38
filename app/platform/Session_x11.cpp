// An X11 session is one with a DISPLAY to connect to. Qt is held to its xcb
// platform there, since the screens and the hot key are read through X.

#include "Backends.h"

#include <QByteArray>

std::optional<QString> X11Platform::prepareSession() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("nenhuma tela gráfica (DISPLAY vazio)");
    qputenv("QT_QPA_PLATFORM", "xcb");
    return std::nullopt;
}
