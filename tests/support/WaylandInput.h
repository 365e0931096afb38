#pragma once

#include <QPointF>
#include <QStringList>

// Real pointer input in the Wayland test session, through tests/support's
// wl_input (wlroots' virtual pointer): clients get it as from a hand, enter,
// press, moves and release included. Positions are in the layout's logical
// points; the event loop keeps running while the input is sent.
namespace WaylandInput {

// Runs wl_input with COMMANDS ("move", "10", "20", "down", ...); false,
// after a GoogleTest failure naming the reason, when it did not succeed.
bool run(const QStringList &commands);
bool moveTo(QPointF point);
// Press at `from`, `steps` moves to `to`, release there.
bool drag(QPointF from, QPointF to, int steps = 10);

// Keys through wtype (a virtual keyboard), to whichever window the
// compositor gave the keyboard: ARGUMENTS as wtype takes them ("r", or
// "-k", "Return").
bool keys(const QStringList &arguments);

} // namespace WaylandInput
