#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Pointer, keys and window look-ups through xdotool, as another client of
// the display sees them.
namespace XDo {

// xdotool's output, trimmed; empty when it failed (a window that vanished
// while it looked ends it with an X error: callers wait and ask again).
QByteArray run(const QStringList &arguments);
// Runs "mousemove 10 20", "key Return", ... one after another, with a
// moment between them, as a hand makes.
bool steps(const QString &steps);
// The visible windows named exactly `name`.
QList<QByteArray> visibleWindows(const QString &name);
QByteArray focusedWindow();

} // namespace XDo
