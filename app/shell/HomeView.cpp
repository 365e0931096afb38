/*
 * Assembles the home window and keeps it in step with the settings, the screen permission and the
 * screen it stands on. The constructor builds all rows, fills them through refresh(), measures the
 * content once and only then puts it in a scroll area. From then on a timer and the user's own
 * actions lead to refresh(), and a warning row that comes or goes leads through refit() to a new
 * content height and, when a screen is known, to fit(), which sizes and places the window. A null
 * m_scroll marks the time before that first measurement.
 */
#include "HomeView.h"

#include "CaptureSettings.h"
#include "DarkStyle.h"
#include "Divider.h"
#include "ExportDestination.h"
#include "HomeBlocks.h"
#include "HomeLook.h"
#include "HomeWidgets.h"
#include "Palette.h"
#include "TextButton.h"
#include "Typography.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

using namespace Home;

namespace {

// The rows inside the settings card get 520 - 2 * 32 - 2 * 17 = 422 pixels of this width.
constexpr int kWidth = 520;
constexpr int kMargin = 32;
constexpr int kRowSpacing = 8;
constexpr int kRefreshMs = 2000;

const QString kDefaultFolderText = QStringLiteral("Imagens / Stillmark");

// The owner may leave a callback unset; the click then does nothing.
void call(const std::function<void()> &callback) {
    if (callback)
        callback();
}

} // namespace

// The callbacks are public members read at each click, so the owner can set them after
// construction. The flags offer closing and minimizing but no maximizing, which suits a window of
// fixed size.
HomeView::HomeView(CaptureSettings &settings, std::function<bool()> hasPermission,
                   bool shortcutError, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      m_settings(settings), m_hasPermission(std::move(hasPermission)) {
    setWindowTitle(QStringLiteral("Stillmark"));
    // Dark whatever the desktop's scheme, the standard controls included.
    QPalette palette = DarkStyle::palette();
    palette.setColor(QPalette::Window, HomeLook::background);
    setPalette(palette);
    setAutoFillBackground(true);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("content"));
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(25);
    layout->addLayout(HomeBlocks::header());
    layout->addLayout(HomeBlocks::headline());
    layout->addLayout(HomeBlocks::shortcut());
    layout->addLayout(HomeBlocks::tools());
    layout->addWidget(settingsCard());
    layout->addLayout(actions(shortcutError));

    // The texts must be in place before the height is measured, since a wrapped warning adds to
    // it. m_scroll is still null, so a refit() from in here returns at once.
    refresh();
    sizeContent();

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes straight to the controls; the area scrolls to the one that gets the focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The viewport takes the Window colour set above, so no other shade shows around the content.
    m_scroll->viewport()->setBackgroundRole(QPalette::Window);
    // The scroll area now owns m_content. It is not set to resize its widget, so the content keeps
    // the size that sizeContent() gave it.
    m_scroll->setWidget(m_content);
    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(m_scroll);
    setFixedSize(m_content->size());

    // Runs from construction on, also while the window is hidden, so the rows are at most about 2
    // s old when it is shown.
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &HomeView::refresh);
    m_timer->start();
}

HomeView::~HomeView() = default;

// The height follows the content at the fixed width; the user resizes nothing.
void HomeView::sizeContent() {
    QLayout *layout = m_content->layout();
    // Works off pending layout changes first, so that a row just added or removed counts in the
    // height below.
    layout->activate();
    // Wrapped labels and TextBlock get taller as they get narrower, so the height has to be asked
    // for at the real width; the plain size hint could assume another one.
    m_content->setFixedSize(kWidth, layout->hasHeightForWidth()
                                        ? layout->totalHeightForWidth(kWidth)
                                        : layout->totalSizeHint().height());
}

