// What the user waits for after Enter on a 5K screen: the PNG of the frozen image, alone and
// after the marks are burnt in, and the alternatives the encoder was chosen over.
//
// Times are wall clock: the encoder works on every core. "bytes" is the size of one PNG;
// "vs_qt" compares it with Qt's own PNG writer (libpng, adaptive filters, zlib's default level),
// "vs_zlib6" with zlib's default level over the same filtered rows.

#include "Annotation.h"
#include "CaptureExport.h"
#include "PngEncoder.h"
#include "Screenshot.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// Twice kCanvas in each direction, so a mark laid out in canvas points is painted at scale 2.
// Change the two together, or the marks no longer fit the image as laid out.
constexpr QSize kScreen(5120, 2880);
constexpr QSizeF kCanvas(2560, 1440);

// Both images are built on the first call, whichever is asked for, and then live until the process
// ends. Callers fetch theirs before the timed loop, so building it is never measured.
const QImage &screenshot(bool alpha) {
    static const QImage opaque = makeScreenshot(kScreen, false);
    static const QImage translucent = makeScreenshot(kScreen, true);
    return alpha ? translucent : opaque;
}

QByteArray qtPng(const QImage &image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return buffer.data();
}

// Google Benchmark may call a benchmark function several times while it settles the iteration
// count, so Qt's slower encodes are done once and kept.
qsizetype qtPngSize(bool alpha) {
    static const qsizetype opaque = qtPng(screenshot(false)).size();
    static const qsizetype translucent = qtPng(screenshot(true)).size();
    return alpha ? translucent : opaque;
}

// zlib's default level over the same filtered rows as `png`: what the rows would cost if speed
// did not matter.
qsizetype zlibDefaultSize(const QByteArray &png, qsizetype rowBytes) {
    // qUncompress wants the expected size as four big-endian bytes ahead of the zlib data, which a
    // PNG does not carry, so that header is made here.
    QByteArray stream(4, '\0');
    qToBigEndian(std::uint32_t(rowBytes), stream.data());
    // Starts after the 8-byte signature. A chunk is length, type, data and CRC, so it takes 12
    // bytes besides its data: IHDR, with 13 bytes, leads from 8 to 33. The IDAT chunks are parts
    // of a single zlib stream and have to be joined in file order before inflating.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<std::uint32_t>(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT")
            stream += png.mid(at + 8, length);
        at += 12 + length;
    }
    // qCompress puts its own four-byte size in front, which is not part of the zlib stream and is
    // taken off.
    return qCompress(qUncompress(stream), -1).size() - 4;
}

// Throughput counts the raw pixels read, not the PNG bytes written. A vs_qt below 1 means a
// smaller file than Qt's.
void report(benchmark::State &state, const QImage &image, qsizetype bytes, qsizetype qtBytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * image.sizeInBytes());
    state.counters["bytes"] = double(bytes);
    state.counters["vs_qt"] = double(bytes) / double(qtBytes);
}

void ourPng(benchmark::State &state, bool alpha, PngEncoder::Options options, bool vsZlib) {
    const QImage &image = screenshot(alpha);
    QByteArray png;
    for (auto _ : state) {
        png = PngEncoder::encode(image, options);
        benchmark::DoNotOptimize(png.data());
    }
    if (png.isEmpty())
        state.SkipWithError("no PNG");
    report(state, image, png.size(), qtPngSize(alpha));
    if (vsZlib) {
        // Every filtered row begins with one byte naming its filter. The opaque screen gives 2880
        // * (1 + 5120 * 3) = 44,239,680 bytes, the translucent one, with four channels,
        // 58,985,280.
        const qsizetype rows = qsizetype(image.height()) * (1 + image.width() * (alpha ? 4 : 3));
        state.counters["vs_zlib6"] = double(png.size()) / double(zlibDefaultSize(png, rows));
    }
}

void qtWriter(benchmark::State &state, bool alpha) {
    const QImage &image = screenshot(alpha);
    QByteArray png;
    for (auto _ : state) {
        png = qtPng(image);
        benchmark::DoNotOptimize(png.data());
    }
    // Qt's writer is the yardstick itself, so its vs_qt is 1.
    report(state, image, png.size(), png.size());
}

// 50 marks of every kind, spread over the canvas.
QList<Annotation> marks() {
    static const DrawingTool tools[] = {
        DrawingTool::rectangle, DrawingTool::ellipse, DrawingTool::arrow,
        DrawingTool::line,      DrawingTool::pen,     DrawingTool::marker,
        DrawingTool::text,      DrawingTool::number,  DrawingTool::redact};
    static const QColor colors[] = {QColor(0xff, 0x3b, 0x30), QColor(0x34, 0xc7, 0x59),
                                    QColor(0x0a, 0x84, 0xff), QColor(0xff, 0xcc, 0x00),
                                    QColor(0xaf, 0x52, 0xde)};
    QList<Annotation> list;
    // The fixed seed gives the same list on every call, so the render benchmarks paint the same
    // marks and their times can be compared.
    std::uint32_t seed = 12345;
    auto next = [&seed](int range) {
        // Unsigned arithmetic wraps by definition. The low eight bits are dropped because in such
        // a generator they repeat after short periods. The result lies in 0 to range - 1.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % std::uint32_t(range));
    };
    for (int i = 0; i < 50; ++i) {
        const DrawingTool tool = tools[i % 9];
        // Ten columns by five rows, each start shifted by 0 to 59 points. Mark 23 is in column 3,
        // row 2, so it starts at 790, 580 plus the shift.
        const QPointF start(40 + (i % 10) * 250 + next(60), 40 + (i / 10) * 270 + next(60));
        QList<QPointF> points{start};
        if (tool == DrawingTool::pen || tool == DrawingTool::marker) {
            // Adds 39 points, 4 apart, that switch between two levels 30 apart: k = 1 to 4 low, 5
            // to 9 high, 10 to 14 low again.
            for (int k = 1; k < 40; ++k)
                points << start + QPointF(k * 4, 30 * ((k / 5) % 2) + next(6));
        } else if (tool != DrawingTool::text && tool != DrawingTool::number) {
            points << start + QPointF(80 + next(120), 50 + next(120));
        }
        const QString text = tool == DrawingTool::text     ? QStringLiteral("Look here %1").arg(i)
                             : tool == DrawingTool::number ? QString::number(i + 1)
                                                           : QString();
        list << Annotation(tool, points, colors[i % 5], 2 + next(6), text);
    }
    return list;
}

