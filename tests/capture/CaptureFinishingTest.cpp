// Finishing a capture whose frozen images say where each pixel came from,
// with the dialogs answered by script and the clipboard read by xclip.
#include "CaptureExport.h"
#include "CaptureFixture.h"
#include "EditorState.h"
#include "FileBytes.h"
#include "FullDisk.h"
#include "HostilePlace.h"
#include "ToolbarView.h"
#include "XClip.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Drives a capture to each export destination and checks what reaches the clipboard, the disk, the
// dialogs and the user's messages. The grabber is completed with images whose colours encode their
// own coordinates, so an exported pixel tells which screen and position it was cut from. Most
// tests open and select through one helper, finish with Enter or through the editor, and then
// expect either a closed capture with one message or the same capture back with its selection and
// marks. Dialog answers must be set before the finish, because they are asked for while it runs.
const QRegularExpression kGeneratedName(QStringLiteral(
    "^Stillmark \\d{4}-\\d{2}-\\d{2} às \\d{2}\\.\\d{2}\\.\\d{2}\\.\\d{3} [0-9A-F-]{36}\\.png$"));

// Red is x and green is y (modulo 256), blue tells the screens apart.
QRgb patternAt(int x, int y, int screen) {
    // Position (299, 269) on the first screen wraps to red 43, green 13, blue 90. Positions 256
    // apart look alike, but neighbours never do, so a crop that is off by one pixel is noticed.
    return qRgb(x % 256, y % 256, screen == 0 ? 90 : 200);
}

// Builds one shot for each screen in the order Qt lists them, which is also the order the blue
// channel numbers them in.
QList<ScreenGrabber::Shot> patternShots() {
    QList<ScreenGrabber::Shot> shots;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        // The image is in device pixels: a screen of 800 by 600 at ratio 2 needs 1600 by 1200.
        // RGB32 keeps each pixel in 32 bits, which is what lets a scan line be written as an array
        // of QRgb below.
        QImage image(screens[i]->geometry().size() * screens[i]->devicePixelRatio(),
                     QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = patternAt(x, y, i);
        }
        shots.append({screens[i], image});
    }
    return shots;
}

class CaptureFinishingTest : public CaptureFixture {
public:
    // Opens a capture with the pointer on the first screen and selects `area` there.
    void openAndSelect(ExportDestination destination, QRect area) {
        settings.setDestination(destination);
        // An ASSERT inside a helper only leaves that helper; the wrapper makes this function stop
        // as well.
        ASSERT_NO_FATAL_FAILURE(putPointerOn(0));
        controller->capture();
        // The grab is pending until this call hands over the shots, and the capture must be open
        // as soon as it returns, hence the check without waiting.
        grabber->complete(patternShots());
        ASSERT_TRUE(controller->isOpen());
        ASSERT_NO_FATAL_FAILURE(waitUntilEveryWindowIsExposed());
        ASSERT_EQ(controller->activeCanvas(), canvas(0));
        // QRect's bottomRight() lies one short of the geometric corner: for QRect(100, 120, 200,
        // 150) it is (299, 269). Adding one ends the drag at (300, 270), which makes the selection
        // exactly 200 by 150.
        drag(canvas(0), area.topLeft(), area.bottomRight() + QPoint(1, 1));
        ASSERT_EQ(canvas(0)->selection(), QRectF(area));
    }

    double ratio() const { return screens[0]->devicePixelRatio(); }

    // An empty list also gives true, so this says something only together with a check that the
    // capture is open.
    bool allWindowsVisible() const {
        return std::all_of(controller->windows().begin(), controller->windows().end(),
                           [](OverlayWindow *window) { return window->isVisible(); });
    }

    // The capture as it was: open, shown, keyboard on the first canvas, nothing under way.
    void expectCaptureBack(QRectF selection, qsizetype marks) {
        EXPECT_TRUE(controller->isOpen());
        EXPECT_FALSE(controller->busy());
        EXPECT_TRUE(allWindowsVisible());
        EXPECT_EQ(controller->activeCanvas(), canvas(0));
        // Keyboard focus comes back through the event loop, so it is waited for, while the other
        // states must hold at once.
        QTRY_VERIFY(canvas(0)->hasFocus());
        EXPECT_EQ(canvas(0)->selection(), selection);
        EXPECT_EQ(canvas(0)->history().annotations.size(), marks);
    }
};

