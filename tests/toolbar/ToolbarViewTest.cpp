/*
 * Drives the toolbar with simulated clicks and key presses and checks both directions between its
 * controls and the editor. Clicks must change the editor or make it emit a request signal, and
 * changes made straight on the editor must show in the buttons, titles and labels. Undo, redo,
 * cancel, full screen and finish are checked as requests: the tests connect to the signals and,
 * where an undo has to happen, do it on the screen themselves. Controls are looked up by object
 * name, and their checked state is read from the widgets and through the accessibility interface.
 */
#include "ToolbarFixture.h"

#include "DestinationPicker.h"
#include "EditingColors.h"
#include "SwatchButton.h"
#include "SymbolButton.h"
#include "ToolbarLabels.h"
#include "WidthMenu.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>

namespace {

using ToolbarBehaviour = ToolbarFixture;

QString toolButtonName(DrawingTool tool) {
    return QStringLiteral("tool.") + rawValue(tool);
}

// Looks at all symbol buttons, with undo, redo and cancel among them. Comparing the list with a
// single name therefore proves three things at once: the right button is checked, no second tool
// is, and no command is.
QStringList checkedTools(const ToolbarView *toolbar) {
    QStringList names;
    for (const SymbolButton *button : toolbar->findChildren<SymbolButton *>()) {
        if (button->isChecked())
            names.append(button->objectName());
    }
    return names;
}

// Returns the colour names themselves, such as "Coral", not the object names with their "swatch."
// prefix. An empty list means that no swatch is checked.
QStringList checkedSwatches(const ToolbarView *toolbar) {
    QStringList names;
    for (const SwatchButton *swatch : toolbar->findChildren<SwatchButton *>()) {
        if (swatch->isChecked())
            names.append(swatch->name());
    }
    return names;
}

// The buttons whose state assistive technology reads as checked, with a mark for any that it
// is not told can be checked.
QStringList accessiblyChecked(const QList<QAbstractButton *> &buttons) {
    // Problems go into the same list as the checked names. A test that expects exactly one name
    // thus fails as well when some button has no interface or is not reported as checkable.
    QStringList names;
    for (QAbstractButton *button : buttons) {
        const QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        if (!accessible) {
            names.append(QStringLiteral("no interface: ") + button->objectName());
            continue;
        }
        if (!accessible->state().checkable)
            names.append(QStringLiteral("not checkable: ") + button->objectName());
        if (accessible->state().checked)
            names.append(button->objectName());
    }
    return names;
}

TEST_F(ToolbarBehaviour, StartsFromTheFreshEditorState) {
    // The settings file sits in a new temporary folder, so these are the defaults. No screen is
    // set yet, so undo and redo have nothing to act on and the dimensions read as the whole
    // screen.
    EXPECT_EQ(checkedTools(toolbar), QStringList{QStringLiteral("tool.select")});
    EXPECT_EQ(checkedSwatches(toolbar), QStringList{QStringLiteral("Coral")});
    EXPECT_EQ(part<WidthMenu>(QStringLiteral("width"))->text(), QStringLiteral("3 px"));
    EXPECT_FALSE(part<SymbolButton>(QStringLiteral("undo"))->isEnabled());
    EXPECT_FALSE(part<SymbolButton>(QStringLiteral("redo"))->isEnabled());
    EXPECT_TRUE(part<SymbolButton>(QStringLiteral("cancel"))->isEnabled());
    EXPECT_EQ(part<QLabel>(QStringLiteral("hint"))->text(),
              QStringLiteral("Arraste para recortar · Shift para proporção quadrada"));
    EXPECT_EQ(part<TabularLabel>(QStringLiteral("dimensions"))->text(),
              QStringLiteral("Tela inteira"));
    EXPECT_EQ(part<DestinationPicker>(QStringLiteral("destination"))->currentText(),
              QStringLiteral("Copiar imagem"));
}

TEST_F(ToolbarBehaviour, ToolButtonsSelectThroughTheEditor) {
    QStringList calls;
    // The lambda reads the tool at the moment of the signal. Before the change it must still be
    // the old one and afterwards the new one, so a click on arrow from select gives will:select,
    // then did:arrow.
    QObject::connect(&editor, &EditorState::toolWillChange,
                     [&] { calls << QStringLiteral("will:") + rawValue(editor.tool()); });
    QObject::connect(&editor, &EditorState::toolDidChange,
                     [&] { calls << QStringLiteral("did:") + rawValue(editor.tool()); });

    click(part<SymbolButton>(toolButtonName(DrawingTool::arrow)));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("will:select"), QStringLiteral("did:arrow")}));
    EXPECT_EQ(editor.tool(), DrawingTool::arrow);
    EXPECT_EQ(checkedTools(toolbar), QStringList{QStringLiteral("tool.arrow")});
    EXPECT_EQ(part<QLabel>(QStringLiteral("hint"))->text(),
              QStringLiteral("Seta · Clique e arraste sobre a captura"));

    // The current tool again still goes through select, and its button stays checked.
    calls.clear();
    // Clicking the checked button of an exclusive group does not uncheck it, yet both signals come
    // again, this time with arrow on each side.
    click(part<SymbolButton>(toolButtonName(DrawingTool::arrow)));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("will:arrow"), QStringLiteral("did:arrow")}));
    EXPECT_EQ(checkedTools(toolbar), QStringList{QStringLiteral("tool.arrow")});
}

