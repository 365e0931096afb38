// The toolbar over the active canvas, driven by the real pointer and keys
// through xdotool: what a press on the panel, a key in its menus or a click
// on its controls while text is being typed does to the capture.
#include "CaptureFixture.h"
#include "Divider.h"
#include "EditorState.h"
#include "ToolbarLabels.h"
#include "ToolbarView.h"
#include "WidthMenu.h"
#include "XDo.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <functional>

namespace {

// Counts the releases of the primary button that reach the application, to
// know when a click made through the display has been handled.
class ReleaseCounter : public QObject {
public:
    ReleaseCounter() { qApp->installEventFilter(this); }
    ~ReleaseCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType() &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            ++count;
        return false;
    }
};

QString at(QPoint global) {
    return QStringLiteral("mousemove %1 %2").arg(global.x()).arg(global.y());
}

class ToolbarInputTest : public CaptureFixture {
public:
    ReleaseCounter releases;

    // A capture on the second monitor with an area already chosen there.
    void openWithSelection() {
        ASSERT_NO_FATAL_FAILURE(putPointerOn(1));
        QList<CaptureController::Shot> shots;
        for (QScreen *screen : screens) {
            QImage image(screen->geometry().size() * screen->devicePixelRatio(),
                         QImage::Format_RGB32);
            image.fill(Qt::darkGray);
            shots.append({screen, image});
        }
        controller->present(shots);
        ASSERT_TRUE(controller->isOpen());
        waitUntilEveryWindowIsExposed();
        drag(canvas(1), {100, 100}, {1500, 900});
        ASSERT_TRUE(controller->editor()->screen()->hasSelection());
        ASSERT_TRUE(QTest::qWaitForWindowActive(canvas(1)->window()));
        QTRY_VERIFY(controller->toolbar()->isVisible());
    }

    ToolbarView *toolbar() const { return controller->toolbar(); }

    QPoint centreOf(const char *name) const {
        auto *part = toolbar()->findChild<QWidget *>(QLatin1StringView(name));
        EXPECT_NE(part, nullptr) << name;
        return part ? part->mapToGlobal(part->rect().center()) : QPoint();
    }

    // A click of the real pointer, waited for until the application had it.
    void clickAt(QPoint global) {
        const int before = releases.count;
        ASSERT_TRUE(XDo::steps(at(global) + QStringLiteral("|click 1")));
        QTRY_VERIFY(releases.count > before);
    }

    void type(const QString &keys) { ASSERT_TRUE(XDo::steps(QStringLiteral("type ") + keys)); }

    // Opens a text entry on the canvas and types into it.
    void startTyping(const QString &letters, QPointer<QLineEdit> &field) {
        controller->editor()->select(DrawingTool::text);
        clickAt(canvas(1)->mapToGlobal(QPoint(400, 600)));
        field = canvas(1)->textField();
        ASSERT_TRUE(field);
        QTRY_VERIFY(field->hasFocus());
        type(letters);
        QTRY_COMPARE(field->text(), letters);
    }
};

// The parts of the panel that do nothing when pressed, in global points.
QList<std::pair<QString, QPoint>> emptyParts(const ToolbarView &toolbar) {
    QList<std::pair<QString, QPoint>> parts;
    auto centre = [](const QWidget *widget) {
        return widget->mapToGlobal(widget->rect().center());
    };
    // The header symbol has no meta-object of its own: Qt's casts would take any widget for it.
    for (const QWidget *part : toolbar.findChildren<QWidget *>()) {
        if (dynamic_cast<const SymbolLabel *>(part))
            parts.append({QStringLiteral("header symbol"), centre(part)});
    }
    for (const Divider *divider : toolbar.findChildren<Divider *>())
        parts.append({QStringLiteral("divider"), centre(divider)});
    // Midway between two controls of one row.
    auto between = [&toolbar](const char *left, const char *right) {
        const auto *a = toolbar.findChild<QWidget *>(QLatin1StringView(left));
        const auto *b = toolbar.findChild<QWidget *>(QLatin1StringView(right));
        return (a->mapToGlobal(QPoint(a->width(), a->height() / 2)) +
                b->mapToGlobal(QPoint(-1, b->height() / 2))) /
               2;
    };
    parts.append(
        {QStringLiteral("gap between swatches"), between("swatch.Coral", "swatch.Amarelo")});
    parts.append({QStringLiteral("gap before the destination"), between("width", "destination")});
    const auto *hint = toolbar.findChild<QWidget *>(QStringLiteral("hint"));
    parts.append({QStringLiteral("hint"), hint->mapToGlobal(QPoint(30, hint->height() / 2))});
    parts.append({QStringLiteral("size read-out"),
                  centre(toolbar.findChild<QWidget *>(QStringLiteral("dimensions")))});
    parts.append({QStringLiteral("padding"), toolbar.mapToGlobal(QPoint(6, toolbar.height() / 2))});
    parts.append({QStringLiteral("padding between rows"),
                  toolbar.mapToGlobal(QPoint(toolbar.width() / 2 + 3, 14 + 34 + 5))});
    parts.append({QStringLiteral("border"), toolbar.mapToGlobal(QPoint(0, toolbar.height() / 2))});
    return parts;
}