TEST_F(CaptureFinishingTest, PathMakesTheFolderWritesThePngAndCopiesOnlyThePath) {
    const QString folder = dir.filePath(QStringLiteral("ainda/não/existe"));
    settings.setOutputFolder(folder);
    // Known earlier content, so that the path read at the end can only have come from this finish.
    XClip::write("antes");
    openAndSelect(ExportDestination::path, QRect(100, 120, 200, 150));
    pressEnter();

    EXPECT_EQ(messages, QStringList{QStringLiteral("PNG salvo. Caminho copiado para colar.")});
    EXPECT_FALSE(controller->isOpen());
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(kGeneratedName.match(files[0]).hasMatch()) << files[0].toStdString();
    const QString path = QDir(folder).filePath(files[0]);

    const QImage saved(path);
    ASSERT_EQ(saved.size(), QSize(200, 150) * ratio());
    EXPECT_EQ(saved.pixel(0, 0), patternAt(int(100 * ratio()), int(120 * ratio()), 0));
    // At ratio 1 the last pixel comes from (299, 269), just inside the exclusive edge at (300,
    // 270). Together with the first pixel this fixes both the place and the extent of the crop.
    EXPECT_EQ(saved.pixel(saved.width() - 1, saved.height() - 1),
              patternAt(int(300 * ratio()) - 1, int(270 * ratio()) - 1, 0));

    const QList<QByteArray> targets = XClip::targets();
    EXPECT_FALSE(targets.contains("image/png"));
    EXPECT_EQ(QString::fromUtf8(XClip::read("UTF8_STRING")), path);
    EXPECT_EQ(settings.destination(), ExportDestination::path);
}

// Text being typed is committed into the image; marks on another screen stay out of it.
TEST_F(CaptureFinishingTest, ClipboardHasTheActiveScreensAreaWithTheTextBeingTyped) {
    openAndSelect(ExportDestination::clipboard, QRect(50, 50, 400, 300));
    EditorState *editor = controller->editor();
    drag(canvas(1), {20, 20}, {800, 600}); // activates the second screen
    ASSERT_EQ(canvas(1)->selection(), QRectF(20, 20, 780, 580));
    editor->select(DrawingTool::rectangle);
    // The rectangle is placed where it would fall inside the first screen's selection, 50 to 450
    // by 50 to 350, if it were wrongly drawn there. Its left, top and right edges pass through the
    // three points compared further down.
    drag(canvas(1), {60, 60}, {440, 340});
    ASSERT_EQ(canvas(1)->history().annotations.size(), 1);
    editor->select(DrawingTool::text);
    // With the text tool chosen, this one click both makes the first canvas active and opens a
    // text field on it, and the selection made there earlier must survive the switch.
    QTest::mouseClick(canvas(0), Qt::LeftButton, {}, {100, 150}); // back to the first
    ASSERT_EQ(controller->activeCanvas(), canvas(0));
    ASSERT_EQ(canvas(0)->selection(), QRectF(50, 50, 400, 300));
    ASSERT_TRUE(canvas(0)->textField());
    QTest::keyClicks(canvas(0)->textField(), QStringLiteral("MMMM"));
    // Return would only end the typing; the toolbar's button finishes.
    auto *finishButton =
        controller->toolbar()->findChild<QAbstractButton *>(QStringLiteral("finish"));
    ASSERT_TRUE(finishButton);
    QTest::mouseClick(finishButton, Qt::LeftButton);

    EXPECT_EQ(messages, QStringList{QStringLiteral("Imagem copiada. Use Ctrl+V para colar.")});
    const QImage copied = QImage::fromData(XClip::read("image/png"), "PNG");
    ASSERT_EQ(copied.size(), QSize(400, 300) * ratio());
    // Only the copied image is shifted by the selection's corner. At ratio 1, view (60, 200) reads
    // copied pixel (10, 150) and is expected to equal the pattern at (60, 200).
    const auto pixel = [&](QPoint view) {
        return copied.pixel(int((view.x() - 50) * ratio()), int((view.y() - 50) * ratio()));
    };
    const auto plain = [&](QPoint view) {
        return patternAt(int(view.x() * ratio()), int(view.y() * ratio()), 0);
    };
    // Where the other screen's rectangle would be, the frozen pixels are untouched.
    for (const QPoint at : {QPoint(60, 200), QPoint(250, 60), QPoint(440, 200)})
        EXPECT_EQ(pixel(at), plain(at)) << at.x() << "," << at.y();
    // Counts how many of the 150 by 50 view points around the click differ from the frozen
    // pattern. The threshold asks for clearly more than a few stray pixels without depending on
    // the font's exact shapes.
    int changed = 0;
    for (int y = 140; y < 190; ++y)
        for (int x = 100; x < 250; ++x)
            changed += pixel({x, y}) != plain({x, y});
    EXPECT_GT(changed, 200) << "the typed text is not in the image";
}

