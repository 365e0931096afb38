#include "CaptureSettings.h"

#include <QDir>
#include <QStandardPaths>

CaptureSettings::CaptureSettings()
    : m_store(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                          QStringLiteral("Stillmark"),
                                          QStringLiteral("Stillmark"))) {}

CaptureSettings::CaptureSettings(const QString &iniPath)
    : m_store(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

std::optional<QString> CaptureSettings::string(const QString &key) const {
    m_store->sync(); // another writer (the home window, another copy) may have changed it
    const QVariant value = m_store->value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void CaptureSettings::setString(const QString &key, const QString &value) {
    m_store->setValue(key, value);
    m_store->sync();
}

std::optional<ExportDestination> CaptureSettings::destination() const {
    const std::optional<QString> raw = string(destinationKey);
    return raw ? exportDestinationFromRawValue(*raw) : std::nullopt;
}

void CaptureSettings::setDestination(ExportDestination destination) {
    setString(destinationKey, rawValue(destination));
}

QString CaptureSettings::outputFolder() const {
    return string(outputFolderKey).value_or(defaultOutputFolder());
}

void CaptureSettings::setOutputFolder(const QString &path) {
    setString(outputFolderKey, path);
}

QString CaptureSettings::defaultOutputFolder() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath();
    return QDir(pictures).filePath(QStringLiteral("Stillmark"));
}
