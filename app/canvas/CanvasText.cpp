// The text entry that a press with the text tool opens: a line edit on the
// canvas whose colour and width are fixed when it opens. Return commits it,
// Escape in the field drops it; the field's keys never reach the capture's
// key table, so letters are typed and Return does not finish the capture.
//
// The letters must not move when they become a mark. The mark puts the top
// left of its first line at the entry's corner, so the field draws its line
// there too, in the mark's unhinted font: no vertical centring, and text
// margins that cancel the line edit's own inner margins.

#include "CanvasView.h"

#include "EditorState.h"
#include "MarkGeometry.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFieldMaxWidth = 440;
constexpr double kFieldMinWidth = 80;
constexpr double kFieldMinHeight = 38;
constexpr double kBackgroundAlpha = 0.75;
constexpr double kPlaceholderAlpha = 0.55;
// What QLineEdit keeps between its contents and its line, in points.
constexpr int kLineEditInsetX = 2;
constexpr int kLineEditInsetY = 1;

// The mark's font at the size the field shows, unhinted like the mark's.
QFont entryFont(double points) {
    QFont font = MarkGeometry::referenceFont(MarkGeometry::textWeight);
    font.setPixelSize(int(std::lround(points)));
    return font;
}

// The margins that put the field's line, baseline included, where the mark
// draws its first line: left at the corner, baseline one ascent below it.
QMargins entryMargins(const QFont &font, double points) {
    const double markAscent =
        QFontMetricsF(MarkGeometry::referenceFont(MarkGeometry::textWeight)).ascent() * points /
        MarkGeometry::referencePixels;
    const int top = int(std::lround(markAscent)) - QFontMetrics(font).ascent() - kLineEditInsetY;
    return QMargins(-kLineEditInsetX, top, 0, 0);
}

} // namespace

QLineEdit *CanvasView::textField() const {
    return m_textField;
}

void CanvasView::openTextEntry(QPointF origin) {
    m_textOrigin = origin;
    m_textColor = m_editor.color();
    m_textWidth = m_editor.width();

    const double fieldWidth =
        std::max(std::min(width() - origin.x(), kFieldMaxWidth), kFieldMinWidth);
    const double fieldHeight = std::max(m_textWidth * 8 + 8, kFieldMinHeight);

    auto *field = new QLineEdit(this);
    field->setGeometry(QRectF(origin, QSizeF(fieldWidth, fieldHeight)).toRect());
    // A widget sits on whole points: the mark starts where the field does.
    m_textOrigin = field->pos();
    field->setPlaceholderText(textPlaceholder);
    field->setMaxLength(int(kMaxTextLength));
    // Sized in view points like the marks, whatever DPI the screen reports.
    const double points = MarkGeometry::textSize(m_textWidth);
    const QFont font = entryFont(points);
    field->setFont(font);
    field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    field->setTextMargins(entryMargins(font, points));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, m_textColor);
    palette.setColor(QPalette::Base, QColor::fromRgbF(0, 0, 0, kBackgroundAlpha));
    // Light like a placeholder on a dark panel, not the palette's default dark grey.
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgbF(1, 1, 1, kPlaceholderAlpha));
    field->setPalette(palette);
    field->setFrame(false);
    field->setAccessibleName(textFieldName);
    field->setCursor(Qt::ArrowCursor);
    field->installEventFilter(this);

    m_textField = field;
    field->show();
    field->setFocus(Qt::OtherFocusReason);
}

void CanvasView::commitText() {
    if (!m_textField)
        return;
    QLineEdit *field = m_textField;
    m_textField = nullptr;

    const QString text = field->text();
    closeTextField(field);
    if (!text.trimmed().isEmpty())
        m_edit.append(
            Annotation(DrawingTool::text, {m_textOrigin}, m_textColor, m_textWidth, text));
}

void CanvasView::dropTextEntry() {
    if (!m_textField)
        return;
    QLineEdit *field = m_textField;
    m_textField = nullptr;
    closeTextField(field);
}

void CanvasView::closeTextField(QLineEdit *field) {
    field->removeEventFilter(this);
    field->hide();
    // The field may be in the middle of its own key handling.
    field->deleteLater();
    setFocus(Qt::OtherFocusReason);
}

bool CanvasView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_textField && event->type() == QEvent::KeyPress) {
        // A line edit lets Return go on to its parent after handling it,
        // where it would finish the capture; the entry keeps it.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            commitText();
            return true;
        case Qt::Key_Escape:
            dropTextEntry();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
