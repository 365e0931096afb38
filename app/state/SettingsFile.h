#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The settings file in the INI form that QSettings writes (the form users of
// earlier versions have), read and written line by line: only our keys in
// the [General] section are read, and a write replaces only the lines of the
// keys it sets, so a hand edit keeps its comments, its other keys and its
// odd lines. Values are escaped and unescaped as QSettings does for strings.
namespace SettingsFile {

// Beyond this a file is not one we wrote, and is not read at all.
inline constexpr qint64 largestFile = qint64(64) * 1024;

// The string stored for `key` at the top level of `text`; nothing when
// absent or not a plain string (a list, a byte array, another variant).
std::optional<QString> value(const QByteArray &text, const QString &key);

// `text` with `key` set to `value`: its lines replaced in place, or a line
// added to the [General] section (made at the top when missing).
QByteArray withValue(const QByteArray &text, const QString &key, const QString &value);

// A string as QSettings writes it after `key=`, and back.
QByteArray escaped(const QString &value);
std::optional<QString> unescaped(const QByteArray &raw);

} // namespace SettingsFile
