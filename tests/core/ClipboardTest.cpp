// Runs on a real X display: the clipboard is read back by xclip, another
// process, while this one serves it from its event loop.
#include "CaptureExport.h"
#include "ClipboardImage.h"
#include "XClip.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

QByteArray readClipboard(const char *type) {
    return XClip::read(type);
}

QImage sample() {
    // Opaque pixels lose nothing to premultiplication, so the copies read back can be compared
    // exactly. The largest values are 238 and 237, so neither gradient wraps within the image.
    QImage image(120, 80, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 2, y * 3, 90, 255));
    return image;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so nothing touches the
        // clipboard on another platform.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs the X display of scripts/test-display.sh";
    }
};

TEST_F(ClipboardTest, AnotherProcessReadsThePngThenTheTiff) {
    const QImage image = sample();
    ASSERT_FALSE(CaptureExport::copyImage(image));

    // TARGETS is the X11 request for the list of formats on offer, which arrives here one to a
    // line.
    const QList<QByteArray> targets = readClipboard("TARGETS").split('\n');
    const qsizetype png = targets.indexOf("image/png");
    const qsizetype tiff = targets.indexOf("image/tiff");
    ASSERT_GE(png, 0);
    ASSERT_GE(tiff, 0);
    // The order counts for a reader that takes the first format it knows: it should come upon the
    // PNG before the TIFF.
    EXPECT_LT(png, tiff);

    const QByteArray pngBytes = readClipboard("image/png");
    EXPECT_EQ(pngBytes, CaptureExport::png(image).value());
    EXPECT_EQ(QImage::fromData(pngBytes, "PNG").convertToFormat(QImage::Format_ARGB32), image);

    const QByteArray tiffBytes = readClipboard("image/tiff");
    // The TIFF is compared by its decoded pixels, whereas the PNG must also match the encoder's
    // output byte for byte.
    EXPECT_EQ(QImage::fromData(tiffBytes, "TIFF").convertToFormat(QImage::Format_ARGB32), image);
}

TEST_F(ClipboardTest, NewCopyReplacesTheOldContent) {
    QGuiApplication::clipboard()->setText(QStringLiteral("older text"));
    ASSERT_FALSE(CaptureExport::copyImage(sample()));
    const QList<QByteArray> targets = readClipboard("TARGETS").split('\n');
    EXPECT_FALSE(targets.contains("UTF8_STRING"));
    EXPECT_FALSE(targets.contains("text/plain"));
}

TEST_F(ClipboardTest, NullImageLeavesTheClipboardAlone) {
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    const ExportStatus failure = CaptureExport::copyImage(QImage());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error(), ExportError::render);
    // Reading the older text back shows that the failed copy neither cleared nor replaced it.
    EXPECT_EQ(readClipboard("UTF8_STRING"), QByteArray("kept"));
}

TEST_F(ClipboardTest, PathReplacesAnImageAsPlainTextOnly) {
    ASSERT_FALSE(CaptureExport::copyImage(sample()));
    // The spaces and the accented letter would reveal a path that was escaped or encoded in
    // something other than UTF-8.
    const QString path = QStringLiteral("/tmp/Capturas de tela/Stillmark às 10.png");
    ASSERT_FALSE(CaptureExport::copyText(path));

    const QList<QByteArray> targets = readClipboard("TARGETS").split('\n');
    EXPECT_FALSE(targets.contains("image/png"));
    EXPECT_FALSE(targets.contains("image/tiff"));
    EXPECT_EQ(QString::fromUtf8(readClipboard("UTF8_STRING")), path);
}

// The TIFF is made for the reader that asks and handed over whole: the
// clipboard's data keeps no second reference to tens of megabytes.
TEST_F(ClipboardTest, TheTiffIsMadeForEachRequestAndNotKept) {
    const ClipboardImage data(CaptureExport::png(sample()).value());
    ASSERT_TRUE(data.hasFormat(ClipboardImage::tiffType()));
    const QByteArray first = data.data(ClipboardImage::tiffType());
    ASSERT_FALSE(first.isEmpty());
    // A QByteArray is detached only while nobody else shares its bytes, so a copy cached inside
    // the object would make this false.
    EXPECT_TRUE(first.isDetached()) << "the clipboard's data holds on to the TIFF";
    const QByteArray second = data.data(ClipboardImage::tiffType());
    // The second request has to produce the same bytes anew, and the check after it shows that
    // they are not shared with the first array, which is still alive.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second.isDetached());
}

} // namespace
