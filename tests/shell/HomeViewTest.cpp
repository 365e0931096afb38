/*
 * Builds a HomeView over an ini file in a temporary folder and checks what its widgets show, how
 * they are laid out and what they write back. Tests find widgets by object name and compare them
 * with the fixture's settings and permission flag. Changes reach the view from the file or the
 * flag, through refresh() or its own periodic reading; picks in the view go the other way, into
 * the settings object. Tests that click or measure show the window first and wait until it is
 * exposed, because positions and sizes are not settled before that.
 */
#include "HomeView.h"
#include "CaptureSettings.h"
#include "DrawingTool.h"
#include "ExportDestination.h"
#include "HomeWidgets.h"
#include "Palette.h"
#include "Symbols.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failures: GoogleTest would print a QString as raw bytes.
static void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr int kTick = 5000; // generous for a 2-second refresh

// QTRY_* report to QTest, which GoogleTest does not hear: wait through qWaitFor.
template <typename Condition> bool waitFor(Condition condition, int timeout = kTick) {
    // Runs the event loop while it waits, so the view's timer and paint events go on. The
    // condition is tried again and again and must have no side effects.
    return QTest::qWaitFor(condition, timeout);
}

// Every text the window shows, in layout order, hidden widgets left out.
void collectTexts(const QLayout *layout, QStringList &texts) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // A nested layout is walked in its place, which keeps the order. Such an item has no
        // widget, so there is nothing more to read from it.
        if (const QLayout *inner = item->layout()) {
            collectTexts(inner, texts);
            continue;
        }
        QWidget *widget = item->widget();
        // Spacers have no widget. isHidden() is asked rather than isVisible(), because the caller
        // never shows the window, and until then isVisible() is false for its children too.
        if (!widget || widget->isHidden())
            continue;
        // Labels and buttons count by their text. A combo box is left out, and another kind of
        // widget counts only if it has an accessible name, which is how tools drawn as symbols get
        // into the list.
        if (const auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        else if (const auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        else if (!qobject_cast<QComboBox *>(widget) && !widget->accessibleName().isEmpty())
            texts << widget->accessibleName();
        // A container's own name goes in before the texts inside it.
        if (widget->layout())
            collectTexts(widget->layout(), texts);
    }
}

// The order here is the order expected on screen. The wording comes from label(), so a renamed
// tool does not break the test but a moved one does.
QStringList toolLabels() {
    QStringList labels;
    for (const DrawingTool tool : {DrawingTool::rectangle, DrawingTool::ellipse, DrawingTool::arrow,
                                   DrawingTool::pen, DrawingTool::text, DrawingTool::redact})
        labels << label(tool);
    return labels;
}

// Holds the settings and the permission flag that a view reads while it lives. A view must be gone
// before `settings` is replaced; the tests keep views as locals for that reason.
class HomeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test meets a null
        // `settings`.
        ASSERT_TRUE(m_dir.isValid());
        settings = std::make_unique<CaptureSettings>(iniPath());
    }

    // Tests open a second settings object on this same path to act as another writer.
    QString iniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    std::unique_ptr<HomeView> makeView(bool shortcutError = false) {
        // The permission goes in as a function, not a value: a test can flip `permission` after
        // the view is built and the view finds the new answer when it next asks.
        return std::make_unique<HomeView>(
            *settings, [this] { return permission; }, shortcutError);
    }

    template <typename T> static T *part(const HomeView &view, const char *name) {
        // Matches type and name together, at any depth, so a widget of another type also gives
        // null. The failure recorded below is not fatal: callers still have to check the pointer
        // before they use a part that may be missing.
        T *found = view.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    std::unique_ptr<CaptureSettings> settings;
    bool permission = true;

private:
    QTemporaryDir m_dir;
};