TEST_F(CaptureFinishingTest, FileCancelledBringsTheCaptureBackThenSavesWhereChosen) {
    openAndSelect(ExportDestination::file, QRect(10, 20, 300, 200));
    bool hiddenDuringPanel = false;
    // Runs inside pressEnter(), while the finish is waiting for its answer, so it can see whether
    // the overlay is out of the panel's way. An empty optional stands for the user cancelling.
    dialogs.answerSave = [&]() -> std::optional<QString> {
        hiddenDuringPanel = !controller->windows()[0]->isVisible();
        return std::nullopt;
    };
    pressEnter();
    EXPECT_TRUE(hiddenDuringPanel);
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    expectCaptureBack(QRectF(10, 20, 300, 200), 0);
    ASSERT_EQ(dialogs.saves.size(), 1);
    EXPECT_EQ(dialogs.saves[0].title, QStringLiteral("Salvar captura"));
    EXPECT_EQ(dialogs.saves[0].folder, settings.outputFolder());
    EXPECT_TRUE(kGeneratedName.match(dialogs.saves[0].proposedName).hasMatch());
    EXPECT_FALSE(QDir(settings.outputFolder()).exists()) << "the panel does not make the folder";

    // A second finish while the panel is up (the finish button, say) does nothing.
    const QString chosen = dir.filePath(QStringLiteral("shot.png"));
    dialogs.answerSave = [&]() -> std::optional<QString> {
        controller->editor()->finish(ExportDestination::clipboard);
        return chosen;
    };
    pressEnter();
    // One panel is from the cancelled round and one from this. The nested clipboard finish must
    // add neither a panel nor a message.
    EXPECT_EQ(dialogs.saves.size(), 2);
    EXPECT_EQ(messages, QStringList{QStringLiteral("PNG salvo em shot.png")});
    EXPECT_FALSE(controller->isOpen());
    EXPECT_EQ(QImage(chosen).size(), QSize(300, 200) * ratio());
}

