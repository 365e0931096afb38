#include "CaptureSettings.h"
#include "EditingColors.h"
#include "EditorState.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Stillmark.ini"));
    CaptureSettings settings{ini};

    // What another reader of the file sees.
    QVariant stored(const QString &key) const {
        return QSettings(ini, QSettings::IniFormat).value(key);
    }
    void store(const QString &key, const QVariant &value) const {
        QSettings(ini, QSettings::IniFormat).setValue(key, value);
    }
};

TEST_F(SettingsTest, OutputFolderDefaultsToPicturesStillmark) {
    const QString folder = settings.outputFolder();
    EXPECT_EQ(QFileInfo(folder).fileName(), QStringLiteral("Stillmark"));
    EXPECT_EQ(QFileInfo(folder).path(),
              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(SettingsTest, StoredOutputFolderIsTakenLiterallyAndNeverCreated) {
    for (const QString &path : {dir.filePath(QStringLiteral("not/yet/there")),
                                QStringLiteral("~/Capturas"), QStringLiteral("/tmp/a/../b")}) {
        settings.setOutputFolder(path);
        EXPECT_EQ(settings.outputFolder(), path);
        EXPECT_EQ(stored(CaptureSettings::outputFolderKey).toString(), path);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("not"))));
}

TEST_F(SettingsTest, OtherWritersAreSeenAtTheNextRead) {
    store(CaptureSettings::outputFolderKey, QStringLiteral("/elsewhere"));
    EXPECT_EQ(settings.outputFolder(), QStringLiteral("/elsewhere"));
}

TEST_F(SettingsTest, NonStringValueReadsAsAbsent) {
    store(CaptureSettings::outputFolderKey, QStringList{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(settings.outputFolder(), CaptureSettings::defaultOutputFolder());
    store(CaptureSettings::destinationKey, 42);
    EXPECT_FALSE(settings.destination().has_value());
}

TEST_F(SettingsTest, EditorStartsFromTheStoredDestinationAndRepairsIt) {
    struct Row {
        std::optional<QString> storedValue;
        ExportDestination expected;
        QString after;
    };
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
            QSettings(ini, QSettings::IniFormat).remove(CaptureSettings::destinationKey);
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
        editor.setDestination(ExportDestination::fileAndClipboard);
        EXPECT_EQ(stored(CaptureSettings::destinationKey).toString(),
                  QStringLiteral("fileAndClipboard"));
    }
    EditorState next(settings);
    EXPECT_EQ(next.destination(), ExportDestination::fileAndClipboard);
}

TEST_F(SettingsTest, EveryCaptureStartsFresh) {
    {
        EditorState first(settings);
        first.setTool(DrawingTool::arrow);
        first.setColor(Qt::black);
        first.setWidth(8);
        ScreenEdit edit(QSize(100, 100));
        first.setScreen(&edit);
    }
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
    editor.setTool(DrawingTool::select);
    EXPECT_EQ(calls, QStringList{"changed:select"});

    // Without callbacks select only changes the tool.
    EditorState bare(settings);
    bare.select(DrawingTool::pen);
    EXPECT_EQ(bare.tool(), DrawingTool::pen);
}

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

} // namespace
