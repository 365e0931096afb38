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

namespace Home {
class CaptureButton;
class ElidedLabel;
class SymbolView;
} // namespace Home

// The application's only ordinary window: what the tool is, whether it may
// capture, what Enter does and where captures go, and a big capture button.
// Built once by its owner, then only shown and hidden; closing it hides it.
//
// QSettings tells nobody when another writer changes a key, and the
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

    // Re-reads the two settings and the permission now.
    void refresh();

    // Sizes the window for `screen` and centres it, frame and all, in the
    // screen's free area.
    void placeOn(QScreen *screen);

protected:
    bool event(QEvent *event) override;

private:
    void fit();
    QWidget *settingsCard();
    QLayout *actions(bool shortcutError);

    CaptureSettings &m_settings;
    std::function<bool()> m_hasPermission;
    QComboBox *m_destination = nullptr;
    Home::ElidedLabel *m_folder = nullptr;
    Home::CaptureButton *m_captureButton = nullptr;
    Home::SymbolView *m_permissionSymbol = nullptr;
    QLabel *m_permissionText = nullptr;
    QAbstractButton *m_permissionSettings = nullptr;
    QTimer *m_timer = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QScreen> m_screen;
    bool m_placedInFrame = false;
};
