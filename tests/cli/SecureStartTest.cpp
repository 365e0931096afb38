// A copy of the program given a file capability runs in glibc's secure mode
// (the environment's tunables dropped, among other things): it must start
// once and do its work like any other copy.
#include "LocalUsers.h"
#include "RenderInputs.h"
#include "RunStillmark.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SecureStartTest, ACopyWithAFileCapabilityRendersAtTheFirstStart) {
    const std::optional<LocalUser> user = ordinaryUser();
    if (!user)
        GTEST_SKIP() << "only root can give a file a capability and run it as someone else";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(giveTo(dir.path(), *user));
    const QString copy = dir.filePath(QStringLiteral("stillmark"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STILLMARK_BINARY), copy));
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("setcap"), {QStringLiteral("cap_sys_nice+ep"), copy}), 0)
        << "setcap failed (is the folder on a file system without extended attributes?)";

    const RenderInputs files(dir);
    ASSERT_NO_FATAL_FAILURE(files.write(
        R"([{"tool": "rectangle", "points": [[2, 2], [20, 10]], "color": "#FF0000", "width": 2}])"));
    const QString &image = files.image;
    const QString &marks = files.marks;
    const QString &output = files.output;
    for (const QString &file : {image, marks})
        ASSERT_TRUE(giveTo(file, *user));

    // A start that restarts itself in secure mode never ends: the minute
    // runProgram gives it is ample for a 64 × 32 image.
    const QStringList command =
        asUser(*user, copy,
               {QStringLiteral("render"), image, QStringLiteral("--annotations"), marks,
                QStringLiteral("--output"), output});
    const Outcome run = runProgram(command.first(), command.mid(1), withoutDisplay());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QImage(output).size(), QSize(64, 32));
}

} // namespace
