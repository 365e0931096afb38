#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// Where a finished capture goes.
enum class ExportDestination { clipboard, file, path, fileAndClipboard, ask };

namespace ExportDestinations {

inline constexpr std::array<ExportDestination, 5> allCases = {
    ExportDestination::clipboard, ExportDestination::file, ExportDestination::path,
    ExportDestination::fileAndClipboard, ExportDestination::ask};

} // namespace ExportDestinations

QString rawValue(ExportDestination destination);
inline QString id(ExportDestination destination) {
    return rawValue(destination);
}
QString label(ExportDestination destination);

// Exact, case-sensitive match of a raw value; anything else is no destination.
std::optional<ExportDestination> exportDestinationFromRawValue(QStringView raw);

// The ways producing or delivering the image can fail, each with the text the user reads.
enum class ExportError { render, emptySelection, clipboard };

QString errorDescription(ExportError error);
