#pragma once

#include <QStringList>

// `stillmark serve-clipboard --png|--text FILE [--owner WINDOW]`, never in
// the usage: the detached process a clipboard handover starts on X11, so
// that `stillmark capture` can end while what it copied stays on the
// clipboard. It serves the clipboard as its owner until another program
// takes it over, as xclip does.
namespace ServeClipboardCommand {

// Before anything else: a session of its own, so that the hang-up of the
// terminal that ran `stillmark capture` does not end it.
void leaveSession();

// Needs a QGuiApplication. Reads and removes FILE (a PNG, or text in UTF-8),
// takes the clipboard with it, only from WINDOW when named, and serves it;
// 0 once another program has taken the clipboard, 1 when the file or the
// clipboard could not be had, 2 for arguments it does not know.
int run(const QStringList &arguments);

// The verb as the whole process: its own session, the display, then run().
int start(const QStringList &arguments, int argc, char **argv);

} // namespace ServeClipboardCommand
