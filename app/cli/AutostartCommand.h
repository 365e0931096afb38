#pragma once

#include <QStringList>

#include <cstdio>

// `stillmark autostart on|off|status`: starts Stillmark with the session, or
// stops doing so, through the system's own setting (Autostart.h). Needs no
// display, only a QCoreApplication for the binary's own path.
namespace AutostartCommand {

inline constexpr int kBadArguments = 2;
inline constexpr int kFailed = 1;

QString usage();
// The usage, what the command does and its exit statuses.
QString help();

// `arguments` are those after the verb.
int run(const QStringList &arguments, FILE *out = stdout, FILE *err = stderr);

// The verb as the whole process: what it needs set up (an application, a
// display), then run(). `arguments` are those after the verb; `argc` and
// `argv` the program's own.
int start(const QStringList &arguments, int argc, char **argv);

} // namespace AutostartCommand
