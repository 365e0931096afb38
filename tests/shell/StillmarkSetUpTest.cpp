// What every process with our windows sets up first, as the application
// does it: Qt's own dialogs in Portuguese whatever the session's language
// (this test runs under LC_ALL=C), and our icon on every window.
#include "StillmarkApp.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

// Readable failures: GoogleTest would print a QString as raw bytes.
static void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

class StillmarkSetUpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StillmarkApp::setUp(); }
};

TEST_F(StillmarkSetUpTest, TheSavePanelSpeaksPortuguese) {
    QFileDialog panel(nullptr, QStringLiteral("Salvar PNG"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    const std::pair<QFileDialog::DialogLabel, const char *> rows[] = {
        {QFileDialog::LookIn, "Procurar em:"},
        {QFileDialog::FileName, "&Nome do arquivo:"},
        {QFileDialog::FileType, "Arquivos do tipo:"},
        {QFileDialog::Accept, "&Salvar"},
        {QFileDialog::Reject, "Cancelar"},
    };
    for (const auto &[label, text] : rows)
        EXPECT_EQ(panel.labelText(label), QString::fromUtf8(text)) << int(label);
}

TEST_F(StillmarkSetUpTest, TheFolderPickerSpeaksPortuguese) {
    QFileDialog picker(nullptr, QStringLiteral("Pasta das capturas"));
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setFileMode(QFileDialog::Directory);
    EXPECT_EQ(picker.labelText(QFileDialog::FileName), QStringLiteral("Pasta:"));
    EXPECT_EQ(picker.labelText(QFileDialog::Accept), QStringLiteral("Es&colher"));
}

TEST_F(StillmarkSetUpTest, StandardButtonsSpeakPortuguese) {
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No | QDialogButtonBox::Close);
    const std::pair<QDialogButtonBox::StandardButton, const char *> rows[] = {
        {QDialogButtonBox::Cancel, "Cancelar"},
        {QDialogButtonBox::Yes, "&Sim"},
        {QDialogButtonBox::No, "&Não"},
        {QDialogButtonBox::Close, "Fechar"},
    };
    for (const auto &[button, text] : rows)
        EXPECT_EQ(box.button(button)->text(), QString::fromUtf8(text)) << int(button);
}

// Every window shows the application's icon, in each size the desktop may ask for.
TEST_F(StillmarkSetUpTest, EveryWindowHasTheApplicationsIcon) {
    const QIcon icon = QApplication::windowIcon();
    QList<int> sizes;
    for (const QSize size : icon.availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        sizes << size.width();
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{16, 22, 24, 32, 48, 64, 128, 256, 512}));
    // Drawn from our own picture: the dark tile with the mint dot in its middle.
    const QImage image = icon.pixmap(QSize(64, 64), 1.0).toImage();
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.pixelColor(32, 32), QColor(0x66, 0xd4, 0xcf));
    EXPECT_EQ(image.pixelColor(32, 20), QColor(0x0b, 0x0f, 0x13));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);

    QWidget window;
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());
}

} // namespace