TEST_F(ToolbarInputTest, PressesOnThePanelNeverReachTheCanvas) {
    for (const DrawingTool tool :
         {DrawingTool::select, DrawingTool::rectangle, DrawingTool::text}) {
        SCOPED_TRACE(qPrintable(rawValue(tool)));
        ASSERT_NO_FATAL_FAILURE(openWithSelection());
        controller->editor()->select(tool);
        const std::optional<QRectF> selection = canvas(1)->selection();
        const auto parts = emptyParts(*toolbar());
        ASSERT_GE(parts.size(), 10);
        for (const auto &[name, point] : parts) {
            SCOPED_TRACE(qPrintable(name));
            ASSERT_NO_FATAL_FAILURE(clickAt(point));

            EXPECT_TRUE(toolbar()->isVisible());
            EXPECT_EQ(canvas(1)->selection(), selection);
            EXPECT_TRUE(canvas(1)->history().annotations.isEmpty());
            EXPECT_FALSE(controller->editor()->screen()->canUndo());
            EXPECT_FALSE(canvas(1)->textField());
            QWidget *under = QApplication::widgetAt(point);
            ASSERT_TRUE(under);
            EXPECT_TRUE(under == toolbar() || toolbar()->isAncestorOf(under));
            EXPECT_EQ(under->cursor().shape(), Qt::ArrowCursor);
        }
        controller->close();
        QTRY_VERIFY(noCaptureWindowLeft());
    }
}

// Escape in an open menu closes the menu; the next one closes the capture.
TEST_F(ToolbarInputTest, EscapeInAnOpenMenuClosesOnlyTheMenu) {
    for (const char *menu : {"width", "destination"}) {
        SCOPED_TRACE(menu);
        ASSERT_NO_FATAL_FAILURE(openWithSelection());
        controller->editor()->select(DrawingTool::rectangle);
        drag(canvas(1), {300, 300}, {500, 500});
        ASSERT_EQ(canvas(1)->history().annotations.size(), 1);

        ASSERT_NO_FATAL_FAILURE(clickAt(centreOf(menu)));
        QTRY_VERIFY(QApplication::activePopupWidget());
        ASSERT_TRUE(XDo::steps(QStringLiteral("key Escape")));
        QTRY_VERIFY(!QApplication::activePopupWidget());
        ASSERT_TRUE(controller->isOpen());
        EXPECT_EQ(canvas(1)->history().annotations.size(), 1);
        EXPECT_TRUE(toolbar()->isVisible());

        ASSERT_TRUE(XDo::steps(QStringLiteral("key Escape")));
        QTRY_VERIFY(!controller->isOpen());
        QTRY_VERIFY(noCaptureWindowLeft());
    }
}