TEST_F(HomeViewTest, ShowsEveryTextInOrder) {
    // These texts are the same in both cases; only the actions at the bottom change with
    // permission and shortcut error.
    const QStringList top =
        QStringList{QStringLiteral("Stillmark"),
                    QStringLiteral("CAPTURE. ANOTE. COLE."),
                    QStringLiteral("LOCAL · SEM CONTA"),
                    QStringLiteral("Sua tela.\nSeu rabisco."),
                    QStringLiteral("Congele o momento, destaque o que importa\n"
                                   "e leve a captura para onde quiser."),
                    QStringLiteral("Ctrl"),
                    QStringLiteral("Shift"),
                    QStringLiteral("1"),
                    QStringLiteral("em qualquer app")} +
        toolLabels() +
        QStringList{QStringLiteral("Ao pressionar Enter"), QStringLiteral("Pasta das capturas"),
                    QStringLiteral("Imagens / Stillmark"), QStringLiteral("Alterar…")};
    const QString warning =
        QStringLiteral("O atalho já está em uso. Libere Ctrl + Shift + 1 em outro app.");
    struct Case {
        bool permission;
        bool shortcutError;
        QStringList actions;
    };
    const Case cases[] = {
        {false,
         true,
         {warning, QStringLiteral("Permitir captura de tela"),
          QStringLiteral("O macOS pede permissão de gravação de tela no primeiro uso."),
          QStringLiteral("Ajustes")}},
        {true,
         false,
         {QStringLiteral("Capturar agora"),
          QStringLiteral("Pronto. O Stillmark fica na barra de menus.")}},
    };
    for (const Case &c : cases) {
        permission = c.permission;
        const auto view = makeView(c.shortcutError);
        const QWidget *content = part<QWidget>(*view, "content");
        ASSERT_TRUE(content);
        QStringList texts;
        collectTexts(content->layout(), texts);
        EXPECT_EQ(texts, top + c.actions) << "permission " << c.permission;
        // Without an error the warning must not exist at all, not merely be hidden.
        EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("shortcutWarning")) != nullptr,
                  c.shortcutError);
        EXPECT_EQ(view->windowTitle(), QStringLiteral("Stillmark"));
    }
}

// A desktop that answers for the hot key only after the window is up: its
// explanation appears above the capture button, whole, inside the width, and
// the window grows to show it.
TEST_F(HomeViewTest, AShortcutWarningArrivingLaterIsShownWhole) {
    const auto view = makeView(false);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Taken once the window is up, so that the later comparisons measure only what the warning
    // adds.
    const int before = view->height();
    const QString reason = QStringLiteral(
        "Este ambiente não oferece atalhos globais aos aplicativos. Nas configurações de teclado "
        "do ambiente, associe Ctrl + Shift + 1 ao comando stillmark capture (a ação “Capturar "
        "tela” do Stillmark).");
    view->setShortcutWarning(reason);

    // Looked up only now: the view was built without a shortcut error, so these widgets did not
    // exist before the call above.
    auto *warning = part<QWidget>(*view, "shortcutWarning");
    auto *text = part<QLabel>(*view, "shortcutWarningText");
    ASSERT_TRUE(warning && text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return warning->isVisible(); }));
    EXPECT_EQ(text->text(), reason);
    const QWidget *content = part<QWidget>(*view, "content");
    const QRect inContent(text->mapTo(content, QPoint(0, 0)), text->size());
    // Mapped into the content's coordinates first, since the label sits inside the warning and its
    // own position is relative to that.
    EXPECT_LE(inContent.right(), content->width() - 32);
    // Several lines, each of them shown.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height());
    EXPECT_GT(view->height(), before);
    // The warning comes first among the actions, above the capture button.
    EXPECT_LT(warning->mapTo(content, QPoint(0, 0)).y(),
              part<QWidget>(*view, "capture")->mapTo(content, QPoint(0, 0)).y());

    // An empty text takes the warning away at once: the widget is gone and the height is back with
    // no wait in between.
    view->setShortcutWarning(QString());
    EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("shortcutWarning")), nullptr);
    EXPECT_EQ(view->height(), before);
}

TEST_F(HomeViewTest, PaintsOnlyKnownSymbols) {
    // Permission missing and shortcut taken together bring up the warning and permission symbols
    // beside the fixed ones: 1 + 6 + 1 + 1 = 9.
    permission = false;
    const auto view = makeView(true);
    const QList<Home::SymbolView *> symbols = view->findChildren<Home::SymbolView *>();
    ASSERT_EQ(symbols.size(), 9); // tile, six tools, warning, permission
    for (const Home::SymbolView *symbol : symbols)
        EXPECT_TRUE(Symbols::has(symbol->symbol())) << symbol->symbol().toStdString();
}

