#pragma once

#include <QStringList>

#include <cstdio>

// `stillmark capture`: one capture from the command line, for a desktop
// shortcut. With Stillmark running in the tray, that copy captures;
// otherwise this process does. Needs a QApplication on a display.
namespace CaptureCommand {

inline constexpr int kBadArguments = 2;
inline constexpr int kFailed = 1;

QString usage();
// The usage, what the command does and its exit statuses.
QString help();

// `arguments` are those after the verb; "--help" alone prints the help on
// `out`, before any display is needed. Otherwise returns 0 once the running
// copy has the request, or once this process's capture was delivered or
// cancelled; after a delivery to the clipboard once a process of its own
// (or, failing that, another program) has taken the clipboard over.
int run(const QStringList &arguments, FILE *out = stdout, FILE *err = stderr);

// The verb as the whole process: what it needs set up (an application, a
// display), then run(), or ShotCommand's for a capture
// without the editor. `arguments` are those after the verb; `argc` and
// `argv` the program's own.
int start(const QStringList &arguments, int argc, char **argv);

} // namespace CaptureCommand
