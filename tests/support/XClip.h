#pragma once

#include <QByteArray>
#include <QStringList>

// The clipboard as another process sees it, through xclip; this process
// keeps serving its selection while xclip asks.
namespace XClip {

QByteArray read(const char *type);
QList<QByteArray> targets();
// Takes the clipboard over with `text`, as another program would.
void write(const QByteArray &text);

} // namespace XClip