TEST_F(HomeViewTest, FolderTextStaysWithinTheWindow) {
    // 14 + 12 × 24 + 15 = 317 characters, far too wide for the 520-pixel window, so the view has
    // to shorten it.
    const QString longPath = QStringLiteral("/home/someone/") +
                             QStringLiteral("a very long folder name/").repeated(12) +
                             QStringLiteral("Capturas finais");
    struct Case {
        std::optional<QString> stored;
        QString shown;
    };
    // An absent folder and an empty one both show the default. An empty `shown` marks the path
    // that is shortened, whose exact text depends on the font.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("Imagens / Stillmark")},
        {QString(), QStringLiteral("Imagens / Stillmark")},
        {QStringLiteral("/tmp/Minhas capturas"), QStringLiteral("/tmp/Minhas capturas")},
        {longPath, QString()},
    };
    for (const Case &c : cases) {
        // The old object goes before its file is removed, so it cannot write into the next case's
        // file. The previous view ended with its pass of the loop.
        settings.reset();
        QFile::remove(iniPath());
        settings = std::make_unique<CaptureSettings>(iniPath());
        if (c.stored)
            settings->setOutputFolder(*c.stored);
        const auto view = makeView();
        const QLabel *folder = part<QLabel>(*view, "folder");
        const QPushButton *change = part<QPushButton>(*view, "changeFolder");
        ASSERT_TRUE(folder && change);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        EXPECT_EQ(view->width(), 520);
        // Nothing is pushed out of the window or clipped by it.
        const QRect button(change->mapTo(view.get(), QPoint(0, 0)), change->size());
        // The button must end by 488, leaving 32 pixels free at the right.
        EXPECT_LE(button.right(), 520 - 32);
        // The text itself has to fit the label; a longer text merely cut off when painted would
        // fail here.
        EXPECT_LE(folder->fontMetrics().horizontalAdvance(folder->text()), folder->width());
        EXPECT_LE(folder->mapTo(view.get(), QPoint(folder->width(), 0)).x(), button.left());
        if (c.shown.isEmpty()) {
            // The cut falls in the middle: the start of the path and the end of its last folder
            // stay readable.
            EXPECT_TRUE(folder->text().startsWith(QStringLiteral("/home/some")));
            EXPECT_TRUE(folder->text().endsWith(QStringLiteral("finais")));
            EXPECT_TRUE(folder->text().contains(QStringLiteral("…")));
        } else {
            EXPECT_EQ(folder->text(), c.shown);
        }
    }
}

TEST_F(HomeViewTest, FollowsSettingsWrittenElsewhere) {
    const auto view = makeView();
    const QLabel *folder = part<QLabel>(*view, "folder");
    const QComboBox *destination = part<QComboBox>(*view, "destination");
    ASSERT_TRUE(folder && destination);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // A separate object on the same file, so the view can learn of these changes only by reading
    // the settings again.
    CaptureSettings elsewhere(iniPath());

    elsewhere.setOutputFolder(QStringLiteral("/srv/capturas"));
    view->refresh();
    EXPECT_EQ(folder->text(), QStringLiteral("/srv/capturas"));

    // Without anyone calling refresh(): the periodic reading picks it up.
    elsewhere.setOutputFolder(QStringLiteral("/srv/outras"));
    elsewhere.setDestination(ExportDestination::ask);
    EXPECT_TRUE(waitFor([&] { return folder->text() == QStringLiteral("/srv/outras"); }));
    // The entry's data holds the raw stored value, which does not change with the wording shown.
    EXPECT_TRUE(waitFor([&] { return destination->currentData().toString() == u"ask"; }));
}

