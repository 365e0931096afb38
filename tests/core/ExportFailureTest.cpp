#include "ExportFailure.h"

#include <gtest/gtest.h>

namespace {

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
