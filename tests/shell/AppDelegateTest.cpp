// The application's own wiring, in process on the real display: the tray
// menu, starting a capture from it, the folder commands and the home
// window's settings as the next capture sees them.
#include "AppDelegate.h"
#include "CaptureSettings.h"
#include "CaptureWindows.h"
#include "EditorState.h"
#include "OtherClient.h"
#include "ScriptedDialogs.h"
#include "XSentinel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

// Where the X server has the inside of a window, which changes only once the
// window manager has carried out a move.
std::optional<QPoint> serverPosition(const QWidget *window) {
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        connection.get(),
        xcb_translate_coordinates(connection.get(), xcb_window_t(window->winId()), root, 0, 0),
        nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint position(reply->dst_x, reply->dst_y);
    std::free(reply);
    return position;
}

// Where Qt has the inside of a window, in the X server's pixels: its points
// scaled by the screen's density from the screen's corner, which both share.
QPoint serverPixels(const QWidget *window) {
    const QPoint corner = window->screen()->geometry().topLeft();
    return corner + (window->geometry().topLeft() - corner) * window->devicePixelRatio();
}

class AppDelegateTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    CaptureSettings settings{dir.filePath(QStringLiteral("Stillmark.ini"))};
    ScriptedDialogs dialogs;
    QList<QUrl> opened;
    bool desktopOpens = true; // false: no file manager answers
    std::unique_ptr<AppDelegate> delegate =
        std::make_unique<AppDelegate>(settings, dialogs, [this](const QUrl &url) {
            opened << url;
            return desktopOpens;
        });

    void SetUp() override { delegate->start(); }
    // Closed capture windows go on a later turn of the event loop; the next test starts
    // without them.
    void TearDown() override {
        delegate->captureController().close();
        delegate.reset();
        QTRY_VERIFY(noCaptureWindowLeft());
    }
};

TEST_F(AppDelegateTest, TrayMenuHasItsItemsInOrder) {
    ASSERT_TRUE(delegate->status());
    EXPECT_EQ(delegate->status()->toolTip(), QStringLiteral("Stillmark · Ctrl + Shift + 1"));
    EXPECT_FALSE(delegate->status()->icon().isNull());
    QStringList items;
    for (QAction *action : delegate->statusMenu()->actions()) {
        if (!action->isVisible())
            continue;
        items << (action->isSeparator() ? QStringLiteral("—") : action->text());
        if (!action->shortcut().isEmpty())
            items.last() += QStringLiteral(" [") + action->shortcut().toString() + QLatin1Char(']');
    }
    // No permission is asked for on X11, so its item is not offered.
    EXPECT_EQ(items, (QStringList{QStringLiteral("Capturar tela    Ctrl+Shift+1"),
                                  QStringLiteral("—"), QStringLiteral("Preferências… [Ctrl+,]"),
                                  QStringLiteral("Abrir pasta de capturas"), QStringLiteral("—"),
                                  QStringLiteral("Sair do Stillmark [Ctrl+Q]")}));
}

TEST_F(AppDelegateTest, MenuCaptureHidesHomeAndToastThenPreferencesBringsHomeBack) {
    HomeView *home = delegate->home();
    ASSERT_TRUE(home);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(home));
    home->move(home->pos() + QPoint(40, 30));
    // Where the window manager leaves it, once it has.
    QTRY_COMPARE_WITH_TIMEOUT(serverPosition(home), std::optional(home->geometry().topLeft()),
                              10000);
    const QPoint where = home->pos();
    delegate->showToast(QStringLiteral("PNG salvo e imagem copiada."));
    ASSERT_TRUE(delegate->toast().current());

    delegate->statusMenu()->actions().constFirst()->trigger();
    EXPECT_TRUE(home->isVisible()) << "the menu's capture waits for the menu to go";
    QTRY_VERIFY(delegate->captureController().busy() || delegate->captureController().isOpen());
    EXPECT_FALSE(home->isVisible());
    EXPECT_FALSE(delegate->toast().current()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(delegate->captureController().isOpen(), 10000);
    delegate->captureController().close();

    delegate->statusMenu()->actions()[2]->trigger(); // Preferências…
    EXPECT_EQ(delegate->home(), home);
    EXPECT_TRUE(home->isVisible());
    QTRY_COMPARE(home->pos(), where);
}

