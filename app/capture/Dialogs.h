#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Every modal dialog of a capture goes through here, so tests can answer
// them with scripted replies while the application shows real ones. Each
// call runs its own event loop and returns when the user has answered.
class Dialogs {
public:
    // What ask() returns for the first button; the next ones count up.
    static constexpr int firstButton = 1000;

    virtual ~Dialogs() = default;

    // A warning with one button "OK".
    virtual void alert(const QString &message, const QString &informativeText) = 0;

    // A question with `buttons` in their order; `firstButton` + the index of
    // the one pressed. Escape or closing the dialog presses the last one.
    virtual int ask(const QString &message, const QString &informativeText,
                    const QStringList &buttons) = 0;

    // A save panel for one PNG file, starting in `folder` (which may not
    // exist) with `proposedName` in the name field; the chosen path, or
    // nothing when the user cancelled.
    virtual std::optional<QString> choosePngFile(const QString &title, const QString &folder,
                                                 const QString &proposedName) = 0;

    // A folder picker starting in `folder` (which may not exist); the chosen
    // folder, or nothing when the user cancelled.
    virtual std::optional<QString> chooseFolder(const QString &title, const QString &folder) = 0;
};

// The real dialogs, with QMessageBox and QFileDialog.
class WidgetDialogs final : public Dialogs {
public:
    void alert(const QString &message, const QString &informativeText) override;
    int ask(const QString &message, const QString &informativeText,
            const QStringList &buttons) override;
    std::optional<QString> choosePngFile(const QString &title, const QString &folder,
                                         const QString &proposedName) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &folder) override;
};
