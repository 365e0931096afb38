#include "ClipboardImage.h"

#include <QBuffer>
#include <QImageWriter>

namespace {

bool tiffAvailable() {
    return QImageWriter::supportedImageFormats().contains("tiff");
}

} // namespace

ClipboardImage::ClipboardImage(const QImage &image, const QByteArray &png)
    : m_image(image), m_png(png) {}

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
        if (m_tiff.isEmpty()) {
            if (m_image.isNull())
                m_image = QImage::fromData(m_png, "PNG");
            QBuffer buffer(&m_tiff);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "tiff");
            if (!writer.write(m_image))
                m_tiff.clear();
        }
        return m_tiff;
    }
    return {};
}
