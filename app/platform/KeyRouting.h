#pragma once

class QWindow;

// Which of the capture's windows the keys are meant for. Where the window
// system decides which window gets the keys (a Wayland compositor gives
// them to the window it focused, often the last one shown), another of our
// windows may receive them: they belong to the window that last took the
// keyboard, and are passed on to it. Where it honours a keyboard grab (X11),
// the grab keeps them coming to that window anyway.
namespace KeyRouting {

// From now on the keys are meant for `window`.
void setOwner(QWindow *window);
// Asks the window system for every key to come to `window`; whether it agreed.
bool grab(QWindow *window);
// Ends the grab when `window` holds it: an ungrab ends whichever grab the
// application holds, so only the holder may release it.
void release(QWindow *window);
// The window that keys which reached `receiver` belong to, while it is
// shown; nullptr when they are the receiver's own.
QWindow *redirect(const QWindow *receiver);

} // namespace KeyRouting
