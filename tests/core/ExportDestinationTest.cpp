#include "ExportDestination.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportDestination, EveryCaseInOrderWithItsLabel) {
    struct Row {
        ExportDestination destination;
        const char *raw;
        const char *label;
    };
    const Row rows[] = {
        {ExportDestination::clipboard, "clipboard", "Copiar imagem"},
        {ExportDestination::file, "file", "Salvar PNG\u2026"},
        {ExportDestination::path, "path", "Salvar e copiar caminho"},
        {ExportDestination::fileAndClipboard, "fileAndClipboard", "Salvar e copiar imagem"},
        {ExportDestination::ask, "ask", "Escolher ao finalizar"},
    };
    ASSERT_EQ(ExportDestinations::allCases.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const ExportDestination destination = ExportDestinations::allCases[i];
        EXPECT_EQ(destination, rows[i].destination);
        EXPECT_EQ(rawValue(destination), QString::fromUtf8(rows[i].raw));
        EXPECT_EQ(id(destination), QString::fromUtf8(rows[i].raw));
        EXPECT_EQ(label(destination), QString::fromUtf8(rows[i].label));
        EXPECT_EQ(exportDestinationFromRawValue(rawValue(destination)), destination);
    }
}

TEST(ExportDestination, OnlyExactRawValuesAreDestinations) {
    for (const char *raw : {"fileandclipboard", "FileAndClipboard", "", " ask", "select", "Path"})
        EXPECT_FALSE(exportDestinationFromRawValue(QString::fromUtf8(raw)).has_value()) << raw;
}

TEST(ExportError, DescriptionsAreTheUsersTexts) {
    EXPECT_EQ(
        errorDescription(ExportError::render),
        QString::fromUtf8("Não foi possível gerar a imagem. Suas anotações continuam abertas."));
    EXPECT_EQ(errorDescription(ExportError::emptySelection),
              QString::fromUtf8("Selecione uma área maior para exportar."));
    EXPECT_EQ(errorDescription(ExportError::clipboard),
              QString::fromUtf8("Não foi possível copiar a imagem. Tente salvar como PNG."));
}

} // namespace
