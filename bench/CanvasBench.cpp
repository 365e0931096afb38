// Frame cost of the capture canvas on a 5K screen (5120 x 2880 pixels, 2560 x
// 1440 points at scale 2) holding 200 marks: each frame is one pointer event
// followed by painting exactly the region the canvas asks to repaint, into a
// device-sized image as the window's backing store would be. Reports the
// median, 90th percentile and worst frame in milliseconds.

#include "CanvasView.h"
#include "CaptureSettings.h"
#include "EditorState.h"
#include "Screenshot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr QSize kPixels(5120, 2880);
constexpr QSize kPoints(2560, 1440);
constexpr int kMarks = 200;

// The X server reports the pointer in whole device pixels: at scale 2,
// positions in points are multiples of one half.
QPointF onPixel(QPointF at) {
    return QPointF(std::round(at.x() * 2) / 2, std::round(at.y() * 2) / 2);
}

void send(CanvasView &canvas, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    at = onPixel(at);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, canvas.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &event);
}

void press(CanvasView &canvas, QPointF at) {
    send(canvas, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
void move(CanvasView &canvas, QPointF at) {
    send(canvas, QEvent::MouseMove, at, Qt::LeftButton);
}
void release(CanvasView &canvas, QPointF at) {
    send(canvas, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// One canvas with its frozen image, 200 marks of every kind and an area
// selected, painted once whole.
struct Scene {
    QTemporaryDir folder;
    CaptureSettings settings{folder.filePath(QStringLiteral("settings.ini"))};
    EditorState editor{settings};
    ScreenEdit edit{kPixels};
    CanvasView canvas{makeScreenshot(kPixels), editor, edit};
    QImage backing{kPixels, QImage::Format_RGB32};

    Scene() {
        canvas.resize(kPoints);
        backing.setDevicePixelRatio(2);
        canvas.selectFullScreen();
        addMarks();
        paint();
    }

    void addMarks() {
        const DrawingTool tools[] = {
            DrawingTool::rectangle, DrawingTool::ellipse, DrawingTool::arrow,
            DrawingTool::line,      DrawingTool::pen,     DrawingTool::marker,
            DrawingTool::redact,    DrawingTool::number,  DrawingTool::text};
        for (int i = 0; i < kMarks; ++i) {
            const DrawingTool tool = tools[i % std::size(tools)];
            editor.setTool(tool);
            editor.setWidth(2 + i % 3 * 2);
            const QPointF start(80 + (i * 397) % 2300, 60 + (i * 211) % 1280);
            press(canvas, start);
            if (tool == DrawingTool::text) {
                canvas.textField()->setText(QStringLiteral("Nota %1").arg(i));
                canvas.commitText();
                continue;
            }
            for (int step = 1; step <= 30; ++step)
                move(canvas, start + QPointF(4 * step, 3 * step + 10 * std::sin(step / 3.0)));
            release(canvas, start + QPointF(120, 90));
        }
    }

    void paint() {
        canvas.render(&backing, QPoint(), canvas.requestedRepaint(), QWidget::DrawChildren);
    }
};

Scene &scene() {
    static Scene shared;
    return shared;
}

void report(benchmark::State &state, std::vector<double> frames) {
    std::sort(frames.begin(), frames.end());
    auto at = [&](double share) {
        return frames[size_t(share * double(frames.size() - 1))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p90_ms"] = at(0.9);
    state.counters["max_ms"] = frames.back();
}

// Times one pointer event and the repaint it asks for.
template <class Event> double frame(Scene &s, Event &&event) {
    const auto start = std::chrono::steady_clock::now();
    event();
    s.paint();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The corner of the area circles around, growing and shrinking it.
void BM_SelectionDrag(benchmark::State &state) {
    Scene &s = scene();
    s.editor.setTool(DrawingTool::select);
    press(s.canvas, QPointF(600, 400));
    move(s.canvas, QPointF(1800, 1000));
    s.paint();
    std::vector<double> frames;
    int step = 0;
    for (auto _ : state) {
        const double angle = step++ * 0.02;
        const QPointF corner(1800 + 500 * std::cos(angle), 1000 + 300 * std::sin(angle));
        frames.push_back(frame(s, [&] { move(s.canvas, corner); }));
    }
    release(s.canvas, QPointF(1800, 1000));
    s.paint();
    report(state, std::move(frames));
}

// A freehand stroke of a few hundred points, started again every 400 steps.
void BM_PenStroke(benchmark::State &state) {
    Scene &s = scene();
    s.canvas.selectFullScreen();
    s.paint();
    s.editor.setTool(DrawingTool::pen);
    s.editor.setWidth(4);
    const QPointF origin(300, 300);
    std::vector<double> frames;
    int step = 0;
    press(s.canvas, origin);
    for (auto _ : state) {
        if (step == 400) {
            state.PauseTiming();
            release(s.canvas, origin);
            s.canvas.undo();
            s.paint();
            press(s.canvas, origin);
            step = 0;
            state.ResumeTiming();
        }
        const double t = step++;
        const QPointF at = origin + QPointF(5 * t, 400 * std::sin(t / 25.0));
        frames.push_back(frame(s, [&] { move(s.canvas, at); }));
    }
    release(s.canvas, origin);
    s.canvas.undo();
    s.paint();
    report(state, std::move(frames));
}

// A shape dragged out from one corner towards a circling pointer.
void BM_ShapeDrag(benchmark::State &state) {
    Scene &s = scene();
    s.canvas.selectFullScreen();
    s.paint();
    s.editor.setTool(DrawingTool(state.range(0)));
    s.editor.setWidth(4);
    const QPointF origin(500, 300);
    press(s.canvas, origin);
    std::vector<double> frames;
    int step = 0;
    for (auto _ : state) {
        const double angle = step++ * 0.02;
        const QPointF corner(1600 + 600 * std::cos(angle), 800 + 400 * std::sin(angle));
        frames.push_back(frame(s, [&] { move(s.canvas, corner); }));
    }
    release(s.canvas, origin);
    s.canvas.undo();
    s.paint();
    report(state, std::move(frames));
}

// For scale: the whole canvas repainted, as when the dimming first appears.
void BM_FullFrame(benchmark::State &state) {
    Scene &s = scene();
    std::vector<double> frames;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.canvas.render(&s.backing, QPoint(), QRegion(s.canvas.rect()), QWidget::DrawChildren);
        const auto end = std::chrono::steady_clock::now();
        frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    report(state, std::move(frames));
}

} // namespace

BENCHMARK(BM_SelectionDrag)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_PenStroke)->Unit(benchmark::kMillisecond)->Iterations(1200);
BENCHMARK(BM_ShapeDrag)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->Arg(int(DrawingTool::rectangle))
    ->Arg(int(DrawingTool::ellipse))
    ->Arg(int(DrawingTool::arrow));
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv) {
    // No window is shown: the canvas paints into an image as a backing store would.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
