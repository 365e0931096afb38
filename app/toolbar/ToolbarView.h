#pragma once

#include "DrawingTool.h"

#include <QWidget>

#include <array>

class EditorState;
class ScreenEdit;
class DestinationPicker;
class FinishButton;
class QButtonGroup;
class QLabel;
class SwatchButton;
class SymbolButton;
class TabularLabel;
class TextButton;
class WidthMenu;

// The floating palette of a capture. It keeps nothing of its own: what it
// shows is read from the editor state and the active screen's edit whenever
// they change, and every press goes to the state's fields or commands. It lives as a child of the
// active canvas, so it paints its rounded, translucent panel itself and leaves the corners to the
// canvas behind. Presses on it stay with it, and none of it takes the keyboard: that stays with the
// canvas or its text entry.
//
// Its parts carry object names for whoever needs to find them: "tool.<raw
// value>", "undo", "redo", "cancel", "swatch.<name>", "width", "destination",
// "finish", "hint", "fullScreen" and "dimensions".
class ToolbarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 670;

    explicit ToolbarView(EditorState &editor, QWidget *parent = nullptr);

    // The hint under the controls for a tool.
    static QString hint(DrawingTool tool);
    // The full-screen button, and the dimensions before there is a screen.
    static const QString &wholeScreen();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLayout *makeCommandRow();
    QLayout *makeSettingsRow();
    QLayout *makeStatusRow();
    SymbolButton *makeCommandButton(const char *name, const char *symbol, const QString &help,
                                    const QString &accessibleName);
    void refresh();
    void followScreen(ScreenEdit *screen);
    void followFocus(QWidget *now);

    EditorState &m_editor;
    std::array<SymbolButton *, DrawingTools::allCases.size()> m_tools{};
    SymbolButton *m_undo = nullptr;
    SymbolButton *m_redo = nullptr;
    QList<SwatchButton *> m_swatches;
    QButtonGroup *m_swatchGroup = nullptr;
    WidthMenu *m_width = nullptr;
    DestinationPicker *m_destination = nullptr;
    QLabel *m_hint = nullptr;
    TabularLabel *m_dimensions = nullptr;
    std::array<QMetaObject::Connection, 3> m_screenObservation;
};
