/*
 * Answers clipboard readers from the stored PNG bytes: the formats offered and the TIFF branch of
 * the retrieval depend on the same check for a TIFF writer, so TIFF is advertised only where Qt
 * can encode it.
 */
#include "ClipboardImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace {

bool tiffAvailable() {
    return QImageWriter::supportedImageFormats().contains("tiff");
}

} // namespace

ClipboardImage::ClipboardImage(const QByteArray &png) : m_png(png) {}

QString ClipboardImage::pngType() {
    return QStringLiteral("image/png");
}
QString ClipboardImage::tiffType() {
    return QStringLiteral("image/tiff");
}

QStringList ClipboardImage::formats() const {
    QStringList types{pngType()};
    if (tiffAvailable())
        types.append(tiffType());
    return types;
}

bool ClipboardImage::hasFormat(const QString &mimeType) const {
    return formats().contains(mimeType);
}

QVariant ClipboardImage::retrieveData(const QString &mimeType, QMetaType) const {
    if (mimeType == pngType())
        return m_png;
    if (mimeType == tiffType() && tiffAvailable()) {
        // Made anew for each reader and kept by none: the TIFF is gone once sent.
        QByteArray tiff;
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        // PNG bytes that do not decode give a null image, which the writer refuses; the reader
        // then gets an invalid variant instead of a broken TIFF.
        if (!writer.write(QImage::fromData(m_png, "PNG")))
            return {};
        buffer.close();
        return tiff;
    }
    return {};
}
