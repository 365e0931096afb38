# Qt's headers (and GoogleTest's, in the tests) are most of what each of our
# files compiles: parsed once into a precompiled header, they cut a build by
# about a fifth. Targets with the same flags share one header through
# REUSE_FROM; a file whose flags do not fit it (GCC checks every macro the
# header reads) compiles as before, only slower, and CMake's -Winvalid-pch
# says so in a warning.
option(STILLMARK_PCH "Precompile the Qt and GoogleTest headers" ON)

# For CaptureCore and the targets below the widgets: QtGui only.
set(STILLMARK_PCH_GUI
    <QColor> <QImage> <QList> <QObject> <QPainter> <QPainterPath> <QPointF> <QRectF>
    <QString> <algorithm> <cmath> <functional> <memory> <optional> <vector>)
# Everything with windows.
set(STILLMARK_PCH_WIDGETS ${STILLMARK_PCH_GUI}
    <QApplication> <QEvent> <QGuiApplication> <QKeyEvent> <QScreen> <QTimer> <QWidget>)

# stillmark_precompile(TARGET GUI|WIDGETS): a header of its own.
# stillmark_precompile(TARGET FROM OTHER): the one OTHER made.
function(stillmark_precompile target kind)
    if(NOT STILLMARK_PCH)
        return()
    endif()
    if(kind STREQUAL "FROM")
        target_precompile_headers(${target} REUSE_FROM ${ARGV2})
    else()
        target_precompile_headers(${target} PRIVATE ${STILLMARK_PCH_${kind}})
    endif()
endfunction()