TEST_F(ToolbarBehaviour, EveryToolButtonPicksItsToolAndHint) {
    const struct {
        DrawingTool tool;
        const char *hint;
    } rows[] = {
        {DrawingTool::rectangle, "Retângulo · Clique e arraste sobre a captura"},
        {DrawingTool::ellipse, "Círculo · Clique e arraste sobre a captura"},
        {DrawingTool::arrow, "Seta · Clique e arraste sobre a captura"},
        {DrawingTool::line, "Linha · Clique e arraste sobre a captura"},
        {DrawingTool::pen, "Desenho livre · Clique e arraste sobre a captura"},
        {DrawingTool::marker, "Marca-texto · Clique e arraste sobre a captura"},
        {DrawingTool::text, "Texto · Clique e arraste sobre a captura"},
        {DrawingTool::number, "Numerar · Clique e arraste sobre a captura"},
        {DrawingTool::redact, "Ocultar área · Clique e arraste sobre a captura"},
        {DrawingTool::select, "Arraste para recortar · Shift para proporção quadrada"},
    };
    // The clicks all go to one toolbar, so each row starts from the tool of the row before.
    // Select, the fresh tool, comes last in the table, and so the check moves with every click.
    for (const auto &row : rows) {
        SCOPED_TRACE(qPrintable(rawValue(row.tool)));
        click(part<SymbolButton>(toolButtonName(row.tool)));
        EXPECT_EQ(editor.tool(), row.tool);
        EXPECT_EQ(checkedTools(toolbar), QStringList{toolButtonName(row.tool)});
        EXPECT_EQ(part<QLabel>(QStringLiteral("hint"))->text(), QString::fromUtf8(row.hint));
    }
}

// A tool's shortcut on the canvas selects it through the editor; the toolbar checks its button,
// and only that one, where assistive technology reads it too.
TEST_F(ToolbarBehaviour, ToolChosenElsewhereIsTheCheckedOne) {
    QList<QAbstractButton *> buttons;
    for (const DrawingTool tool : DrawingTools::allCases)
        buttons.append(part<SymbolButton>(toolButtonName(tool)));
    QButtonGroup *group = buttons.first()->group();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->exclusive());
    EXPECT_EQ(group->buttons(), buttons);

    // Backwards, so that every step moves the check.
    for (auto tool = DrawingTools::allCases.rbegin(); tool != DrawingTools::allCases.rend();
         ++tool) {
        const QString name = toolButtonName(*tool);
        SCOPED_TRACE(qPrintable(name));
        editor.select(*tool);
        EXPECT_EQ(group->checkedButton(), part<SymbolButton>(name));
        EXPECT_EQ(checkedTools(toolbar), QStringList{name});
        EXPECT_EQ(accessiblyChecked(buttons), QStringList{name});
    }
    // The loop goes through select(); a tool set directly with setTool() must move the check too.
    editor.setTool(DrawingTool::redact);
    EXPECT_EQ(accessiblyChecked(buttons), QStringList{QStringLiteral("tool.redact")});
}