void HomeView::setShortcutWarning(const QString &text) {
    // Nothing to do in two cases: no warning is wanted and none is up, or the one that is up
    // already has this text. This avoids a refit(), which would also centre the window again.
    if (text.isEmpty() == !m_shortcutWarning &&
        (!m_shortcutWarning || m_shortcutWarningText->text() == text))
        return;
    if (text.isEmpty()) {
        // Deleting the row takes it out of m_actions and deletes its label too, so both pointers
        // must be cleared together.
        delete std::exchange(m_shortcutWarning, nullptr);
        m_shortcutWarningText = nullptr;
    } else if (m_shortcutWarning) {
        m_shortcutWarningText->setText(text);
        // The row is reused for a new text, so wrapping is decided again for that text.
        m_shortcutWarningText->setWordWrap(text != shortcutInUse);
    } else {
        m_shortcutWarning = new QWidget;
        m_shortcutWarning->setObjectName(QStringLiteral("shortcutWarning"));
        auto *warningRow = new QHBoxLayout(m_shortcutWarning);
        warningRow->setContentsMargins(0, 0, 0, 0);
        warningRow->setSpacing(kRowSpacing / 2);
        warningRow->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"),
                                             HomeLook::symbolBox(11), Palette::orange),
                              0, Qt::AlignTop);
        m_shortcutWarningText = HomeLook::label(text, Typography::font(11), Palette::orange);
        m_shortcutWarningText->setObjectName(QStringLiteral("shortcutWarningText"));
        // A desktop's own explanation can be longer than the one line of ours.
        m_shortcutWarningText->setWordWrap(text != shortcutInUse);
        warningRow->addWidget(m_shortcutWarningText, 1);
        // Index 0 keeps the warning above the capture button, whether it comes during construction
        // or later.
        m_actions->insertWidget(0, m_shortcutWarning);
        // In a window already up, a new row would be shown only later, after
        // the height below had been worked out without it.
        m_shortcutWarning->show();
    }
    refit();
}

void HomeView::refit() {
    if (!m_scroll)
        return; // still being built: sized once at the end
    sizeContent();
    // The screen is unknown until placeOn() and becomes null again when it is removed; the window
    // then takes the full content size and stays where it is.
    if (m_screen)
        fit();
    else
        setFixedSize(m_content->size());
}

void HomeView::placeOn(QScreen *screen) {
    m_screen = screen;
    // A new placement starts afresh: fit() may still have to guess at the frame, and the next move
    // event may correct it.
    m_placedInFrame = false;
    fit();
}

// The base class handles the event first, so fit() starts from the window's updated state. Once a
// frame has been counted, moves are left alone and the user can drag the window freely.
bool HomeView::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    // The window manager has put the window in its frame and moved it by the
    // frame's size: now the frame can be counted.
    if (event->type() == QEvent::Move && !m_placedInFrame && m_screen && isVisible())
        fit();
    return handled;
}

// Sizes the window to the content, or to the free height if that is less, and centres it with its
// frame. For example, with 600 pixels free and a 30 pixel title bar, room is 570; content 700 high
// then scrolls in a window 570 high and 520 wide plus the bar.
void HomeView::fit() {
    if (!m_screen)
        return;
    const QRect area = m_screen->availableGeometry();
    // Before the native window exists there is no handle, and the margins count as zero.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const int room = area.height() - frame.top() - frame.bottom();
    const bool scrolls = m_content->height() > room;
    // The scroll bar comes beside the content, never over it.
    const int bar = scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    // The height is held to at least 1, as a frame taller than the free area would make room zero
    // or negative.
    const QSize inside(m_content->width() + bar, scrolls ? std::max(room, 1) : m_content->height());
    setFixedSize(inside);
    QRect outer(QPoint(0, 0), inside.grownBy(frame));
    outer.moveCenter(area.center());
    // If the framed window is larger than the area, centring would push its top left corner
    // outside; the corner is pulled back so that the title bar stays in reach.
    outer.moveTopLeft(
        QPoint(std::max(outer.left(), area.left()), std::max(outer.top(), area.top())));
    // For a window, move() sets the corner of the frame while setFixedSize() sets the inside,
    // hence the two rectangles.
    move(outer.topLeft());
    // Zero margins leave the flag false, so the next move of the visible window tries again.
    m_placedInFrame = !frame.isNull();
}

