#pragma once

// The real binary as the user runs it, on the real display: copies started
// by a test, each with the test's own settings and runtime folder (so the
// single-copy socket is private to the test), stopped with the test, the
// last started first (a program goes before the display it is on).

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class StillmarkCopiesTest : public ::testing::Test {
public:
    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> copies;

    // A copy of stillmark, on the test's display unless given another.
    QProcess &launch(const QStringList &arguments = {}, const QString &display = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        return start(QStringLiteral(STILLMARK_BINARY), arguments, display, environment);
    }

    // Another program, stopped with the test like the copies.
    QProcess &launchProgram(const QString &program, const QStringList &arguments,
                            const QString &display = {}) {
        return start(program, arguments, display, QProcessEnvironment::systemEnvironment());
    }

    static bool ends(QProcess &process, int msecs) {
        QSignalSpy finished(&process, &QProcess::finished);
        return process.state() == QProcess::NotRunning || finished.wait(msecs);
    }

    void TearDown() override {
        for (auto process = copies.rbegin(); process != copies.rend(); ++process) {
            if ((*process)->state() != QProcess::NotRunning) {
                (*process)->terminate();
                if (!(*process)->waitForFinished(5000))
                    (*process)->kill();
                (*process)->waitForFinished();
            }
        }
    }

private:
    QProcess &start(const QString &program, const QStringList &arguments, const QString &display,
                    QProcessEnvironment environment) {
        auto process = std::make_unique<QProcess>();
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted());
        copies.push_back(std::move(process));
        return *copies.back();
    }
};
