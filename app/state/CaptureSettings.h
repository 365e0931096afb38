#pragma once

#include "ExportDestination.h"

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

// The two settings kept between launches: where Enter delivers a capture
// (`destination`) and the folder captures are saved in (`outputFolder`).
// One instance is made by the application and handed to whoever needs it;
// tests make their own over a file in a temporary folder.
class CaptureSettings {
public:
    // The application's own store, in the user's config folder.
    CaptureSettings();
    // A store in the given INI file.
    explicit CaptureSettings(const QString &iniPath);

    static inline const QString destinationKey = QStringLiteral("destination");
    static inline const QString outputFolderKey = QStringLiteral("outputFolder");

    // The stored string for `key`; nothing when absent or not a string.
    std::optional<QString> string(const QString &key) const;
    void setString(const QString &key, const QString &value);

    // The stored destination; nothing when absent or not one of the five raw values.
    std::optional<ExportDestination> destination() const;
    void setDestination(ExportDestination destination);

    // The capture folder: the stored path taken literally, else the user's
    // Pictures folder + "Stillmark". Read anew each time; never created here.
    QString outputFolder() const;
    void setOutputFolder(const QString &path);
    static QString defaultOutputFolder();

private:
    std::unique_ptr<QSettings> m_store;
};