// Undo, redo and cancel act at once; they have no state to read out.
TEST_F(ToolbarBehaviour, CommandButtonsAreNotCheckable) {
    // A disabled button ignores clicks. Without a mark to undo and one to redo, the clicks on
    // those two would prove nothing.
    allowUndoAndRedo();
    for (const char *name : {"undo", "redo", "cancel"}) {
        SCOPED_TRACE(name);
        auto *button = part<SymbolButton>(QLatin1StringView(name));
        click(button);
        EXPECT_FALSE(button->isChecked());
        const QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->state().checkable);
        EXPECT_FALSE(accessible->state().checked);
    }
}

TEST_F(ToolbarBehaviour, WidthMenuOffersTheFourWidthsAndSetsTheChosenOne) {
    auto *width = part<WidthMenu>(QStringLiteral("width"));
    // The click returns with the menu still open, so the test can go on to use it. The menu has to
    // be the active popup, and exposed, before a click is sent into it.
    click(width);
    QMenu *menu = width->menu();
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QStringList items;
    for (const QAction *action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("2 px"), QStringLiteral("3 px"),
                                  QStringLiteral("5 px"), QStringLiteral("8 px")}));

    // Index 3 is the fourth entry, "8 px". An action is not a widget, so the click goes to the
    // menu, at the middle of the action's rectangle in the menu's own coordinates.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[3]).center());
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(editor.width(), 8.0);
    EXPECT_EQ(width->text(), QStringLiteral("8 px"));
}

TEST_F(ToolbarBehaviour, WidthTitleDropsTheFraction) {
    auto *width = part<WidthMenu>(QStringLiteral("width"));
    // The title cuts the fraction off instead of rounding: 5.9 reads as 5 px, not 6. The value
    // need not be one of the menu's four, as 12.5 shows.
    for (const auto &[value, title] : {std::pair{5.9, "5 px"}, {2.0, "2 px"}, {12.5, "12 px"}}) {
        editor.setWidth(value);
        EXPECT_EQ(width->text(), QLatin1StringView(title));
    }
}

TEST_F(ToolbarBehaviour, SwatchSetsTheColourAndTakesTheRing) {
    click(part<SwatchButton>(QStringLiteral("swatch.Preto")));
    EXPECT_EQ(editor.color(), QColor(Qt::black));
    EXPECT_EQ(checkedSwatches(toolbar), QStringList{QStringLiteral("Preto")});

    click(part<SwatchButton>(QStringLiteral("swatch.Azul")));
    EXPECT_EQ(editor.color(), QColor(90, 200, 245));
    EXPECT_EQ(checkedSwatches(toolbar), QStringList{QStringLiteral("Azul")});

    // The editor's colour again keeps its ring.
    QSignalSpy stores(&editor, &EditorState::colorChanged);
    // The spy is made after the first two clicks, so the count of 1 belongs to this one: the
    // editor announces the colour even when it stays the same.
    click(part<SwatchButton>(QStringLiteral("swatch.Azul")));
    EXPECT_EQ(stores.count(), 1);
    EXPECT_EQ(checkedSwatches(toolbar), QStringList{QStringLiteral("Azul")});
}

