/*
 * Tests CaptureSettings and EditorState against a real ini file in a temporary folder made anew
 * for each test. Values go in through the settings object, through an editor built on it, or
 * through `store`, which plays another program writing the same file. They come back through the
 * object, through `stored` as QSettings reads them, or as raw bytes and an inode number where the
 * file itself matters. Together the tests fix what reaches the file, what is kept in memory when
 * writing fails, and what a new editor starts from.
 */
#include "CaptureSettings.h"
#include "EditingColors.h"
#include "EditorState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // The order of these three matters: `ini` is built from `dir` and `settings` from `ini`.
    // Destruction runs backwards, so the folder is removed last.
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Stillmark.ini"));
    CaptureSettings settings{ini};

    // What another reader of the file sees. QSettings keeps each file it has
    // read in a cache of its own, trusted while the size and the time to the
    // millisecond are unchanged, so two writes of the same size in one
    // millisecond would go unseen: it reads and writes a copy under a name
    // never used before.
    QVariant stored(const QString &key) const {
        // When there is no ini yet the copy fails, QSettings finds nothing under the new name and
        // the result is an invalid QVariant.
        const QString copy = freshName();
        QFile::copy(ini, copy);
        return QSettings(copy, QSettings::IniFormat).value(key);
    }
    // `value` stored, or the key removed when it is null.
    void store(const QString &key, const QVariant &value) const {
        // Without an ini to copy, `other` starts empty and the file put in place holds this one
        // key only.
        const QString copy = freshName();
        QFile::copy(ini, copy);
        {
            // The inner scope matters: QSettings writes its changes out when destroyed, and that
            // must happen before the rename below.
            QSettings other(copy, QSettings::IniFormat);
            if (value.isNull())
                other.remove(key);
            else
                other.setValue(key, value);
        }
        // rename() puts the copy over an existing ini in one step, where QFile::rename would
        // refuse because the target exists. The copy lies in the same folder, so no file system is
        // crossed.
        ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(ini).constData()),
                  0);
    }

private:
    QString freshName() const {
        // Static, so the count runs on across tests in the process and no name comes twice:
        // other-1.ini, other-2.ini and so on.
        static int made = 0;
        return dir.filePath(QStringLiteral("other-%1.ini").arg(++made));
    }
};

