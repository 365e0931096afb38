#pragma once

#include <QString>

// Why taking the screens gave nothing to show.
enum class CaptureFailure { noDisplay };

inline QString errorDescription(CaptureFailure failure) {
    switch (failure) {
    case CaptureFailure::noDisplay:
        break;
    }
    return QStringLiteral("Nenhuma tela disponível. Confira a permissão de gravação de tela nos "
                          "Ajustes do Sistema.");
}