// The colour changed elsewhere checks its swatch, and only that one, where assistive technology
// reads it too; a colour off the palette checks none, and the next one checks its swatch again.
TEST_F(ToolbarBehaviour, ColourChosenElsewhereIsTheCheckedSwatch) {
    QList<QAbstractButton *> swatches;
    for (const EditingColors::NamedColor &entry : EditingColors::all)
        swatches.append(
            part<SwatchButton>(QStringLiteral("swatch.") + QString::fromUtf8(entry.name)));
    QButtonGroup *group = swatches.first()->group();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->exclusive());
    EXPECT_EQ(group->buttons(), swatches);

    for (auto entry = EditingColors::all.rbegin(); entry != EditingColors::all.rend(); ++entry) {
        const QString name = QStringLiteral("swatch.") + QString::fromUtf8(entry->name);
        SCOPED_TRACE(qPrintable(name));
        editor.setColor(entry->color);
        EXPECT_EQ(group->checkedButton(), part<SwatchButton>(name));
        EXPECT_EQ(accessiblyChecked(swatches), QStringList{name});
    }

    // An exclusive QButtonGroup does not let its checked button simply be unchecked, so emptying
    // it involves lifting the exclusivity. The last of these checks wants it back on.
    editor.setColor(QColor(1, 2, 3));
    EXPECT_EQ(group->checkedButton(), nullptr);
    EXPECT_TRUE(accessiblyChecked(swatches).isEmpty());
    EXPECT_TRUE(group->exclusive());

    // One click would not tell enough: if exclusivity had been lost, Roxo would stay checked next
    // to Verde.
    click(part<SwatchButton>(QStringLiteral("swatch.Roxo")));
    click(part<SwatchButton>(QStringLiteral("swatch.Verde")));
    EXPECT_EQ(accessiblyChecked(swatches), QStringList{QStringLiteral("swatch.Verde")});
}

TEST_F(ToolbarBehaviour, ColourSpelledAnotherWayStillRingsItsSwatch) {
    // White in HSV form. QColor's == also compares the colour model, so this value is not equal to
    // an RGB white, and the swatch has to be found by the colour it stands for.
    editor.setColor(QColor::fromRgbF(1, 1, 1).toHsv());
    EXPECT_EQ(checkedSwatches(toolbar), QStringList{QStringLiteral("Branco")});
    editor.setColor(QColor(1, 2, 3));
    EXPECT_TRUE(checkedSwatches(toolbar).isEmpty());
}

TEST_F(ToolbarBehaviour, PickerListsTheDestinationsAndFollowsTheEditor) {
    auto *picker = part<DestinationPicker>(QStringLiteral("destination"));
    QStringList items;
    for (int i = 0; i < picker->count(); ++i)
        items << picker->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Copiar imagem"), QStringLiteral("Salvar PNG…"),
                                  QStringLiteral("Salvar e copiar caminho"),
                                  QStringLiteral("Salvar e copiar imagem"),
                                  QStringLiteral("Escolher ao finalizar")}));

    QSignalSpy stores(&editor, &EditorState::destinationChanged);
    // One emission comes from this call itself. A second would mean that the picker took its own
    // update for a user's choice and stored it again.
    editor.setDestination(ExportDestination::fileAndClipboard);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Salvar e copiar imagem"));
    // Showing the editor's value is not a choice of the user's: nothing is stored back.
    EXPECT_EQ(stores.count(), 1);
}

TEST_F(ToolbarBehaviour, PickingADestinationStoresItAndTheNextFinishUsesIt) {
    auto *picker = part<DestinationPicker>(QStringLiteral("destination"));
    // Stays empty until the signal comes, so the last check also fails if finish emits nothing.
    std::optional<ExportDestination> finished;
    QObject::connect(&editor, &EditorState::finishRequested,
                     [&](ExportDestination destination) { finished = destination; });

    // The picker starts on its first entry, "Copiar imagem". Two steps down lead past "Salvar
    // PNG…" to "Salvar e copiar caminho", the path destination. The keys are sent straight to the
    // widget, which does not need the focus for this.
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(editor.destination(), ExportDestination::path);
    // Read with a separate QSettings on the same file, so that the stored value is checked and not
    // just the editor's own.
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value(CaptureSettings::destinationKey),
              QStringLiteral("path"));

    click(part<QAbstractButton>(QStringLiteral("finish")));
    EXPECT_EQ(finished, ExportDestination::path);
}

