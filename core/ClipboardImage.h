#pragma once

#include <QByteArray>
#include <QMimeData>

// Clipboard content for a finished capture: PNG first, then TIFF. On X11 the
// clipboard is served by its owner on request, and the TIFF of a full screen
// is tens of megabytes, so it is encoded only when a reader asks for it, from
// the PNG, and handed over without a copy kept: holding the image or its
// TIFF would keep a screen's worth of memory for as long as the clipboard is
// ours, and few readers ask twice.
class ClipboardImage : public QMimeData {
    Q_OBJECT

public:
    explicit ClipboardImage(const QByteArray &png);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

    static QString pngType();
    static QString tiffType();

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    QByteArray m_png;
};
