#include "ToolbarView.h"

#include "DestinationPicker.h"
#include "Divider.h"
#include "EditorState.h"
#include "FinishButton.h"
#include "KeyText.h"
#include "Palette.h"
#include "SwatchButton.h"
#include "SymbolButton.h"
#include "TextButton.h"
#include "ToolbarLabels.h"
#include "ToolbarStyle.h"
#include "Typography.h"
#include "WidthMenu.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kInset = 14;
constexpr int kRowSpacing = 10;
constexpr qreal kPanelRadius = 16;
constexpr qreal kHeaderMargin = 5;
constexpr qreal kStatusTextSize = 10.5;
const QSize kToolBox(34, 34);
const QSize kCommandBox(30, 34);

} // namespace

ToolbarView::ToolbarView(EditorState &editor, QWidget *parent) : QWidget(parent), m_editor(editor) {
    setPalette(DarkStyle::palette());
    setFont(Typography::font(ToolbarStyle::textSize));
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(kInset, kInset, kInset, kInset);
    rows->setSpacing(kRowSpacing);
    rows->addLayout(makeCommandRow());
    rows->addLayout(makeSettingsRow());
    rows->addLayout(makeStatusRow());
    setFixedSize(ToolbarView::sizeHint());
    // The panel is solid to the pointer: a press anywhere on it, between the
    // controls too, is the toolbar's and never reaches the canvas behind.
    setAttribute(Qt::WA_NoMousePropagation);
    setCursor(Qt::ArrowCursor);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { followFocus(now); });

    connect(&m_editor, &EditorState::changed, this, &ToolbarView::refresh);
    connect(&m_editor, &EditorState::screenChanged, this, &ToolbarView::followScreen);
    followScreen(m_editor.screen());
}

QString ToolbarView::hint(DrawingTool tool) {
    if (tool == DrawingTool::select)
        return QStringLiteral("Arraste para recortar · Shift para proporção quadrada");
    return label(tool) + QStringLiteral(" · Clique e arraste sobre a captura");
}

const QString &ToolbarView::wholeScreen() {
    static const QString text = QStringLiteral("Tela inteira");
    return text;
}

QSize ToolbarView::sizeHint() const {
    return {panelWidth, layout()->totalSizeHint().height()};
}