// Builds the card with the destination, the folder and the write warning. It only creates the
// controls; their values come from refresh(), which needs all of them to exist.
QWidget *HomeView::settingsCard() {
    auto *card = new Plate(DarkStyle::white(0.035), 12);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(17, 17, 17, 17);
    layout->setSpacing(14);

    m_destination = new QComboBox;
    m_destination->setObjectName(QStringLiteral("destination"));
    m_destination->setAccessibleName(QStringLiteral("Ao pressionar Enter"));
    m_destination->setFixedWidth(210);
    // Each entry carries the raw value that is stored in the settings, and refresh() finds the
    // entry again by that value, not by its position or label.
    for (const ExportDestination destination : ExportDestinations::allCases)
        m_destination->addItem(label(destination), rawValue(destination));
    // The list is a window of its own and takes nothing from its parent's palette.
    m_destination->view()->window()->setPalette(palette());
    // Only the user's pick is written: showing the stored value never is.
    connect(m_destination, &QComboBox::activated, this, [this](int index) {
        m_settings.setString(CaptureSettings::destinationKey,
                             m_destination->itemData(index).toString());
        // Reads back at once, so a failed write shows its warning without waiting for the timer.
        refresh();
    });
    auto *destinationRow = new QHBoxLayout;
    destinationRow->setSpacing(kRowSpacing);
    destinationRow->addWidget(HomeLook::label(QStringLiteral("Ao pressionar Enter"),
                                              Typography::font(12, QFont::Medium), Qt::white));
    destinationRow->addStretch(1);
    destinationRow->addWidget(m_destination);
    layout->addLayout(destinationRow);

    QColor rule = DarkStyle::white(0.15);
    // Scales the colour's own alpha to 40 percent, so the line follows if the shade above is
    // changed.
    rule.setAlphaF(rule.alphaF() * 0.4f);
    layout->addWidget(new Divider(Qt::Horizontal, rule));

    m_folder = new ElidedLabel;
    m_folder->setObjectName(QStringLiteral("folder"));
    m_folder->setFont(Typography::font(11));
    QPalette folderPalette = m_folder->palette();
    folderPalette.setColor(QPalette::WindowText, HomeLook::secondary);
    m_folder->setPalette(folderPalette);
    auto *folderNames = new QVBoxLayout;
    folderNames->setSpacing(4);
    folderNames->addWidget(HomeLook::label(QStringLiteral("Pasta das capturas"),
                                           Typography::font(12, QFont::Medium), Qt::white));
    folderNames->addWidget(m_folder);
    auto *change = new QPushButton(QStringLiteral("Alterar…"));
    change->setObjectName(QStringLiteral("changeFolder"));
    change->setFont(Typography::font(11));
    connect(change, &QPushButton::clicked, this, [this] {
        call(chooseFolder);
        refresh();
    });
    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(kRowSpacing);
    // The names take all the spare width, and a path too long for it is elided instead of widening
    // the card.
    folderRow->addLayout(folderNames, 1);
    folderRow->addStretch(0);
    folderRow->addWidget(change);
    layout->addLayout(folderRow);

    // Shown while a choice could not be written: it holds only until the user quits.
    m_settingsWarning = HomeLook::label(QString(), Typography::font(11), Palette::orange);
    m_settingsWarning->setObjectName(QStringLiteral("settingsWarning"));
    m_settingsWarning->setWordWrap(true);
    // refresh() compares against this hidden state to tell whether the row has come or gone.
    m_settingsWarning->hide();
    layout->addWidget(m_settingsWarning);
    return card;
}