TEST_F(HomeViewTest, ShowsTheStoredDestinationWithoutWritingIt) {
    // In this order each step changes the entry shown, where a careless view would write.
    struct Case {
        std::optional<QString> stored;
        int shownIndex;
    };
    // An unknown value such as "bogus" shows entry 0, just as an absent one does. The indexes
    // shown run 0, 2, 0, 3, 0.
    const Case cases[] = {
        {std::nullopt, 0},
        {QStringLiteral("path"), 2},
        {QStringLiteral("bogus"), 0},
        {QStringLiteral("fileAndClipboard"), 3},
        {std::nullopt, 0},
    };
    const auto view = makeView();
    const QComboBox *destination = part<QComboBox>(*view, "destination");
    ASSERT_TRUE(destination);
    EXPECT_EQ(settings->string(CaptureSettings::destinationKey), std::nullopt);
    for (const Case &c : cases) {
        // Plain QSettings, because the cases need a value that is no destination and a removed
        // key. sync() puts the change in the file before refresh() reads it.
        QSettings elsewhere(iniPath(), QSettings::IniFormat);
        if (c.stored)
            elsewhere.setValue(CaptureSettings::destinationKey, *c.stored);
        else
            elsewhere.remove(CaptureSettings::destinationKey);
        elsewhere.sync();
        view->refresh();
        EXPECT_EQ(destination->currentIndex(), c.shownIndex)
            << c.stored.value_or("absent").toStdString();
        // After "bogus" the view shows entry 0 while the file must still say "bogus". A view that
        // stored each change of its index would have replaced it.
        EXPECT_EQ(settings->string(CaptureSettings::destinationKey), c.stored);
    }
}

TEST_F(HomeViewTest, PickingADestinationStoresItsRawValue) {
    const auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QComboBox *destination = part<QComboBox>(*view, "destination");
    ASSERT_TRUE(destination);
    ASSERT_EQ(destination->count(), int(ExportDestinations::allCases.size()));
    // From the last entry backwards, so every pick is a change from what is shown.
    for (int index = destination->count() - 1; index >= 0; --index) {
        const ExportDestination expected = ExportDestinations::allCases[size_t(index)];
        EXPECT_EQ(destination->itemText(index), label(expected));
        // The pick is made by mouse in the open list, the way a user does it, so the combo box
        // sends its own signals.
        destination->showPopup();
        QAbstractItemView *list = destination->view();
        ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
        // visualRect() answers in the viewport's coordinates, so the click goes to the viewport
        // and not to the list.
        const QRect item = list->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        // The list has to be closed before the next pass opens it again.
        EXPECT_TRUE(waitFor([&] { return !list->isVisible(); }));
        EXPECT_EQ(settings->string(CaptureSettings::destinationKey), rawValue(expected));
    }
}

// A pick that cannot be written holds until the user quits; the window says
// so in the warning colour, with the folder, until a later change is written.
TEST_F(HomeViewTest, AChoiceThatCannotBeWrittenIsSaid) {
    // A plain file stands where the settings folder would have to be, so nothing can be created
    // beneath it. Unlike taking away write permission, this stops root as well.
    const QString blocked = QFileInfo(iniPath()).dir().filePath(QStringLiteral("blocked"));
    QFile blocking(blocked);
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    // Replaced before the view is built, since the view works on the object it is given.
    settings = std::make_unique<CaptureSettings>(blocked + QStringLiteral("/Stillmark.ini"));
    const auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    auto *warning = part<QLabel>(*view, "settingsWarning");
    ASSERT_TRUE(warning);
    EXPECT_FALSE(warning->isVisible());
    const int before = view->height();

    QComboBox *destination = part<QComboBox>(*view, "destination");
    ASSERT_TRUE(destination);
    const int ask = destination->findData(rawValue(ExportDestination::ask));
    destination->setCurrentIndex(ask);
    // Qt sends activated() only for a user's pick, not for setCurrentIndex(), so the test sends it
    // itself.
    emit destination->activated(ask);
    EXPECT_TRUE(waitFor([&] { return warning->isVisible(); }));
    EXPECT_TRUE(warning->text().contains(blocked)) << warning->text().toStdString();
    EXPECT_EQ(warning->palette().color(QPalette::WindowText), Palette::orange);
    EXPECT_GT(view->height(), before);
    // The choice holds in memory although the write failed.
    EXPECT_EQ(settings->destination(), ExportDestination::ask);

    // With the file out of the way the folder can be made, and the next pick is written.
    ASSERT_TRUE(QFile::remove(blocked));
    const int file = destination->findData(rawValue(ExportDestination::file));
    destination->setCurrentIndex(file);
    emit destination->activated(file);
    EXPECT_TRUE(waitFor([&] { return !warning->isVisible(); }));
    EXPECT_EQ(view->height(), before);
    // Read through a new object, which knows only what reached the disk; `settings` would answer
    // from memory even after a failed write.
    EXPECT_EQ(CaptureSettings(blocked + QStringLiteral("/Stillmark.ini")).destination(),
              ExportDestination::file);
}

