#include "CaptureExport.h"

#include "AtomicFile.h"
#include "CaptureGeometry.h"
#include "ClipboardImage.h"
#include "HugePageImage.h"
#include "Parallel.h"
#include "PngEncoder.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QUuid>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace CaptureExport {

namespace {

// A full screen is tens of megabytes of fresh memory whose page faults cost
// more than the copy itself: it comes in huge pages, and both halves are
// faulted in and copied at once.
QImage copyCrop(const QImage &source, const QRect &crop) {
    QImage image = HugePageImage::blank(crop.size(), source.format(), HugePageImage::Touch::later);
    if (image.isNull() || source.isNull())
        return {};
    const size_t rowBytes = size_t(crop.width()) * size_t(source.depth() / 8);
    const size_t offset = size_t(crop.x()) * size_t(source.depth() / 8);
    uchar *target = image.bits();
    const qsizetype targetStride = image.bytesPerLine();
    auto copyRows = [&](int first, int last) {
        for (int y = first; y < last; ++y)
            std::memcpy(target + y * targetStride, source.constScanLine(crop.y() + y) + offset,
                        rowBytes);
    };
    if (size_t(crop.height()) * rowBytes < (size_t(4) << 20)) {
        copyRows(0, crop.height());
        return image;
    }
    const int bounds[] = {0, crop.height() / 2, crop.height()};
    std::atomic<int> next = 0;
    Parallel::runOnThreads(2, [&] {
        for (int half; (half = next++) < 2;)
            copyRows(bounds[half], bounds[half + 1]);
    });
    return image;
}

} // namespace

// Only the crop is painted: the background's crop is copied in and the
// marks are drawn through the full image's point-to-pixel transform shifted
// by the crop's whole-pixel origin. A small selection on a large screen so
// costs only its own pixels; the result matches the crop of a full render up
// to the rounding of antialiased edges.
ExportResult<QImage> render(const QImage &background, QSizeF size,
                            const QList<Annotation> &annotations, std::optional<QRectF> selection) {
    if (!(size.width() > 0) || !(size.height() > 0) || background.isNull())
        return ExportError::render;
    const QSizeF pixels = background.size();

    const QRect crop = CaptureGeometry::pixelCrop(selection, size, pixels).toRect();
    if (crop.width() < 1 || crop.height() < 1)
        return ExportError::emptySelection;

    const QImage::Format format =
        background.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage image = copyCrop(background.convertToFormat(format), crop);
    if (image.isNull())
        return ExportError::render;

    QPainter painter;
    if (!painter.begin(&image))
        return ExportError::render;
    painter.translate(-crop.x(), -crop.y());
    painter.scale(pixels.width() / size.width(), pixels.height() / size.height());
    for (const Annotation &annotation : annotations)
        annotation.draw(painter);
    painter.end();
    return image;
}

ExportResult<QByteArray> png(const QImage &image) {
    QByteArray bytes = PngEncoder::encode(image);
    if (bytes.isEmpty())
        return ExportError::render;
    return bytes;
}

ExportStatus copyImage(const QImage &image, QClipboard *clipboard) {
    ExportResult<QByteArray> encoded = png(image);
    if (!encoded)
        return encoded.failure();
    return copyImage(image, encoded.value(), clipboard);
}

ExportStatus copyImage(const QImage &image, const QByteArray &png, QClipboard *clipboard) {
    if (!clipboard)
        clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return ExportError::clipboard;
    if (image.isNull() || png.isEmpty())
        return ExportError::render;
    // Set over whatever is there, never cleared first: a clearing leaves the
    // owner before us believing it still owns the clipboard (Qt's xcb back
    // end takes it for its own), and a clipboard server of ours would then
    // serve on until the session ends.
    // Only the PNG stays: the image of a whole 5K screen is 56 MiB, which the
    // copy in the tray would hold until the clipboard changes hands.
    auto *data = new ClipboardImage(png);
    clipboard->setMimeData(data);
    // On X11 setting the data means taking the selection from its owner; when
    // the server refuses, the clipboard still shows someone else's content.
    if (clipboard->mimeData() != data)
        return ExportError::clipboard;
    return std::nullopt;
}

ExportStatus copyText(const QString &text, QClipboard *clipboard) {
    if (!clipboard)
        clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return ExportError::clipboard;
    auto *data = new QMimeData; // set over, not cleared first, as above
    data->setText(text);
    clipboard->setMimeData(data);
    if (clipboard->mimeData() != data)
        return ExportError::clipboard;
    return std::nullopt;
}

ExportStatus save(const QImage &image, const QString &filePath) {
    ExportResult<QByteArray> encoded = png(image);
    if (!encoded)
        return encoded.failure();
    return saveBytes(encoded.value(), filePath);
}

ExportStatus saveBytes(const QByteArray &bytes, const QString &filePath) {
    return AtomicFile::write(filePath, bytes);
}

ExportStatus makeFolder(const QString &folder) {
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error)
        return ExportFailure::system(
            QStringLiteral("A pasta de capturas não pôde ser criada em “%1”: %2")
                .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(error.message())));
    return std::nullopt;
}

QString filename(const QDateTime &now) {
    const QString date =
        QLocale::c().toString(now.toLocalTime(), QStringLiteral("yyyy-MM-dd 'às' HH.mm.ss.zzz"));
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QStringLiteral("Stillmark ") + date + QLatin1Char(' ') + uuid + QStringLiteral(".png");
}

} // namespace CaptureExport
