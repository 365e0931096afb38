/*
 * Turns export destinations into raw values and labels, and raw values back into destinations,
 * through one shared table, so both directions agree; the text for export errors comes from a
 * separate switch.
 */
#include "ExportDestination.h"

namespace {

struct DestinationFacts {
    ExportDestination destination;
    const char *rawValue;
    const char *label;
};

// Rows must stand in the enum's declaration order, because facts() uses the enumerator's value as
// the index: file is 1 and finds the second row.
constexpr std::array<DestinationFacts, 5> kDestinations = {{
    {ExportDestination::clipboard, "clipboard", "Copiar imagem"},
    {ExportDestination::file, "file", "Salvar PNG…"},
    {ExportDestination::path, "path", "Salvar e copiar caminho"},
    {ExportDestination::fileAndClipboard, "fileAndClipboard", "Salvar e copiar imagem"},
    {ExportDestination::ask, "ask", "Escolher ao finalizar"},
}};

const DestinationFacts &facts(ExportDestination destination) {
    return kDestinations[static_cast<size_t>(destination)];
}

} // namespace

QString rawValue(ExportDestination destination) {
    return QString::fromLatin1(facts(destination).rawValue);
}

QString label(ExportDestination destination) {
    // Labels are decoded as UTF-8 because the ellipsis in "Salvar PNG…" lies outside Latin-1.
    return QString::fromUtf8(facts(destination).label);
}

std::optional<ExportDestination> exportDestinationFromRawValue(QStringView raw) {
    for (const DestinationFacts &entry : kDestinations) {
        if (raw == QLatin1StringView(entry.rawValue))
            return entry.destination;
    }
    return std::nullopt;
}

QString errorDescription(ExportError error) {
    switch (error) {
    case ExportError::render:
        return QStringLiteral("Não foi possível gerar a imagem. Suas anotações continuam abertas.");
    case ExportError::emptySelection:
        return QStringLiteral("Selecione uma área maior para exportar.");
    case ExportError::clipboard:
        return QStringLiteral("Não foi possível copiar a imagem. Tente salvar como PNG.");
    }
    // Reached only by a value that matches no enumerator, which yields a null string.
    return {};
}
