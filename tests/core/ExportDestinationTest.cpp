#include "ExportDestination.h"
#include "ExportFailure.h"

#include <gtest/gtest.h>

namespace {

// The picker lists the destinations by the order of declaration.
TEST(ExportDestination, AllCasesFollowTheDeclarationOrder) {
    for (size_t i = 0; i < ExportDestinations::allCases.size(); ++i)
        EXPECT_EQ(ExportDestinations::allCases[i], static_cast<ExportDestination>(i)) << i;
}

// The stored setting is the raw value: it must read back as the destination that wrote it.
TEST(ExportDestination, RawValuesLeadBackToTheirDestination) {
    for (const ExportDestination destination : ExportDestinations::allCases) {
        SCOPED_TRACE(qPrintable(rawValue(destination)));
        EXPECT_EQ(exportDestinationFromRawValue(rawValue(destination)), destination);
        EXPECT_EQ(id(destination), rawValue(destination));
    }
}

TEST(ExportDestination, LabelsAreDistinct) {
    QStringList labels;
    for (const ExportDestination destination : ExportDestinations::allCases) {
        SCOPED_TRACE(qPrintable(rawValue(destination)));
        EXPECT_FALSE(label(destination).isEmpty());
        EXPECT_FALSE(labels.contains(label(destination)));
        labels << label(destination);
    }
}

TEST(ExportDestination, OnlyExactRawValuesAreDestinations) {
    for (const char *raw : {"fileandclipboard", "FileAndClipboard", "", " ask", "select", "Path"})
        EXPECT_FALSE(exportDestinationFromRawValue(QString::fromUtf8(raw)).has_value()) << raw;
}

// What the alert says when finishing fails: the text of the kind of failure,
// or the system's own words for a refused write.
TEST(ExportFailure, DescribesItselfInTheUsersWords) {
    const struct {
        ExportError error;
        const char *description;
    } rows[] = {
        {ExportError::render, "Não foi possível gerar a imagem. Suas anotações continuam abertas."},
        {ExportError::emptySelection, "Selecione uma área maior para exportar."},
        {ExportError::clipboard, "Não foi possível copiar a imagem. Tente salvar como PNG."},
    };
    for (const auto &row : rows) {
        const ExportFailure failure(row.error);
        EXPECT_EQ(failure.error(), row.error);
        EXPECT_EQ(failure.description(), QString::fromUtf8(row.description));
    }
    const ExportFailure refused = ExportFailure::system(QStringLiteral("Sem espaço no disco"));
    EXPECT_FALSE(refused.error().has_value());
    EXPECT_EQ(refused.description(), QStringLiteral("Sem espaço no disco"));
}

} // namespace
