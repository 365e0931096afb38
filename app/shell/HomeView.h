#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class CaptureSettings;
class QAbstractButton;
class QComboBox;
class QLabel;
class QScreen;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace Home {
class CaptureButton;
class ElidedLabel;
class SymbolView;
} // namespace Home

// The application's only ordinary window: what the tool is, whether it may
// capture, what Enter does and where captures go, and a big capture button.
// Built once by its owner, then only shown and hidden; closing it hides it.
//
// The settings file tells nobody when another writer changes it, and the
// permission can change behind our back, so both are read again every 2 s.
//
// The content keeps its size on every screen; on one too short for it (a
// laptop panel at double density has 600 points) the window takes the
// height there is and the content scrolls. The window manager frames the
// window only once it is shown, so the first placement cannot count the
// title bar: the window is placed again as soon as its frame is known.
class HomeView : public QWidget {
    Q_OBJECT

public:
    HomeView(CaptureSettings &settings, std::function<bool()> hasPermission, bool shortcutError,
             QWidget *parent = nullptr);
    ~HomeView() override;

    std::function<void()> capture;
    std::function<void()> openPermissions;
    std::function<void()> chooseFolder;

    // The warning above the capture button: none when `text` is empty. A
    // hot key that the desktop answers late may bring it after the window
    // is up; the window grows to take it.
    void setShortcutWarning(const QString &text);
    static inline const QString shortcutInUse =
        QStringLiteral("O atalho já está em uso. Libere Ctrl + Shift + 1 em outro app.");

    // Re-reads the two settings, whether they could be written, and the permission now.
    void refresh();

    // Sizes the window for `screen` and centres it, frame and all, in the
    // screen's free area.
    void placeOn(QScreen *screen);

protected:
    bool event(QEvent *event) override;

private:
    void fit();
    // After a row came or went: the content's new height, and the window's.
    void refit();
    void sizeContent();
    QWidget *settingsCard();
    QLayout *actions(bool shortcutError);

    CaptureSettings &m_settings;
    std::function<bool()> m_hasPermission;
    QComboBox *m_destination = nullptr;
    Home::ElidedLabel *m_folder = nullptr;
    Home::CaptureButton *m_captureButton = nullptr;
    Home::SymbolView *m_permissionSymbol = nullptr;
    QLabel *m_permissionText = nullptr;
    QVBoxLayout *m_actions = nullptr;
    QWidget *m_shortcutWarning = nullptr;
    QLabel *m_shortcutWarningText = nullptr;
    QLabel *m_settingsWarning = nullptr;
    QAbstractButton *m_permissionSettings = nullptr;
    QTimer *m_timer = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QScreen> m_screen;
    bool m_placedInFrame = false;
};
