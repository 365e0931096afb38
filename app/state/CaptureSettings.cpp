/*
 * Keeps string settings in an INI file, with an in-memory layer of values that have not reached it
 * yet. A setter puts its value in m_pending and calls write(), which merges the pending values
 * into freshly read text and replaces the file. Getters go through string(), which looks in
 * m_pending before the file, so a failed write does not lose the choice while the object lives.
 */
#include "CaptureSettings.h"

#include "AtomicFile.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

CaptureSettings::CaptureSettings()
    // Where QSettings kept them for the organization and application "Stillmark".
    : CaptureSettings(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                          .filePath(QStringLiteral("Stillmark/Stillmark.ini"))) {}

CaptureSettings::CaptureSettings(const QString &iniPath) : m_path(iniPath) {}

// A missing file counts as usable and empty, so the first write can create it; one that cannot be
// opened is unusable.
CaptureSettings::Contents CaptureSettings::read() const {
    QFile file(m_path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {{}, false};
    // Read no further than the bound, whatever the file claims to be.
    QByteArray text = file.read(SettingsFile::largestFile + 1);
    // The extra byte requested above tells a file exactly at the bound, which is accepted, from a
    // longer one.
    if (text.size() <= SettingsFile::largestFile)
        return {std::move(text), true};
    // Each lookup may come through here, so the flag limits the message to one per object.
    if (!std::exchange(m_toldTooLarge, true))
        std::fprintf(stderr,
                     "stillmark: %s tem mais de %lld KiB e não é lido; valem os valores "
                     "padrão\n",
                     qPrintable(QDir::toNativeSeparators(m_path)),
                     static_cast<long long>(SettingsFile::largestFile / 1024));
    return {{}, false};
}

std::optional<QString> CaptureSettings::string(const QString &key) const {
    const auto pending = m_pending.constFind(key);
    if (pending != m_pending.constEnd())
        return *pending;
    return SettingsFile::value(read().text, key);
}

void CaptureSettings::setString(const QString &key, const QString &value) {
    m_pending.insert(key, value);
    write();
}

void CaptureSettings::write() {
    // Merging into the text as it is now, not an earlier copy, keeps what another writer changed
    // meanwhile.
    const Contents contents = read();
    QByteArray text = contents.text;
    // This also covers values left by earlier failed writes. Equal values are skipped, so their
    // lines stay untouched.
    for (auto value = m_pending.constBegin(); value != m_pending.constEnd(); ++value)
        if (SettingsFile::value(text, value.key()) != value.value())
            text = SettingsFile::withValue(text, value.key(), value.value());
    if (contents.usable && text == contents.text) {
        // Nothing differs from the file: it stays as it is, inode and all.
        m_pending.clear();
        m_writeFailure.clear();
        return;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    // The atomic write refuses a file the user could not change in place.
    const bool written =
        contents.usable && QDir().mkpath(folder) && !AtomicFile::write(m_path, text);
    // On failure m_pending is kept, so getters still return the new values and the next
    // setString() retries them.
    if (written) {
        m_pending.clear();
        m_writeFailure.clear();
        return;
    }
    m_writeFailure = (contents.usable ? QStringLiteral("Não foi possível gravar as preferências "
                                                       "em %1; vale o que você escolheu até sair.")
                                      : QStringLiteral("As preferências em %1 não puderam ser "
                                                       "lidas e não foram regravadas."))
                         .arg(QDir::toNativeSeparators(contents.usable ? folder : m_path));
}

// An unknown stored value gives nothing, just like an absent one.
std::optional<ExportDestination> CaptureSettings::destination() const {
    const std::optional<QString> raw = string(destinationKey);
    return raw ? exportDestinationFromRawValue(*raw) : std::nullopt;
}

void CaptureSettings::setDestination(ExportDestination destination) {
    setString(destinationKey, rawValue(destination));
}

// Only a missing value falls back to the default; a pending empty path is returned as empty.
QString CaptureSettings::outputFolder() const {
    return string(outputFolderKey).value_or(defaultOutputFolder());
}

void CaptureSettings::setOutputFolder(const QString &path) {
    setString(outputFolderKey, path);
}

// With pictures in /home/u/Pictures this gives /home/u/Pictures/Stillmark; with no such location,
// /home/u/Stillmark.
QString CaptureSettings::defaultOutputFolder() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath();
    return QDir(pictures).filePath(QStringLiteral("Stillmark"));
}
