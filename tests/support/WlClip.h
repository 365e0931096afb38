#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <memory>

// The Wayland clipboard as another client sees it, through wl-paste and
// wl-copy; this process keeps serving its selection while they ask.
namespace WlClip {

QByteArray read(const char *type);
QStringList types();
// Takes the clipboard over with `text`, as another program would. The
// returned wl-copy serves it until the process is destroyed.
std::unique_ptr<QProcess> write(const QByteArray &text);

} // namespace WlClip
