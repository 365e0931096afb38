#pragma once

#include <QStringList>

// `stillmark serve-clipboard --png|--text FILE [--owner WINDOW]`, never in
// the usage: the detached process a clipboard handover starts on X11, so
// that `stillmark capture` can end while what it copied stays on the
// clipboard. It serves the clipboard as its owner until another program
// takes it over, as xclip does.
namespace ServeClipboardCommand {

// Before anything else: a session of its own (ClipboardHandover::leaveSession).
void leaveSession();

// Needs a QGuiApplication; serves the clipboard as ClipboardHandover::serve
// says, which keeps both ends of the handover in one place.
int run(const QStringList &arguments);

// The verb as the whole process: its own session, the display, then run().
int start(const QStringList &arguments, int argc, char **argv);

} // namespace ServeClipboardCommand
