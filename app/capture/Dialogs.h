#pragma once

#include <QString>

class QWidget;

// Every modal dialog of a capture goes through here, so tests can answer
// them with scripted replies while the application shows real ones.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A warning with one button "OK"; returns when the user dismisses it.
    virtual void alert(const QString &message, const QString &informativeText) = 0;
};

// The real dialogs, with QMessageBox.
class WidgetDialogs final : public Dialogs {
public:
    void alert(const QString &message, const QString &informativeText) override;
};
