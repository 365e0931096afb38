#pragma once

#include "Annotation.h"
#include "ExportFailure.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QClipboard;

// Turns a finished capture into what the user takes away: the cropped image
// with the marks burnt in at the frozen image's full pixel size, its PNG,
// the clipboard and files.
namespace CaptureExport {

// `size` is the canvas in view points; the frozen image's pixels are scaled
// to it per axis. `selection` (view points) defaults to the whole canvas.
ExportResult<QImage> render(const QImage &background, QSizeF size,
                            const QList<Annotation> &annotations,
                            std::optional<QRectF> selection = std::nullopt);

ExportResult<QByteArray> png(const QImage &image);

// Puts the image on the clipboard as PNG, then TIFF (made only when a reader asks).
// Defaults to the application's clipboard.
ExportStatus copyImage(const QImage &image, QClipboard *clipboard = nullptr);
// Same, with the image's PNG already made: a large screen's PNG takes longer
// than everything else in a delivery, so it is made once.
ExportStatus copyImage(const QImage &image, const QByteArray &png, QClipboard *clipboard = nullptr);
// Replaces whatever the clipboard held with `text` as plain text only.
ExportStatus copyText(const QString &text, QClipboard *clipboard = nullptr);

// Writes the PNG atomically: the target is either replaced whole and on the
// disk, or left as it was with no other file beside it. A device or a pipe
// is written into as it is, and a folder or a socket refused (see AtomicFile).
ExportStatus save(const QImage &image, const QString &filePath);
// Same, for bytes already encoded.
ExportStatus saveBytes(const QByteArray &bytes, const QString &filePath);

// Makes the capture folder and any missing parents; an existing folder is
// fine. A failure names the folder, with the system's description.
ExportStatus makeFolder(const QString &folder);

// "Stillmark yyyy-MM-dd às HH.mm.ss.zzz UUID.png" in local time.
QString filename(const QDateTime &now = QDateTime::currentDateTime());

} // namespace CaptureExport
