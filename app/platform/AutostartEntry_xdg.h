#pragma once

#include <QByteArray>
#include <QString>

// The user's XDG autostart entry that starts Stillmark with the session:
// where it lives, what it holds and whether one found there starts us.
namespace AutostartEntry {

// $XDG_CONFIG_HOME/autostart when that is set and absolute, as the base
// directory rules ask; otherwise ~/.config/autostart.
QString folder();
// The entry itself, stillmark.desktop in that folder.
QString path();

// `argument` as one argument of an Exec line: quoted only where it holds a
// character the line gives a meaning to, with each escape the desktop entry
// rules stack on it (see the .cpp).
QString execArgument(const QString &argument);

// The entry for the binary at `binary`: it starts that copy in the background,
// and sessions skip it once that copy is gone (uninstalled, moved).
QByteArray contents(const QString &binary);

// Whether an entry with these bytes starts the program at login: one the
// user marked Hidden, or turned off in GNOME's way, does not.
bool startsAtLogin(const QByteArray &entry);

} // namespace AutostartEntry
