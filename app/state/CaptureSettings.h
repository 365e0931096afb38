#pragma once

#include "ExportDestination.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// The two settings kept between launches: where Enter delivers a capture
// (`destination`) and the folder captures are saved in (`outputFolder`).
// One instance is made by the application and handed to whoever needs it;
// tests make their own over a file in a temporary folder.
//
// The file is read anew at every read (another writer, the user or another
// copy, may have changed it) and written only when a value differs from the
// file's, whole or not at all, with every line that is not ours kept (see
// SettingsFile). A file larger than any we write is not read, nor written
// over. A write that fails keeps the value here, says so (`writeFailure`)
// and is tried again at the next change.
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

    QString filePath() const { return m_path; }
    // One line for the user while changes wait in memory because the last
    // write failed; empty once they are in the file.
    QString writeFailure() const { return m_writeFailure; }

private:
    struct Contents {
        QByteArray text;
        bool usable = true; // false: too large or unreadable, never written over
    };
    Contents read() const;
    void write();

    QString m_path;
    QHash<QString, QString> m_pending; // set, not yet in the file
    QString m_writeFailure;
    mutable bool m_toldTooLarge = false;
};