TEST_F(CaptureFinishingTest, AskThenVoltarDeliversNothingAndCopiarDeliversOnce) {
    openAndSelect(ExportDestination::ask, QRect(200, 200, 120, 80));
    // Buttons count from firstButton in the order of the question's text, so an offset of 4 is the
    // fifth, “Voltar”, and an offset of 0 is “Copiar imagem”.
    dialogs.answerQuestion = [] {
        return Dialogs::firstButton + 4;
    };
    pressEnter();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(
        dialogs.questions[0],
        QStringLiteral("O que fazer com esta captura? | Escolha o destino. Para usar sempre "
                       "a mesma opção, selecione-a na barra de ferramentas. | Copiar imagem, "
                       "Salvar PNG…, Salvar e copiar caminho, Salvar e copiar imagem, Voltar"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(dialogs.saves.isEmpty());
    expectCaptureBack(QRectF(200, 200, 120, 80), 0);
    EXPECT_EQ(settings.destination(), ExportDestination::ask);

    dialogs.answerQuestion = [] {
        return Dialogs::firstButton;
    };
    pressEnter();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Imagem copiada. Use Ctrl+V para colar.")});
    EXPECT_EQ(QImage::fromData(XClip::read("image/png"), "PNG").size(), QSize(120, 80) * ratio());
    // The answer applies to this capture only; the stored destination must stay on asking.
    EXPECT_EQ(settings.destination(), ExportDestination::ask);
}

TEST_F(CaptureFinishingTest, AFolderThatCannotBeMadeShowsOneAlertAndKeepsTheCapture) {
    // A plain file takes the place of the parent folder, so making “ocupado/Capturas” fails with
    // ENOTDIR whoever runs the test.
    QFile blocker(dir.filePath(QStringLiteral("ocupado")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings.setOutputFolder(dir.filePath(QStringLiteral("ocupado/Capturas")));
    XClip::write("antes");
    openAndSelect(ExportDestination::fileAndClipboard, QRect(100, 100, 300, 300));
    controller->editor()->select(DrawingTool::arrow);
    drag(canvas(0), {150, 150}, {300, 300});
    pressEnter();

    // Joining the alerts checks their number too: a second one would add “; ” and its text to the
    // string.
    EXPECT_EQ(dialogs.alerts.join(QStringLiteral("; ")).toStdString(),
              "Não foi possível finalizar | A pasta de capturas não pôde ser criada em “" +
                  settings.outputFolder().toStdString() + "”: " + std::strerror(ENOTDIR));
    EXPECT_TRUE(messages.isEmpty());
    expectCaptureBack(QRectF(100, 100, 300, 300), 1);
    EXPECT_EQ(controller->editor()->tool(), DrawingTool::arrow);
    // The destination includes the clipboard, yet a failed save must leave what was there before.
    EXPECT_EQ(XClip::read("UTF8_STRING"), QByteArray("antes"));
}

// The clipboard gets the very PNG the folder got.
TEST_F(CaptureFinishingTest, FileAndClipboardSavesThePngAndCopiesTheSameBytes) {
    const QString folder = dir.filePath(QStringLiteral("Capturas"));
    settings.setOutputFolder(folder);
    openAndSelect(ExportDestination::fileAndClipboard, QRect(40, 60, 320, 200));
    pressEnter();

    EXPECT_EQ(messages, QStringList{QStringLiteral("PNG salvo e imagem copiada.")});
    EXPECT_FALSE(controller->isOpen());
    // Hidden files are listed as well, so a temporary file left beside the PNG would make the
    // count wrong.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1);
    QFile saved(QDir(folder).filePath(files[0]));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_EQ(QImage::fromData(bytes, "PNG").size(), QSize(320, 200) * ratio());
    // Compares the encoded bytes, not the decoded pixels, so a second encoding that merely looked
    // the same could still fail here.
    EXPECT_EQ(XClip::read("image/png"), bytes);
}

// A small capture fits in any write buffer, so a full disk shows itself only
// when the file is flushed: that must still be the failure it is.
TEST_F(CaptureFinishingTest, AFullDiskShowsTheSystemsErrorAndLeavesNoFile) {
    FullDisk disk;
    if (!disk.ready())
        GTEST_SKIP() << disk.why().toStdString();
    ASSERT_TRUE(disk.fill()) << disk.why().toStdString();
    settings.setOutputFolder(disk.folder());
    // Only the file destination asks for this. The other two write to the output folder, which is
    // on the same full disk, so all three run out of space.
    dialogs.answerSave = [&] {
        return std::optional<QString>(QDir(disk.folder()).filePath(QStringLiteral("eu.png")));
    };
    XClip::write("antes");
    openAndSelect(ExportDestination::path, QRect(100, 100, 60, 40));

    const ExportDestination destinations[] = {
        ExportDestination::path, ExportDestination::fileAndClipboard, ExportDestination::file};
    for (ExportDestination destination : destinations) {
        SCOPED_TRACE(label(destination).toStdString());
        dialogs.alerts.clear();
        // The destination is passed directly, so one open capture serves all three rounds without
        // touching the settings.
        controller->editor()->finish(destination);
        // This has to be an ASSERT: the checks below and the next round use the canvas and editor
        // of a capture that is still open.
        ASSERT_TRUE(controller->isOpen())
            << "delivered: " << messages.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(dialogs.alerts.join(QStringLiteral("; ")).toStdString(),
                  std::string("Não foi possível finalizar | ") + std::strerror(ENOSPC));
        EXPECT_TRUE(messages.isEmpty());
        expectCaptureBack(QRectF(100, 100, 60, 40), 0);
        // An empty listing, hidden entries included, shows that no partial file stays behind after
        // the failed write.
        EXPECT_EQ(QDir(disk.folder())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .join(QStringLiteral(", "))
                      .toStdString(),
                  "");
        EXPECT_EQ(XClip::read("UTF8_STRING"), QByteArray("antes"));
    }
}

// The save panel's choice where someone else has been first: a refusal is
// the alert of any failed save, with the capture back as it was; the user's
// own link takes the PNG at its end. Saved as an ordinary user (root may
// write any file in place): this process acts as that user for the finish.
TEST_F(CaptureFinishingTest, ASavePanelChoiceThatIsNotOursIsRefusedAndKeepsTheCapture) {
    const QRect area(100, 100, 60, 40);
    throughHostilePlaces([&](const HostilePlace &place, const LocalUser &writer) {
        // A successful save closes the capture and a refused one keeps it, so a new one is opened
        // only after a success.
        if (!controller->isOpen()) {
            ASSERT_NO_FATAL_FAILURE(openAndSelect(ExportDestination::file, area));
        }
        dialogs.alerts.clear();
        // The message of an earlier success would otherwise count against this place.
        messages.clear();
        dialogs.answerSave = [&] {
            return std::optional<QString>(place.target());
        };
        {
            // The block ends the life of `acting` right after the finish, before the checks below
            // run and read the file that was written.
            const ActingAs acting(writer);
            ASSERT_TRUE(acting.acting());
            controller->editor()->finish(ExportDestination::file);
        }
        // An empty refusal marks a place where the save is expected to work. The PNG is then read
        // from landing(), which can differ from the chosen target() when that is a link.
        if (place.refusal().isEmpty()) {
            EXPECT_TRUE(dialogs.alerts.isEmpty());
            EXPECT_EQ(messages, QStringList{QStringLiteral("PNG salvo em shot.png")});
            EXPECT_FALSE(controller->isOpen());
            EXPECT_EQ(QImage::fromData(contents(place.landing())).size(), area.size() * ratio());
            return;
        }
        EXPECT_EQ(dialogs.alerts.join(QStringLiteral("; ")).toStdString(),
                  ("Não foi possível finalizar | " + place.refusal()).toStdString());
        ASSERT_TRUE(controller->isOpen())
            << "delivered: " << messages.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(messages.isEmpty());
        expectCaptureBack(area, 0);
    });
}

} // namespace

// After Ctrl+A the canvas hands over its own image of the screen with the marks burnt in: the
// clipboard must hold exactly what a render of the same marks makes, blending and text included.
TEST_F(CaptureFinishingTest, WholeScreenWithMarksIsWhatARenderMakes) {
    settings.setDestination(ExportDestination::clipboard);
    ASSERT_NO_FATAL_FAILURE(putPointerOn(0));
    controller->capture();
    grabber->complete(patternShots());
    ASSERT_NO_FATAL_FAILURE(waitUntilEveryWindowIsExposed());
    CanvasView *first = canvas(0);
    // The key goes to the window and not to the canvas, so this also needs the keyboard to be on
    // the first canvas.
    QTest::keyClick(first->window()->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(first->selection(), QRectF(first->rect()));

    EditorState *editor = controller->editor();
    // The marks overlap on purpose: the marker crosses the redacted area, the arrow ends inside it
    // and the ellipse surrounds the start of the text. A different drawing order or blending would
    // therefore change pixels.
    editor->select(DrawingTool::redact);
    drag(first, {100, 50}, {300, 120});
    editor->select(DrawingTool::marker);
    drag(first, {40, 60}, {420, 95});
    editor->select(DrawingTool::arrow);
    drag(first, {500, 400}, {230, 110});
    editor->select(DrawingTool::text);
    QTest::mouseClick(first, Qt::LeftButton, {}, {120, 200});
    ASSERT_TRUE(first->textField());
    QTest::keyClicks(first->textField(), QStringLiteral("Veja aqui"));
    // Ends the typing so that the text is in the history, where it is one of the five marks
    // counted below and reaches the reference render.
    QTest::keyClick(first->textField(), Qt::Key_Return);
    editor->select(DrawingTool::ellipse);
    drag(first, {110, 180}, {330, 260});
    ASSERT_EQ(first->history().annotations.size(), 5);
    // The reference must be made, and the frozen image kept, before Enter: delivery closes the
    // capture, and its canvases go with it.
    const ExportResult<QImage> rendered =
        CaptureExport::render(first->screenshot(), QSizeF(first->size()),
                              first->history().annotations, first->selection());
    ASSERT_TRUE(rendered);
    const QImage frozen = first->screenshot();

    pressEnter();
    ASSERT_EQ(messages, QStringList{QStringLiteral("Imagem copiada. Use Ctrl+V para colar.")});
    // Decoding a PNG may give another pixel format than the render has, so both are brought to one
    // format before they are compared.
    const QImage copied = QImage::fromData(XClip::read("image/png"), "PNG")
                              .convertToFormat(rendered.value().format());
    ASSERT_EQ(copied.size(), rendered.value().size());
    int differing = 0;
    for (int y = 0; y < copied.height(); ++y)
        for (int x = 0; x < copied.width(); ++x)
            differing += copied.pixel(x, y) != rendered.value().pixel(x, y);
    EXPECT_EQ(differing, 0);
    // Without this, the comparison above would also pass if both ways of drawing had left out the
    // marks.
    EXPECT_NE(copied, frozen.convertToFormat(copied.format())) << "no marks";
}
