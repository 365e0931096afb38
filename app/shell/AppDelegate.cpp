#include "AppDelegate.h"

#include "CaptureExport.h"
#include "CaptureSettings.h"
#include "Dialogs.h"
#include "KeyText.h"
#include "Memory.h"
#include "Palette.h"
#include "Symbols.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kTrayIconSize = 22;
// After a capture ends, and only if no other one starts meanwhile, what it
// freed goes back to the system.
constexpr int kReleaseAfterMs = 1000;

// Where the desktop leaves the key to the user, its reason tells them how to
// bind it; otherwise the key is held elsewhere.
QString shortcutWarning(const GlobalShortcut::Registration &registration) {
    if (!registration.failed())
        return {};
    return registration.bindByHand ? registration.reason : HomeView::shortcutInUse;
}

} // namespace

AppDelegate::AppDelegate(CaptureSettings &settings, Dialogs &dialogs, UrlOpener openUrl,
                         QObject *parent)
    : QObject(parent), m_settings(settings), m_dialogs(dialogs), m_openUrl(std::move(openUrl)),
      m_captureController(settings, dialogs) {}

AppDelegate::~AppDelegate() {
    qApp->removeEventFilter(this);
}

void AppDelegate::start(StillmarkApp::Start start) {
    m_status = std::make_unique<QSystemTrayIcon>();
    m_status->setIcon(Symbols::icon(QStringLiteral("viewfinder"), Palette::mint, kTrayIconSize));
    m_status->setToolTip(QStringLiteral("Stillmark · Ctrl + Shift + 1"));
    buildStatusMenu();
    m_status->setContextMenu(m_menu.get());
    // A left click opens the same menu, as a click on a menu-bar item does.
    connect(m_status.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && m_menu)
                    m_menu->popup(QCursor::pos());
            });
    m_status->show();
    // Quit with Ctrl+Q from any of our windows, as from a menu bar.
    qApp->installEventFilter(this);

    QPointer<AppDelegate> self(this);
    m_shortcut.action = [self] {
        if (self)
            self->startCapture();
    };
    // A desktop that answers later may still refuse: the home window, already
    // up by then, says so at once.
    m_shortcut.onRegistration = [self](const GlobalShortcut::Registration &registration) {
        if (!self)
            return;
        self->m_shortcutFailed = registration.failed();
        if (self->m_home)
            self->m_home->setShortcutWarning(shortcutWarning(registration));
    };
    m_shortcutFailed = m_shortcut.registerShortcut().failed();

    m_captureController.onComplete = [self](const QString &message) {
        if (self)
            self->showToast(message);
    };
    m_captureController.onPermissionRequired = [self] {
        if (self)
            self->showHome();
    };
    m_releaseMemory.setSingleShot(true);
    m_releaseMemory.setInterval(kReleaseAfterMs);
    connect(&m_releaseMemory, &QTimer::timeout, this, [] { Memory::releaseFreed(); });
    connect(&m_captureController, &CaptureController::ended, &m_releaseMemory,
            qOverload<>(&QTimer::start));
    if (start == StillmarkApp::Start::home)
        showHome();
}

void AppDelegate::buildStatusMenu() {
    m_menu = std::make_unique<QMenu>();
    m_menu->addAction(KeyText::forPlatform(QStringLiteral("Capturar tela    ⌃⇧1")), this,
                      &AppDelegate::captureFromMenu);
    m_menu->addSeparator();
    QAction *preferences =
        m_menu->addAction(QStringLiteral("Preferências…"), this, &AppDelegate::showHome);
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_menu->addAction(QStringLiteral("Abrir pasta de capturas"), this, &AppDelegate::openFolder);
    QAction *permissions = m_menu->addAction(QStringLiteral("Permissão de gravação de tela…"), this,
                                             &AppDelegate::openPermissions);
    // Offered only where the system asks for a permission at all.
    permissions->setVisible(m_captureController.grabber().permissionSettings().isValid());
    m_menu->addSeparator();
    QAction *quit =
        m_menu->addAction(QStringLiteral("Sair do Stillmark"), this, &AppDelegate::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier &&
            watched->isWindowType()) {
            quit();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::showHome() {
    if (!m_home) {
        ScreenGrabber &grabber = m_captureController.grabber();
        m_home = std::make_unique<HomeView>(
            m_settings, [&grabber] { return grabber.hasPermission(); }, false);
        m_home->setShortcutWarning(shortcutWarning(m_shortcut.registration()));
        QPointer<AppDelegate> self(this);
        m_home->capture = [self] {
            if (self)
                self->startCapture();
        };
        m_home->openPermissions = [self] {
            if (self)
                self->openPermissions();
        };
        m_home->chooseFolder = [self] {
            if (self)
                self->chooseFolder();
        };
        m_home->placeOn(QGuiApplication::primaryScreen());
    }
    m_home->refresh();
    m_home->setWindowState(m_home->windowState() & ~Qt::WindowMinimized);
    m_home->show();
    m_home->raise();
    m_home->activateWindow();
}

void AppDelegate::startCapture() {
    m_releaseMemory.stop();
    if (m_home)
        m_home->hide();
    m_toast.hide();
    m_captureController.capture();
}

void AppDelegate::captureFromMenu() {
    QTimer::singleShot(menuCaptureDelayMs, this, &AppDelegate::startCapture);
}

void AppDelegate::quit() {
    // An open capture goes first, and with it the keyboard it holds; the
    // clipboard is handed to a clipboard manager as the application ends.
    m_captureController.close();
    QCoreApplication::quit();
}

void AppDelegate::openFolder() {
    if (ExportStatus failure = CaptureExport::makeFolder(m_captureController.outputFolder())) {
        m_dialogs.alert(failure->description(), QString());
        return;
    }
    const QString folder = m_captureController.outputFolder();
    // Without a file manager nothing shows the folder: say where it is.
    if (!m_openUrl(QUrl::fromLocalFile(folder)))
        m_dialogs.alert(
            QStringLiteral("Não foi possível abrir a pasta de capturas"),
            QStringLiteral("A pasta está em %1, mas nenhum gerenciador de arquivos a abriu.")
                .arg(folder));
}

void AppDelegate::chooseFolder() {
    const std::optional<QString> folder = m_dialogs.chooseFolder(
        QStringLiteral("Pasta das capturas"), m_captureController.outputFolder());
    if (!folder)
        return;
    m_settings.setOutputFolder(*folder);
    if (m_home)
        m_home->refresh();
}

void AppDelegate::openPermissions() {
    const QUrl settings = m_captureController.grabber().permissionSettings();
    if (settings.isValid())
        m_openUrl(settings);
}

void AppDelegate::showToast(const QString &message) {
    m_toast.show(message);
}