TEST_F(ToolbarBehaviour, UndoAndRedoFollowWhatTheCanvasPublishes) {
    auto *undo = part<SymbolButton>(QStringLiteral("undo"));
    auto *redo = part<SymbolButton>(QStringLiteral("redo"));
    int undone = 0;
    QObject::connect(&editor, &EditorState::undoRequested, [&] { ++undone; });

    click(undo);
    EXPECT_EQ(undone, 0);
    editor.setScreen(&screen);
    screen.append(Annotation(DrawingTool::line, {QPointF(1, 1), QPointF(50, 50)}, Qt::red, 3));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    // The click is checked as a request alone; the test then undoes the mark itself. With the
    // single mark gone, undo has nothing left and redo has one, so the two buttons swap states.
    click(undo);
    EXPECT_EQ(undone, 1);
    screen.undo();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
}

TEST_F(ToolbarBehaviour, CommandButtonsCallTheirCallbacks) {
    // Undo and redo must be enabled to be clicked. The handlers below record a name and change no
    // mark, so the one undo and one redo prepared here are enough.
    allowUndoAndRedo();
    QStringList calls;
    QObject::connect(&editor, &EditorState::undoRequested,
                     [&] { calls << QStringLiteral("undo"); });
    QObject::connect(&editor, &EditorState::redoRequested,
                     [&] { calls << QStringLiteral("redo"); });
    QObject::connect(&editor, &EditorState::cancelRequested,
                     [&] { calls << QStringLiteral("cancel"); });
    QObject::connect(&editor, &EditorState::fullScreenRequested,
                     [&] { calls << QStringLiteral("fullScreen"); });
    QObject::connect(&editor, &EditorState::finishRequested, [&](ExportDestination destination) {
        calls << QStringLiteral("finish:") + rawValue(destination);
    });
    // Differs from the fresh destination, so finish:ask shows that the signal carries the editor's
    // current value and not the default.
    editor.setDestination(ExportDestination::ask);

    const QStringList buttons = {QStringLiteral("undo"), QStringLiteral("redo"),
                                 QStringLiteral("cancel"), QStringLiteral("fullScreen"),
                                 QStringLiteral("finish")};
    for (const QString &name : buttons)
        click(part<QAbstractButton>(name));
    EXPECT_EQ(calls,
              (QStringList{QStringLiteral("undo"), QStringLiteral("redo"), QStringLiteral("cancel"),
                           QStringLiteral("fullScreen"), QStringLiteral("finish:ask")}));
}

TEST_F(ToolbarBehaviour, UnsetCallbacksMakeTheirButtonsDoNothing) {
    allowUndoAndRedo();
    // The spy starts after the marks are set up, so that work is not counted. From then on, five
    // clicks with nobody connected to the requests must leave the editor as it was, and neither
    // cancel nor finish may hide the toolbar.
    QSignalSpy changes(&editor, &EditorState::changed);
    for (const char *name : {"undo", "redo", "cancel", "fullScreen", "finish"})
        click(part<QAbstractButton>(QLatin1StringView(name)));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(toolbar->isVisible());
}

TEST_F(ToolbarBehaviour, DimensionsFollowTheEditor) {
    editor.setScreen(&screen);
    EXPECT_EQ(part<TabularLabel>(QStringLiteral("dimensions"))->text(),
              QStringLiteral("1280 × 720 px"));
    // The rectangle is x, y, width, height: the selection's 300 × 200 replaces the size of the
    // whole screen, and its origin at (10, 20) does not show.
    screen.setSelection(QRectF(10, 20, 300, 200), false);
    EXPECT_EQ(part<TabularLabel>(QStringLiteral("dimensions"))->text(),
              QStringLiteral("300 × 200 px"));
}

