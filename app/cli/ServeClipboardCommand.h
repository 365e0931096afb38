#pragma once

#include <QStringList>

// `stillmark serve-clipboard --png|--text [--owner WINDOW]`, the content on
// standard input, never in the usage: the detached process a clipboard
// handover starts on X11, so that `stillmark capture` can end while what it
// copied stays on the clipboard. It serves the clipboard as its owner until
// the clipboard is no longer its own, as xclip does.
namespace ServeClipboardCommand {

// Needs a QGuiApplication; serves the clipboard as ClipboardHandover::serve
// says, which keeps both ends of the handover in one place.
int run(const QStringList &arguments);

// The verb as the whole process: its own session and name, the display, then run().
int start(const QStringList &arguments, int argc, char **argv);

} // namespace ServeClipboardCommand
