#include "AppIcon.h"

#include <QDir>

namespace AppIcon {

QIcon icon() {
    // The resource keeps the icon theme's layout: hicolor/NxN/apps/stillmark.png.
    const QDir theme(QStringLiteral(":/hicolor"));
    QIcon icon;
    for (const QString &size : theme.entryList(QDir::Dirs))
        icon.addFile(theme.filePath(size + QStringLiteral("/apps/stillmark.png")));
    return icon;
}

} // namespace AppIcon