TEST_F(ToolbarBehaviour, HelpTextsAndAccessibilityNames) {
    // The tool tips of tools and commands end with the shortcut, while the accessible names leave
    // it out. Swatches have no shortcut, so both of their texts are the same.
    const struct {
        const char *part;
        const char *help; // nullptr: none given
        const char *accessible;
    } rows[] = {
        {"tool.select", "Selecionar área (S)", "Selecionar área"},
        {"tool.rectangle", "Retângulo (R)", "Retângulo"},
        {"tool.ellipse", "Círculo (O)", "Círculo"},
        {"tool.arrow", "Seta (A)", "Seta"},
        {"tool.line", "Linha (L)", "Linha"},
        {"tool.pen", "Desenho livre (P)", "Desenho livre"},
        {"tool.marker", "Marca-texto (H)", "Marca-texto"},
        {"tool.text", "Texto (T)", "Texto"},
        {"tool.number", "Numerar (N)", "Numerar"},
        {"tool.redact", "Ocultar área (B)", "Ocultar área"},
        {"undo", "Desfazer (Ctrl+Z)", "Desfazer"},
        {"redo", "Refazer (Ctrl+Shift+Z)", "Refazer"},
        {"cancel", "Cancelar (Esc)", "Cancelar captura"},
        {"swatch.Coral", "Coral", "Coral"},
        {"swatch.Amarelo", "Amarelo", "Amarelo"},
        {"swatch.Verde", "Verde", "Verde"},
        {"swatch.Azul", "Azul", "Azul"},
        {"swatch.Roxo", "Roxo", "Roxo"},
        {"swatch.Branco", "Branco", "Branco"},
        {"swatch.Preto", "Preto", "Preto"},
        {"width", "Espessura do traço", "Espessura"},
        {"destination", nullptr, "Destino ao pressionar Enter"},
        {"finish", nullptr, "Concluir captura"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.part);
        const QWidget *widget = part<QWidget>(QString::fromUtf8(row.part));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->toolTip(), row.help ? QString::fromUtf8(row.help) : QString());
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(row.accessible));
    }
}

// The canvas and its text entry keep the keyboard, whatever is pressed on the panel.
TEST_F(ToolbarBehaviour, NoPartTakesTheKeyboard) {
    int controls = 0;
    for (const QWidget *widget : toolbar->findChildren<QWidget *>()) {
        // The open lists of the menu and the picker are windows of their own.
        if (widget->window() != &host)
            continue;
        EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << qPrintable(widget->objectName());
        // The total guards the loop, which would pass without checking anything if the search
        // found nothing. It adds up as 10 + 3 + 7 + 1 + 1 + 1 + 1 = 24, so a control added to the
        // panel has to be counted in as well.
        if (qobject_cast<const QAbstractButton *>(widget) ||
            qobject_cast<const QComboBox *>(widget))
            ++controls;
    }
    EXPECT_EQ(toolbar->focusPolicy(), Qt::NoFocus);
    // Ten tools, three commands, seven swatches, the width, full screen, finish and the picker.
    EXPECT_EQ(controls, 24);
}

TEST_F(ToolbarBehaviour, ToolButtonsFollowTheToolOrder) {
    QList<const SymbolButton *> tools;
    for (const DrawingTool tool : DrawingTools::allCases)
        tools.append(part<SymbolButton>(toolButtonName(tool)));
    for (qsizetype i = 0; i < tools.size(); ++i) {
        EXPECT_EQ(tools[i]->symbol(), symbol(DrawingTools::allCases[size_t(i)]));
        if (i > 0) {
            // One button width and one gap make 42 from left edge to left edge, which puts the
            // tenth button 9 * 42 = 378 from the first. The first has no neighbour before it,
            // hence the condition on i.
            EXPECT_EQ(tools[i]->x() - tools[i - 1]->x(), 34 + 8);
        }
    }
}

} // namespace