void renderThenPng(benchmark::State &state) {
    const QImage &background = screenshot(false);
    const QList<Annotation> annotations = marks();
    QByteArray png;
    QImage rendered;
    for (auto _ : state) {
        ExportResult<QImage> result = CaptureExport::render(background, kCanvas, annotations);
        if (!result) {
            state.SkipWithError("render failed");
            return;
        }
        rendered = result.value();
        png = PngEncoder::encode(rendered);
        benchmark::DoNotOptimize(png.data());
    }
    // The marks change the picture, so Qt encodes the last rendered image here, after the loop,
    // instead of lending the cached size of the bare screenshot.
    report(state, background, png.size(), qtPng(rendered).size());
}

void renderOnly(benchmark::State &state) {
    const QImage &background = screenshot(false);
    const QList<Annotation> annotations = marks();
    for (auto _ : state) {
        ExportResult<QImage> result = CaptureExport::render(background, kCanvas, annotations);
        if (!result) {
            state.SkipWithError("render failed");
            return;
        }
        benchmark::DoNotOptimize(result.value().constBits());
    }
}

// "Salvar e copiar imagem" after Enter on a full 5K screen: the PNG written to the capture folder
// and put on the clipboard, made once for both as the controller does, or once for each.
void deliver(benchmark::State &state, bool encodeTwice) {
    const QImage &image = screenshot(false);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("capture.png"));
    for (auto _ : state) {
        // Reads the opposite way to ExportResult: a status that tests true holds a failure, a
        // result that tests true holds a value. After a failed first step the clipboard step is
        // skipped and the failure kept.
        ExportStatus failure;
        if (encodeTwice) {
            failure = CaptureExport::save(image, file);
            if (!failure)
                failure = CaptureExport::copyImage(image);
        } else {
            ExportResult<QByteArray> png = CaptureExport::png(image);
            failure = !png ? png.failure() : CaptureExport::saveBytes(png.value(), file);
            if (!failure)
                failure = CaptureExport::copyImage(image, png.value());
        }
        if (failure) {
            state.SkipWithError("delivery failed");
            return;
        }
    }
}

} // namespace

void registerBenchmarks() {
    // The encoder's threads make the calling thread's CPU time misleading, so wall clock drives
    // the run and CPU time is summed over the whole process.
    auto add = [](const std::string &name, auto function, auto... args) {
        benchmark::RegisterBenchmark(name.c_str(), function, args...)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
    };
    // What ships.
    add("Png/5120x2880", ourPng, false, PngEncoder::Options{}, true);
    add("Png/5120x2880/translucent", ourPng, true, PngEncoder::Options{}, true);
    add("RenderThenPng/5120x2880/50marks", renderThenPng);
    add("Render/5120x2880/50marks", renderOnly);
    add("Deliver/5120x2880/fileAndClipboard", deliver, false);

    // What it was chosen over.
    add("QtWriter/5120x2880", qtWriter, false);
    add("QtWriter/5120x2880/translucent", qtWriter, true);
    add("Deliver/5120x2880/fileAndClipboard/two_encodes", deliver, true);
    struct Variant {
        const char *name;
        PngEncoder::Options options;
    };
    using PngEncoder::RowFilter;
    // The baseline is level 1, filter up and 0 slices. Each row departs from it in one value, so a
    // difference has one cause, except the last, which changes both filter and level.
    const Variant variants[] = {
        {"one_slice", {1, RowFilter::up, 1}},
        {"two_slices", {1, RowFilter::up, 2}},
        {"level2", {2, RowFilter::up, 0}},
        {"level4", {4, RowFilter::up, 0}},
        {"level6", {6, RowFilter::up, 0}},
        {"filter_none", {1, RowFilter::none, 0}},
        {"filter_sub", {1, RowFilter::sub, 0}},
        {"filter_paeth", {1, RowFilter::paeth, 0}},
        {"filter_adaptive", {1, RowFilter::adaptive, 0}},
        {"filter_adaptive/level6", {6, RowFilter::adaptive, 0}},
    };
    // The last argument leaves out vs_zlib6, sparing each variant the recompression at zlib's
    // default level.
    for (const Variant &variant : variants)
        add(std::string("Png/5120x2880/") + variant.name, ourPng, false, variant.options, false);
}
