#pragma once

#include "CaptureController.h"
#include "GlobalShortcut.h"
#include "HomeView.h"
#include "StillmarkApp.h"
#include "Toast.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class CaptureSettings;
class Dialogs;

// The application around the captures, one for the life of the process:
// the tray icon and its menu, the hot key, the controller that runs every
// capture, the home window and the toast.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Opens a folder or a settings page with the desktop; tests watch it instead.
    using UrlOpener = std::function<bool(const QUrl &)>;

    AppDelegate(CaptureSettings &settings, Dialogs &dialogs, UrlOpener openUrl,
                QObject *parent = nullptr);
    ~AppDelegate() override;

    // The tray icon and menu, the hot key, the controller's callbacks, then
    // the home window unless the start is a background one. Without it a hot
    // key held by another program is not announced at login: the home
    // window says so whenever the user opens it from the tray menu.
    void start(StillmarkApp::Start start = StillmarkApp::Start::home);

    void showHome();
    void startCapture();
    // From the tray menu: a moment later, once the menu has gone.
    void captureFromMenu();
    void quit();
    void openFolder();
    void chooseFolder();
    void openPermissions();
    void showToast(const QString &message);

    static constexpr int menuCaptureDelayMs = 150;

    bool shortcutFailed() const { return m_shortcutFailed; }
    CaptureController &captureController() { return m_captureController; }
    QSystemTrayIcon *status() const { return m_status.get(); }
    QMenu *statusMenu() const { return m_menu.get(); }
    HomeView *home() const { return m_home.get(); }
    Toast &toast() { return m_toast; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildStatusMenu();

    CaptureSettings &m_settings;
    Dialogs &m_dialogs;
    UrlOpener m_openUrl;

    std::unique_ptr<QSystemTrayIcon> m_status;
    std::unique_ptr<QMenu> m_menu;
    GlobalShortcut m_shortcut;
    CaptureController m_captureController;
    std::unique_ptr<HomeView> m_home;
    Toast m_toast;
    bool m_shortcutFailed = false;
    QTimer m_releaseMemory;
};