QLayout *ToolbarView::makeCommandRow() {
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();
    row->addWidget(new SymbolLabel(QStringLiteral("viewfinder"), Palette::mint,
                                   ToolbarStyle::headerSymbolBox, kHeaderMargin, this),
                   0, Qt::AlignVCenter);
    row->addWidget(new Divider(Qt::Vertical, ToolbarStyle::divider, 24, this), 0, Qt::AlignVCenter);
    // One checked tool at a time, as assistive technology reads it; a click on the checked one
    // keeps it checked and still selects it again.
    auto *tools = new QButtonGroup(this);
    for (size_t i = 0; i < DrawingTools::allCases.size(); ++i) {
        const DrawingTool tool = DrawingTools::allCases[i];
        auto *button = new SymbolButton(symbol(tool), kToolBox, this);
        button->setObjectName(QStringLiteral("tool.") + rawValue(tool));
        button->setToolTip(label(tool) + QStringLiteral(" (") + shortcut(tool) + u')');
        button->setAccessibleName(label(tool));
        button->setCheckable(true);
        tools->addButton(button);
        connect(button, &QAbstractButton::clicked, this, [this, tool] { m_editor.select(tool); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_tools[i] = button;
    }
    row->addWidget(new Divider(Qt::Vertical, ToolbarStyle::divider, 24, this), 0, Qt::AlignVCenter);
    m_undo = makeCommandButton("undo", "arrow.uturn.backward", QStringLiteral("Desfazer (⌘Z)"),
                               QStringLiteral("Desfazer"));
    connect(m_undo, &QAbstractButton::clicked, this, [this] { m_editor.undo(); });
    m_redo = makeCommandButton("redo", "arrow.uturn.forward", QStringLiteral("Refazer (⇧⌘Z)"),
                               QStringLiteral("Refazer"));
    connect(m_redo, &QAbstractButton::clicked, this, [this] { m_editor.redo(); });
    SymbolButton *cancel = makeCommandButton("cancel", "xmark", QStringLiteral("Cancelar (Esc)"),
                                             QStringLiteral("Cancelar captura"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { m_editor.cancel(); });
    for (SymbolButton *button : {m_undo, m_redo, cancel})
        row->addWidget(button, 0, Qt::AlignVCenter);
    row->addStretch();
    return row;
}

SymbolButton *ToolbarView::makeCommandButton(const char *name, const char *symbol,
                                             const QString &help, const QString &accessibleName) {
    auto *button = new SymbolButton(QLatin1StringView(symbol), kCommandBox, this);
    button->setObjectName(QLatin1StringView(name));
    button->setToolTip(KeyText::forPlatform(help));
    button->setAccessibleName(accessibleName);
    return button;
}

QLayout *ToolbarView::makeSettingsRow() {
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_swatchGroup = new QButtonGroup(this);
    for (const EditingColors::NamedColor &entry : EditingColors::all) {
        auto *swatch = new SwatchButton(QString::fromUtf8(entry.name), entry.color, this);
        swatch->setObjectName(QStringLiteral("swatch.") + swatch->name());
        const QColor color = entry.color;
        connect(swatch, &QAbstractButton::clicked, this,
                [this, color] { m_editor.setColor(color); });
        row->addWidget(swatch, 0, Qt::AlignVCenter);
        m_swatchGroup->addButton(swatch);
        m_swatches.append(swatch);
    }
    row->addWidget(new Divider(Qt::Vertical, ToolbarStyle::divider, 20, this), 0, Qt::AlignVCenter);

    m_width = new WidthMenu(this);
    m_width->setObjectName(QStringLiteral("width"));
    m_width->setToolTip(QStringLiteral("Espessura do traço"));
    m_width->setAccessibleName(QStringLiteral("Espessura"));
    connect(m_width, &WidthMenu::widthChosen, this,
            [this](double width) { m_editor.setWidth(width); });
    row->addWidget(m_width, 0, Qt::AlignVCenter);
    row->addStretch();

    m_destination = new DestinationPicker(this);
    m_destination->setObjectName(QStringLiteral("destination"));
    m_destination->setAccessibleName(QStringLiteral("Destino ao pressionar Enter"));
    connect(m_destination, &DestinationPicker::destinationPicked, this,
            [this](ExportDestination destination) { m_editor.setDestination(destination); });
    row->addWidget(m_destination, 0, Qt::AlignVCenter);

    auto *finish = new FinishButton(this);
    finish->setObjectName(QStringLiteral("finish"));
    finish->setAccessibleName(QStringLiteral("Concluir captura"));
    // Nothing is checked here: the toolbar only shows while there is a
    // selection, and finishing checks it again.
    connect(finish, &QAbstractButton::clicked, this,
            [this] { m_editor.finish(m_editor.destination()); });
    row->addWidget(finish, 0, Qt::AlignVCenter);
    return row;
}

QLayout *ToolbarView::makeStatusRow() {
    const QFont small = Typography::font(kStatusTextSize);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setFont(small);
    QPalette faint = palette();
    faint.setColor(QPalette::WindowText, DarkStyle::white(0.6));
    m_hint->setPalette(faint);
    row->addWidget(m_hint);
    row->addStretch();

    auto *fullScreen = new TextButton(wholeScreen(), Palette::mint, small, this);
    fullScreen->setObjectName(QStringLiteral("fullScreen"));
    connect(fullScreen, &QAbstractButton::clicked, this, [this] { m_editor.fullScreen(); });
    row->addWidget(fullScreen);

    m_dimensions = new TabularLabel(DarkStyle::white(0.5), small, this);
    m_dimensions->setObjectName(QStringLiteral("dimensions"));
    row->addWidget(m_dimensions);
    return row;
}

void ToolbarView::refresh() {
    // Checking one button of an exclusive group unchecks the others.
    for (size_t i = 0; i < m_tools.size(); ++i) {
        if (DrawingTools::allCases[i] == m_editor.tool())
            m_tools[i]->setChecked(true);
    }
    m_hint->setText(hint(m_editor.tool()));
    // Compared by value, whichever way the colour was spelled.
    const auto match = std::find_if(m_swatches.cbegin(), m_swatches.cend(), [this](auto *swatch) {
        return swatch->color().rgba64() == m_editor.color().rgba64();
    });
    if (match != m_swatches.cend()) {
        (*match)->setChecked(true);
    } else if (QAbstractButton *checked = m_swatchGroup->checkedButton()) {
        // A colour off the palette checks no swatch, which an exclusive group only allows
        // while it is not exclusive.
        m_swatchGroup->setExclusive(false);
        checked->setChecked(false);
        m_swatchGroup->setExclusive(true);
    }
    m_width->setWidthValue(m_editor.width());
    m_destination->showDestination(m_editor.destination());
    const ScreenEdit *screen = m_editor.screen();
    m_undo->setEnabled(screen && screen->canUndo());
    m_redo->setEnabled(screen && screen->canRedo());
    m_dimensions->setText(screen ? screen->dimensions() : wholeScreen());
}

// Only the status the toolbar shows: the mark being dragged out changes on
// every pointer move and shows nothing here.
void ToolbarView::followScreen(ScreenEdit *screen) {
    for (const QMetaObject::Connection &connection : m_screenObservation)
        disconnect(connection);
    if (screen) {
        m_screenObservation = {
            connect(screen, &ScreenEdit::canUndoChanged, this, &ToolbarView::refresh),
            connect(screen, &ScreenEdit::canRedoChanged, this, &ToolbarView::refresh),
            connect(screen, &ScreenEdit::dimensionsChanged, this, &ToolbarView::refresh)};
    }
    refresh();
}

// On a press Qt gives the keyboard to the nearest widget up from the pressed
// one that takes the focus by click. The toolbar's controls never do, so that
// would be the canvas, and an open text entry would lose its keys to it. The
// search stops at a widget whose focus proxy already has the focus, so the
// toolbar names whatever holds the keyboard in its window as its proxy.
void ToolbarView::followFocus(QWidget *now) {
    if (now && now != this && !isAncestorOf(now) && now->window() == window())
        setFocusProxy(now);
}

void ToolbarView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath panel = DarkStyle::continuousRoundedRect(outline, kPanelRadius);
    painter.fillPath(panel, ToolbarStyle::background);
    painter.strokePath(panel, QPen(ToolbarStyle::border, 1));
}