TEST_F(SettingsTest, OutputFolderDefaultsToPicturesStillmark) {
    const QString folder = settings.outputFolder();
    EXPECT_EQ(QFileInfo(folder).fileName(), QStringLiteral("Stillmark"));
    EXPECT_EQ(QFileInfo(folder).path(),
              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // Asking for the default must not create the folder. This presumes that the Pictures folder in
    // use holds no Stillmark folder beforehand.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(SettingsTest, StoredOutputFolderIsTakenLiterallyAndNeverCreated) {
    // Each path would come back different if it were resolved on the way: the tilde would become a
    // home folder, and /tmp/a/../b would shrink to /tmp/b.
    for (const QString &path : {dir.filePath(QStringLiteral("not/yet/there")),
                                QStringLiteral("~/Capturas"), QStringLiteral("/tmp/a/../b")}) {
        settings.setOutputFolder(path);
        EXPECT_EQ(settings.outputFolder(), path);
        EXPECT_EQ(stored(CaptureSettings::outputFolderKey).toString(), path);
    }
    // Looking at the first component is enough, since not/yet/there could not be made without it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("not"))));
}

TEST_F(SettingsTest, OtherWritersAreSeenAtTheNextRead) {
    // `settings` was built before this write, so the new value can only come from looking at the
    // file again.
    store(CaptureSettings::outputFolderKey, QStringLiteral("/elsewhere"));
    EXPECT_EQ(settings.outputFolder(), QStringLiteral("/elsewhere"));
}

TEST_F(SettingsTest, NonStringValueReadsAsAbsent) {
    // QSettings stores a list as several comma-separated values, which do not read back as one
    // string, so the default takes over.
    store(CaptureSettings::outputFolderKey, QStringList{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(settings.outputFolder(), CaptureSettings::defaultOutputFolder());
    // The ini keeps no type for the number; it is just the text 42, which names no destination.
    store(CaptureSettings::destinationKey, 42);
    EXPECT_FALSE(settings.destination().has_value());
}

TEST_F(SettingsTest, EditorStartsFromTheStoredDestinationAndRepairsIt) {
    // One case: what the file holds before the editor is built, what the editor then reports, and
    // what the file holds afterwards. An unset `storedValue` means that the key is absent.
    struct Row {
        std::optional<QString> storedValue;
        ExportDestination expected;
        QString after;
    };
    // Names match exactly: "Clipboard" with a capital is not recognised, so the editor falls back
    // to clipboard and the file ends up with the lower-case name. The rows share one file, each
    // replacing what the row before left.
    const Row rows[] = {
        {QStringLiteral("path"), ExportDestination::path, QStringLiteral("path")},
        {std::nullopt, ExportDestination::clipboard, QStringLiteral("clipboard")},
        {QStringLiteral("Clipboard"), ExportDestination::clipboard, QStringLiteral("clipboard")},
        {QString(), ExportDestination::clipboard, QStringLiteral("clipboard")},
        {QStringLiteral("fileAndClipboard"), ExportDestination::fileAndClipboard,
         QStringLiteral("fileAndClipboard")},
        {QStringLiteral("file"), ExportDestination::file, QStringLiteral("file")},
        {QStringLiteral("ask"), ExportDestination::ask, QStringLiteral("ask")},
    };
    for (const Row &row : rows) {
        if (row.storedValue)
            store(CaptureSettings::destinationKey, *row.storedValue);
        else
            store(CaptureSettings::destinationKey, QVariant());
        // Building the editor is all that happens between the store and the checks, so the repair
        // is the constructor's work.
        EditorState editor(settings);
        EXPECT_EQ(editor.destination(), row.expected) << row.after.toStdString();
        EXPECT_EQ(stored(CaptureSettings::destinationKey).toString(), row.after);
    }
}

TEST_F(SettingsTest, EveryDestinationStoreIsPersistedAndCarriesOver) {
    {
        EditorState editor(settings);
        editor.setDestination(ExportDestination::fileAndClipboard);
        EXPECT_EQ(stored(CaptureSettings::destinationKey).toString(),
                  QStringLiteral("fileAndClipboard"));
        // Equal values are written too: another writer's change is overwritten.
        store(CaptureSettings::destinationKey, QStringLiteral("ask"));
        // The editor already holds this value while the file says "ask". A setter that returned
        // early on equal values would leave "ask" in place.
        editor.setDestination(ExportDestination::fileAndClipboard);
        EXPECT_EQ(stored(CaptureSettings::destinationKey).toString(),
                  QStringLiteral("fileAndClipboard"));
    }
    // The first editor is gone by now; the destination reaches this one through the settings.
    EditorState next(settings);
    EXPECT_EQ(next.destination(), ExportDestination::fileAndClipboard);
}

TEST_F(SettingsTest, EveryCaptureStartsFresh) {
    {
        EditorState first(settings);
        first.setTool(DrawingTool::arrow);
        first.setColor(Qt::black);
        first.setWidth(8);
        // Declared after the editor and so destroyed before it, while it is still the editor's
        // active screen.
        ScreenEdit edit(QSize(100, 100));
        first.setScreen(&edit);
    }
    // Built on the same settings object, so anything the first editor had stored there would show
    // here.
    EditorState second(settings);
    EXPECT_EQ(second.tool(), DrawingTool::select);
    EXPECT_EQ(second.color(), EditingColors::all.front().color);
    EXPECT_EQ(second.width(), 3.0);
    EXPECT_EQ(second.screen(), nullptr);
}

TEST_F(SettingsTest, SelectRunsTheCallbacksAroundTheChange) {
    EditorState editor(settings);
    QStringList calls;
    QObject::connect(&editor, &EditorState::toolChanged, [&](DrawingTool tool) {
        calls << QStringLiteral("changed:") + rawValue(tool);
    });
    // The callbacks around the change ask the editor for its tool instead of taking an argument,
    // so the recorded name shows whether the change has happened yet: "will" sees the old tool,
    // "did" the new one.
    QObject::connect(&editor, &EditorState::toolWillChange,
                     [&] { calls << QStringLiteral("will:") + rawValue(editor.tool()); });
    QObject::connect(&editor, &EditorState::toolDidChange,
                     [&] { calls << QStringLiteral("did:") + rawValue(editor.tool()); });

    editor.select(DrawingTool::rectangle);
    editor.select(DrawingTool::rectangle); // again: everything runs again
    EXPECT_EQ(calls, (QStringList{"will:select", "changed:rectangle", "did:rectangle",
                                  "will:rectangle", "changed:rectangle", "did:rectangle"}));

    // A plain store runs neither callback.
    calls.clear();
    // Only the notification of the store itself is heard here; the will and did signals belong to
    // `select`.
    editor.setTool(DrawingTool::select);
    EXPECT_EQ(calls, QStringList{"changed:select"});

    // Without callbacks select only changes the tool.
    EditorState bare(settings);
    bare.select(DrawingTool::pen);
    EXPECT_EQ(bare.tool(), DrawingTool::pen);
}

// Five stores of values already held: two widths, a colour, a tool and a destination. The common
// signal counts all five, the width's own signal two.
TEST_F(SettingsTest, EveryStoreNotifiesEvenWhenEqual) {
    EditorState editor(settings);
    QSignalSpy any(&editor, &EditorState::changed);
    QSignalSpy width(&editor, &EditorState::widthChanged);
    editor.setWidth(editor.width());
    editor.setWidth(editor.width());
    editor.setColor(editor.color());
    editor.setTool(editor.tool());
    editor.setDestination(editor.destination());
    EXPECT_EQ(width.count(), 2);
    EXPECT_EQ(any.count(), 5);
}

// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look alike.
QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, and the calling test runs on with the failure recorded.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Tells a file left in place from one replaced by renaming another over it, which has a different
// inode even with equal bytes. Returns 0 when the file cannot be examined.
ino_t inode(const QString &path) {
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// What a capture does with the settings is start an editor: with nothing
// changed, the file stays as the user left it, the same file with the same bytes.
TEST_F(SettingsTest, ACaptureLeavesAnUnchangedFileAlone) {
    // Holds what a parse and rewrite would easily lose: notes, an odd line, a blank line. The same
    // key also stands in a second group with another value, which must be neither read nor
    // changed.
    const QByteArray edited = "; my own notes\n"
                              "[General]\n"
                              "destination=file\n"
                              "# another note\n"
                              "outputFolder=/home/eu/Capturas\n"
                              "an odd line without equals\n"
                              "\n"
                              "[Elsewhere]\n"
                              "destination=ask\n";
    writeFile(ini, edited);
    const ino_t before = inode(ini);
    for (int capture = 0; capture < 3; ++capture) {
        EditorState editor(settings);
        EXPECT_EQ(editor.destination(), ExportDestination::file);
        // Storing what the file already says must not touch it, though an equal value is written
        // when the file has come to differ.
        editor.setDestination(ExportDestination::file);
        EXPECT_EQ(settings.outputFolder(), QStringLiteral("/home/eu/Capturas"));
    }
    EXPECT_EQ(inode(ini), before);
    EXPECT_EQ(contents(ini), edited);

    // A real change touches its own line only.
    settings.setDestination(ExportDestination::ask);
    QByteArray expected = edited;
    // The replaced text occurs once, under [General]; the line in [Elsewhere] says "ask" from the
    // start and stays as it is.
    expected.replace("destination=file", "destination=ask");
    EXPECT_EQ(contents(ini), expected);
    EXPECT_EQ(stored(CaptureSettings::destinationKey).toString(), QStringLiteral("ask"));
    EXPECT_TRUE(settings.writeFailure().isEmpty());
}

// Users of earlier versions have files QSettings wrote, and may go back to one.
TEST_F(SettingsTest, ValuesReadAndWriteAsQSettingsHasThem) {
    // Mostly strings the ini format treats specially: commas separate list items, semicolons begin
    // comments, quotes and backslashes need escaping, outer blanks need quotes. QSettings marks
    // typed values with a leading @ and so doubles one that belongs to the text: "@at" is written
    // as "@@at".
    const QString values[] = {QStringLiteral("/home/eu/Capturas"),
                              QStringLiteral("/home/eu/Área de trabalho/ação"),
                              QStringLiteral("a,b"),
                              QStringLiteral("a;b=c"),
                              QStringLiteral(" leading and trailing "),
                              QStringLiteral("quote \" and \\ back"),
                              QStringLiteral("@at"),
                              QStringLiteral("@@two"),
                              QStringLiteral("tab\tnew\nline"),
                              QStringLiteral("日本語"),
                              QString()};
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        // Ours read by QSettings.
        QFile::remove(ini);
        settings.setOutputFolder(value);
        EXPECT_EQ(stored(CaptureSettings::outputFolderKey).toString(), value);
        // QSettings' read by ours.
        QFile::remove(ini);
        // With the file removed first, the value read can only come from the writer under test, in
        // both directions.
        store(CaptureSettings::outputFolderKey, value);
        EXPECT_EQ(settings.string(CaptureSettings::outputFolderKey), value);
    }
}

// Nobody writes settings of 50 MB: such a file is neither read nor written over.
TEST_F(SettingsTest, AHugeFileIsNotReadNorReplaced) {
    // A valid destination stands at the very front, so finding none shows that the file was not
    // read even in part.
    QByteArray huge = "[General]\ndestination=file\n";
    huge += QByteArray(qsizetype(8) * 1024 * 1024, ';');
    writeFile(ini, huge);
    EXPECT_FALSE(settings.destination().has_value());
    EXPECT_EQ(settings.outputFolder(), CaptureSettings::defaultOutputFolder());
    // Building the editor tries to store the fallback, clipboard. That write is refused, which is
    // where the failure checked below comes from.
    EditorState editor(settings);
    EXPECT_EQ(editor.destination(), ExportDestination::clipboard);
    EXPECT_EQ(contents(ini).size(), huge.size());
    EXPECT_FALSE(settings.writeFailure().isEmpty());
    // The choice holds meanwhile.
    EXPECT_EQ(settings.destination(), ExportDestination::clipboard);
}

// A folder that takes no file: the choice holds in memory, the failure is
// said, and the next change writes everything once the folder takes it.
TEST_F(SettingsTest, AFailedWriteIsSaidAndTriedAgain) {
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // A plain file in the folder's place stops even root, which a folder without write permission
    // would not.
    writeFile(blocked, "a file where the folder should be");
    const QString inside = blocked + QStringLiteral("/Stillmark.ini");
    CaptureSettings unwritable(inside);
    unwritable.setOutputFolder(QStringLiteral("/kept"));
    EXPECT_EQ(unwritable.outputFolder(), QStringLiteral("/kept"));
    EXPECT_TRUE(unwritable.writeFailure().contains(blocked))
        << unwritable.writeFailure().toStdString();

    ASSERT_TRUE(QFile::remove(blocked));
    // Only the destination is set here, yet the folder kept in memory since the failed write must
    // reach the file too. The missing parent folder has to be created on the way.
    unwritable.setDestination(ExportDestination::file);
    EXPECT_TRUE(unwritable.writeFailure().isEmpty());
    EXPECT_EQ(QSettings(inside, QSettings::IniFormat).value(CaptureSettings::outputFolderKey),
              QStringLiteral("/kept"));
    EXPECT_EQ(QSettings(inside, QSettings::IniFormat).value(CaptureSettings::destinationKey),
              QStringLiteral("file"));
}

// A file the user made read-only is theirs to keep as it is.
TEST_F(SettingsTest, AReadOnlyFileIsNotReplaced) {
    // Root passes the permission check, so the write would succeed and the test would say nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    writeFile(ini, "[General]\ndestination=file\n");
    // The folder stays writable, so renaming a new file over this one would succeed. The settings
    // have to respect the file's own permission.
    ASSERT_TRUE(QFile::setPermissions(ini, QFile::ReadOwner));
    settings.setDestination(ExportDestination::ask);
    EXPECT_EQ(contents(ini), QByteArray("[General]\ndestination=file\n"));
    EXPECT_FALSE(settings.writeFailure().isEmpty());
    EXPECT_EQ(settings.destination(), ExportDestination::ask);
}

} // namespace