// A click on a colour, a width or a disabled button leaves the keyboard with
// the text being typed: the letters after it are typed too, and Return makes
// one mark of them all instead of delivering the capture.
TEST_F(ToolbarInputTest, TypingGoesOnAfterAClickOnTheToolbar) {
    struct Row {
        const char *name;
        std::function<void(ToolbarInputTest &)> click;
        std::function<void(ToolbarInputTest &)> check;
    };
    const Row rows[] = {
        {"a colour", [](ToolbarInputTest &t) { t.clickAt(t.centreOf("swatch.Preto")); },
         [](ToolbarInputTest &t) {
             EXPECT_EQ(t.controller->editor()->color(), QColor(Qt::black));
         }},
        {"a width from the menu",
         [](ToolbarInputTest &t) {
             t.clickAt(t.centreOf("width"));
             QMenu *menu = t.toolbar()->findChild<WidthMenu *>()->menu();
             QTRY_VERIFY(menu->isVisible());
             QAction *eight = menu->actions().at(3);
             ASSERT_EQ(eight->text(), QStringLiteral("8 px"));
             t.clickAt(menu->mapToGlobal(menu->actionGeometry(eight).center()));
             QTRY_VERIFY(!menu->isVisible());
         },
         [](ToolbarInputTest &t) {
             EXPECT_EQ(t.controller->editor()->width(), 8);
         }},
        {"a disabled button",
         [](ToolbarInputTest &t) {
             ASSERT_FALSE(t.controller->editor()->screen()->canRedo());
             t.clickAt(t.centreOf("redo"));
         },
         [](ToolbarInputTest &t) {
             // Not a press on the canvas, which would have made a mark of the text so far.
             EXPECT_TRUE(t.canvas(1)->history().annotations.isEmpty());
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(openWithSelection());
        QPointer<QLineEdit> field;
        ASSERT_NO_FATAL_FAILURE(startTyping(QStringLiteral("ab"), field));

        ASSERT_NO_FATAL_FAILURE(row.click(*this));
        row.check(*this);
        EXPECT_TRUE(field->hasFocus());
        type(QStringLiteral("cd"));
        QTRY_COMPARE(field->text(), QStringLiteral("abcd"));
        ASSERT_TRUE(XDo::steps(QStringLiteral("key Return")));
        QTRY_VERIFY(!field);

        ASSERT_TRUE(controller->isOpen()) << "Return delivered the capture";
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(controller->editor()->tool(), DrawingTool::text);
        ASSERT_EQ(canvas(1)->history().annotations.size(), 1);
        EXPECT_EQ(canvas(1)->history().annotations[0].text, QStringLiteral("abcd"));
        controller->close();
        QTRY_VERIFY(noCaptureWindowLeft());
    }
}

// A tool button is the one control that ends the entry: the text becomes a mark first.
TEST_F(ToolbarInputTest, ChoosingAToolWhileTypingKeepsTheText) {
    ASSERT_NO_FATAL_FAILURE(openWithSelection());
    QPointer<QLineEdit> field;
    ASSERT_NO_FATAL_FAILURE(startTyping(QStringLiteral("nota"), field));
    ASSERT_NO_FATAL_FAILURE(clickAt(centreOf("tool.arrow")));
    QTRY_VERIFY(!field);
    EXPECT_EQ(controller->editor()->tool(), DrawingTool::arrow);
    ASSERT_EQ(canvas(1)->history().annotations.size(), 1);
    EXPECT_EQ(canvas(1)->history().annotations[0].text, QStringLiteral("nota"));
    QTRY_VERIFY(canvas(1)->hasFocus());
}

// The toolbar follows the keyboard's holder; going away it leaves the keyboard there.
TEST_F(ToolbarInputTest, TheToolbarGoingAwayLeavesTheKeyboardWithTheCanvas) {
    ASSERT_NO_FATAL_FAILURE(openWithSelection());
    QTRY_VERIFY(canvas(1)->hasFocus());
    ASSERT_NO_FATAL_FAILURE(clickAt(canvas(1)->mapToGlobal(QPoint(1700, 1000))));
    QTRY_VERIFY(!toolbar()->isVisible());
    EXPECT_TRUE(canvas(1)->hasFocus());
    ASSERT_TRUE(XDo::steps(QStringLiteral("key ctrl+a")));
    QTRY_VERIFY(controller->editor()->screen()->hasSelection());
    EXPECT_EQ(canvas(1)->selection(), QRectF(QPointF(0, 0), QSizeF(canvas(1)->size())));
}

} // namespace
