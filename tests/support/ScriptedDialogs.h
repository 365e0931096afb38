#pragma once

#include "Dialogs.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// Answers every dialog at once with a scripted reply and keeps what was asked.
class ScriptedDialogs final : public Dialogs {
public:
    struct SaveRequest {
        QString title;
        QString folder;
        QString proposedName;
    };

    // "message | informative text" of each alert.
    QStringList alerts;
    // "message | informative text | button, button, ..." of each question.
    QStringList questions;
    QList<SaveRequest> saves;
    // (title, folder) of each folder picker.
    QList<std::pair<QString, QString>> folderPickers;

    // Default answers: the last button, and cancelled panels.
    std::function<int()> answerQuestion = [] {
        return firstButton + 4;
    };
    std::function<std::optional<QString>()> answerSave = [] {
        return std::nullopt;
    };
    std::function<std::optional<QString>()> answerFolder = [] {
        return std::nullopt;
    };

    void alert(const QString &message, const QString &informativeText) override {
        alerts << message + QStringLiteral(" | ") + informativeText;
    }
    int ask(const QString &message, const QString &informativeText,
            const QStringList &buttons) override {
        questions << message + QStringLiteral(" | ") + informativeText + QStringLiteral(" | ") +
                         buttons.join(QStringLiteral(", "));
        return answerQuestion();
    }
    std::optional<QString> choosePngFile(const QString &title, const QString &folder,
                                         const QString &proposedName) override {
        saves.append({title, folder, proposedName});
        return answerSave();
    }
    std::optional<QString> chooseFolder(const QString &title, const QString &folder) override {
        folderPickers.append({title, folder});
        return answerFolder();
    }
};