QLayout *HomeView::actions(bool shortcutError) {
    auto *layout = new QVBoxLayout;
    layout->setSpacing(11);
    // Must be set before setShortcutWarning(), which inserts its row into this layout.
    m_actions = layout;
    if (shortcutError)
        setShortcutWarning(shortcutInUse);

    m_captureButton = new CaptureButton;
    m_captureButton->setObjectName(QStringLiteral("capture"));
    // The click runs the same callback with or without the permission; only the button's text
    // differs.
    connect(m_captureButton, &QAbstractButton::clicked, this, [this] { call(capture); });
    layout->addWidget(m_captureButton);

    m_permissionSymbol = new SymbolView(QString(), HomeLook::symbolBox(10), HomeLook::secondary);
    m_permissionSymbol->setObjectName(QStringLiteral("permissionSymbol"));
    m_permissionText = HomeLook::label(QString(), Typography::font(10), HomeLook::secondary);
    m_permissionText->setObjectName(QStringLiteral("permissionText"));
    QFont link = Typography::font(10);
    link.setUnderline(true);
    m_permissionSettings = new TextButton(QStringLiteral("Ajustes"), HomeLook::secondary, link);
    m_permissionSettings->setObjectName(QStringLiteral("permissionSettings"));
    m_permissionSettings->setCursor(Qt::PointingHandCursor);
    connect(m_permissionSettings, &QAbstractButton::clicked, this, [this] {
        call(openPermissions);
        refresh();
    });
    auto *permissionRow = new QHBoxLayout;
    permissionRow->setSpacing(5);
    permissionRow->addWidget(m_permissionSymbol);
    permissionRow->addWidget(m_permissionText);
    permissionRow->addStretch(1);
    permissionRow->addWidget(m_permissionSettings);
    layout->addLayout(permissionRow);
    return layout;
}

// Safe to repeat at short intervals as far as layout goes: the window is measured again only when
// the settings warning appears or disappears.
void HomeView::refresh() {
    // Without a callback the permission counts as given.
    const bool permission = m_hasPermission ? m_hasPermission() : true;
    m_captureButton->setText(permission ? QStringLiteral("Capturar agora")
                                        : QStringLiteral("Permitir captura de tela"));
    if (permission)
        m_permissionSymbol->setSymbol(QStringLiteral("checkmark.circle.fill"), Palette::mint);
    else
        m_permissionSymbol->setSymbol(QStringLiteral("lock.shield"), HomeLook::secondary);
    m_permissionText->setText(
        permission ? QStringLiteral("Pronto. O Stillmark fica na barra de menus.")
                   : QStringLiteral("O macOS pede permissão de gravação de tela no primeiro uso."));
    m_permissionSettings->setHidden(permission);

    // A stored value that names no destination shows the first entry, and stays stored.
    const QString destination =
        m_settings.string(CaptureSettings::destinationKey).value_or(QString());
    // findData() answers -1 when nothing matches, which qMax turns into index 0.
    m_destination->setCurrentIndex(qMax(0, m_destination->findData(destination)));

    const QString folder = m_settings.string(CaptureSettings::outputFolderKey).value_or(QString());
    // A missing setting and an empty one both show the default folder's text.
    m_folder->setFullText(folder.isEmpty() ? kDefaultFolderText : folder);

    const QString failure = m_settings.writeFailure();
    // isHidden() tells whether the row itself was hidden; isVisible() would also be false whenever
    // the whole window is hidden.
    const bool shown = !m_settingsWarning->isHidden();
    m_settingsWarning->setText(failure);
    m_settingsWarning->setHidden(failure.isEmpty());
    // True only when the row changes state: it was shown and the failure is gone, or it was hidden
    // and there is one now.
    if (shown == failure.isEmpty()) {
        // A row hidden in a window that is up leaves its card's height as
        // it was until the card is laid out again: that is now.
        m_settingsWarning->parentWidget()->layout()->invalidate();
        m_settingsWarning->parentWidget()->layout()->activate();
        refit();
    }
}