TEST_F(AppDelegateTest, OpenFolderMakesTheFolderOrShowsWhatIsInTheWay) {
    const QString folder = dir.filePath(QStringLiteral("novas/Capturas"));
    settings.setOutputFolder(folder);
    delegate->openFolder();
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    EXPECT_TRUE(dialogs.alerts.isEmpty());

    QFile blocker(dir.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings.setOutputFolder(blocker.fileName());
    opened.clear();
    delegate->openFolder();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(dialogs.alerts.join(QStringLiteral("; ")).toStdString(),
              "A pasta de capturas não pôde ser criada em “" + blocker.fileName().toStdString() +
                  "”: " + std::strerror(ENOTDIR) + " | ");
}

// Without a file manager the folder is there but nothing shows it: the user
// is told, and where to find it.
TEST_F(AppDelegateTest, AFolderNothingOpensIsNamedInAnAlert) {
    const QString folder = dir.filePath(QStringLiteral("Minhas capturas"));
    settings.setOutputFolder(folder);
    desktopOpens = false;
    delegate->openFolder();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    ASSERT_EQ(dialogs.alerts.size(), 1);
    const QString alert = dialogs.alerts[0];
    EXPECT_TRUE(alert.startsWith(QStringLiteral("Não foi possível abrir a pasta de capturas | ")))
        << alert.toStdString();
    EXPECT_TRUE(alert.section(QStringLiteral(" | "), 1).contains(folder)) << alert.toStdString();
}

TEST_F(AppDelegateTest, ChooseFolderStoresOnlyAConfirmedChoice) {
    const QString before = settings.outputFolder();
    delegate->chooseFolder(); // cancelled
    EXPECT_FALSE(settings.string(CaptureSettings::outputFolderKey));
    ASSERT_EQ(dialogs.folderPickers.size(), 1);
    EXPECT_EQ(dialogs.folderPickers[0],
              std::make_pair(QStringLiteral("Pasta das capturas"), before));

    const QString chosen = dir.filePath(QStringLiteral("escolhida"));
    dialogs.answerFolder = [chosen] {
        return std::optional<QString>(chosen);
    };
    delegate->chooseFolder();
    EXPECT_EQ(settings.outputFolder(), chosen);
    auto *folderText = delegate->home()->findChild<QLabel *>(QStringLiteral("folder"));
    ASSERT_TRUE(folderText);
    EXPECT_TRUE(folderText->text().endsWith(QStringLiteral("escolhida")))
        << folderText->text().toStdString();
}

TEST_F(AppDelegateTest, TheHomesDestinationIsWhereTheNextCaptureStarts) {
    auto *picker = delegate->home()->findChild<QComboBox *>(QStringLiteral("destination"));
    ASSERT_TRUE(picker);
    const int path = picker->findData(QStringLiteral("path"));
    ASSERT_GE(path, 0);
    picker->setCurrentIndex(path);
    emit picker->activated(path); // as a pick by the user
    EXPECT_EQ(settings.destination(), ExportDestination::path);

    delegate->startCapture();
    QTRY_VERIFY_WITH_TIMEOUT(delegate->captureController().isOpen(), 10000);
    EXPECT_EQ(delegate->captureController().editor()->destination(), ExportDestination::path);
}

// However short the screen, the whole window is on it, title bar included,
// and what does not fit scrolls. Run again on a double-density screen of
// 960 × 600 points, shorter than the window's content.
TEST_F(AppDelegateTest, TheHomeWindowFitsItsScreenAndScrollsToTheLastRow) {
    HomeView *home = delegate->home();
    ASSERT_TRUE(home);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(home));
    const QRect area = home->screen()->availableGeometry();
    // Once the window manager has framed it and carried out where it goes.
    QTRY_VERIFY_WITH_TIMEOUT(home->frameGeometry().top() < home->geometry().top() &&
                                 serverPosition(home) == serverPixels(home) &&
                                 area.contains(home->frameGeometry()),
                             10000);
    EXPECT_TRUE(area.contains(home->frameGeometry()))
        << "frame at y " << home->frameGeometry().y() << ", height "
        << home->frameGeometry().height() << " on an area " << area.height() << " high";

    auto *scroll = home->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    const QWidget *content = scroll->widget();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->width(), 520);
    const auto *lastRow = home->findChild<QWidget *>(QStringLiteral("permissionText"));
    ASSERT_TRUE(lastRow);
    const auto lastRowShown = [&] {
        const QRect row(lastRow->mapTo(scroll->viewport(), QPoint(0, 0)), lastRow->size());
        return scroll->viewport()->rect().contains(row);
    };
    const bool tooShort =
        home->frameGeometry().height() - home->height() + content->height() > area.height();
    if (home->devicePixelRatio() > 1) {
        ASSERT_TRUE(tooShort) << "a screen of " << area.height() << " points holds it all";
    }
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), tooShort);
    EXPECT_EQ(lastRowShown(), !tooShort);
    // Nothing is squeezed: the scroll bar comes beside the content.
    EXPECT_EQ(scroll->viewport()->width(), content->width());

    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_TRUE(lastRowShown());
    const QRect row(lastRow->mapToGlobal(QPoint(0, 0)), lastRow->size());
    EXPECT_TRUE(area.contains(row));
}

// Another application holds Ctrl+Shift+1 before the delegate starts, which
// each test does its own way.
class AppDelegateStartTest : public AppDelegateTest {
public:
    OtherClient other;

    void SetUp() override {
        ASSERT_TRUE(other.isUsable());
        ASSERT_EQ(other.grab(ctrlShift), 0);
    }
};

// Start-up goes on, and the home window it shows says so.
TEST_F(AppDelegateStartTest, AHotKeyHeldElsewhereShowsTheWarningAtHome) {
    delegate->start();
    EXPECT_TRUE(delegate->shortcutFailed());
    ASSERT_TRUE(delegate->home());
    auto *warning = delegate->home()->findChild<QWidget *>(QStringLiteral("shortcutWarning"));
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_TRUE(dialogs.alerts.isEmpty());
}

// At login nobody asked for a window: a held hot key is not announced then,
// but the home window opened later from the tray menu says so.
TEST_F(AppDelegateStartTest, InTheBackgroundAHeldHotKeyWaitsForTheHomeWindow) {
    delegate->start(StillmarkApp::Start::background);
    EXPECT_TRUE(delegate->shortcutFailed());
    // Once what the start queued has run, and the server's events for it
    // with it, only the icon's own window, docked in the tray, is up.
    ASSERT_TRUE(XSentinel::roundTrip());
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->metaObject()->className() != QByteArray("QSystemTrayIconSys")) {
            EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
        }
    }
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    EXPECT_TRUE(delegate->status()->isVisible());

    QAction *preferences = nullptr;
    for (QAction *action : delegate->statusMenu()->actions())
        if (action->text() == QStringLiteral("Preferências…"))
            preferences = action;
    ASSERT_TRUE(preferences);
    preferences->trigger();
    ASSERT_TRUE(delegate->home());
    EXPECT_TRUE(delegate->home()->isVisible());
    auto *warning = delegate->home()->findChild<QWidget *>(QStringLiteral("shortcutWarning"));
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->isVisible());
}

} // namespace
