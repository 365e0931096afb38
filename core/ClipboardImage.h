#pragma once

#include <QImage>
#include <QMimeData>

// Clipboard content for a finished capture: PNG first, then TIFF. On X11 the
// clipboard is served by its owner on request, and the TIFF of a full screen
// is tens of megabytes, so it is encoded only when a reader asks for it.
// Made from the PNG alone (a process that only serves the clipboard), the
// image is decoded for the TIFF only then too.
class ClipboardImage : public QMimeData {
    Q_OBJECT

public:
    ClipboardImage(const QImage &image, const QByteArray &png);
    explicit ClipboardImage(const QByteArray &png);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

    static QString pngType();
    static QString tiffType();

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    mutable QImage m_image;
    QByteArray m_png;
    mutable QByteArray m_tiff;
};