TEST_F(HomeViewTest, PermissionChangesShowAtTheNextTick) {
    permission = false;
    const auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    const QAbstractButton *button = part<QAbstractButton>(*view, "capture");
    const QLabel *text = part<QLabel>(*view, "permissionText");
    const QWidget *settingsLink = part<QWidget>(*view, "permissionSettings");
    const Home::SymbolView *symbol = part<Home::SymbolView>(*view, "permissionSymbol");
    ASSERT_TRUE(button && text && settingsLink && symbol);
    ASSERT_TRUE(settingsLink->isVisible());
    ASSERT_EQ(symbol->symbol(), QStringLiteral("lock.shield"));

    permission = true;
    // Nothing calls refresh(). Once the button's text has changed the other parts are checked
    // without waiting, so one reading must update them together.
    ASSERT_TRUE(waitFor([&] { return button->text() == QStringLiteral("Capturar agora"); }));
    EXPECT_EQ(text->text(), QStringLiteral("Pronto. O Stillmark fica na barra de menus."));
    EXPECT_EQ(symbol->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_FALSE(settingsLink->isVisible());

    permission = false;
    ASSERT_TRUE(
        waitFor([&] { return button->text() == QStringLiteral("Permitir captura de tela"); }));
    EXPECT_EQ(text->text(),
              QStringLiteral("O macOS pede permissão de gravação de tela no primeiro uso."));
    EXPECT_TRUE(settingsLink->isVisible());
}

TEST_F(HomeViewTest, ButtonsCallTheirCallbacks) {
    // Without permission the link to the permission settings is visible and can be clicked.
    permission = false;
    const auto view = makeView();
    int captures = 0, permissions = 0, folders = 0;
    view->capture = [&] {
        ++captures;
    };
    view->openPermissions = [&] {
        ++permissions;
    };
    // Like the folder panel: the new folder shows as soon as the choice is made.
    view->chooseFolder = [&] {
        ++folders;
        CaptureSettings(iniPath()).setOutputFolder(QStringLiteral("/srv/escolhida"));
    };
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    struct Case {
        const char *button;
        const int *count;
    };
    // Pointers to the counters, so the count is read after the click and not when the case is
    // made.
    for (const Case &c : {Case{"capture", &captures}, Case{"permissionSettings", &permissions},
                          Case{"changeFolder", &folders}}) {
        QAbstractButton *button = part<QAbstractButton>(*view, c.button);
        ASSERT_TRUE(button);
        const int before = captures + permissions + folders;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(*c.count, 1) << c.button;
        // The sum shows that no other callback ran: before the third click it is 2, after it 3.
        EXPECT_EQ(captures + permissions + folders, before + 1) << c.button;
    }
    // Checked with no wait, so the view must read the folder again as soon as the callback
    // returns.
    EXPECT_EQ(part<QLabel>(*view, "folder")->text(), QStringLiteral("/srv/escolhida"));
}

TEST_F(HomeViewTest, ClosingHidesAndShowingBringsItBackInPlace) {
    const auto view = makeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->move(240, 160);
    // The window manager may carry out the move later, so the position is waited for.
    ASSERT_TRUE(waitFor([&] { return view->pos() == QPoint(240, 160); }));
    const QSize size = view->size();
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(view->minimumSize(), view->maximumSize());

    EXPECT_TRUE(view->close());
    EXPECT_TRUE(waitFor([&] { return !view->isVisible(); }));
    // The unique_ptr owns the view; if closing deleted it too, it would be freed twice and the
    // show() below would use a dead object.
    EXPECT_FALSE(view->testAttribute(Qt::WA_DeleteOnClose));

    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_TRUE(waitFor([&] { return view->pos() == QPoint(240, 160); })) << view->pos().x();
    EXPECT_EQ(view->size(), size);
}

} // namespace
