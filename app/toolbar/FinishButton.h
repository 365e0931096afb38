#pragma once

#include <QAbstractButton>

// "Concluir ↩" in black on a mint plate: delivers the capture.
class FinishButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit FinishButton(QWidget *parent = nullptr);

    // The return glyph beside the title.
    static inline const QString returnGlyph = QStringLiteral("↩");

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_glyphFont;
};
