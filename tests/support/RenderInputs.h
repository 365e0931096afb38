#pragma once

// What `stillmark render` reads and writes, in a folder of a test's own.

#include "FileBytes.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct RenderInputs {
    explicit RenderInputs(const QTemporaryDir &dir)
        : image(dir.filePath(QStringLiteral("screen.png"))),
          marks(dir.filePath(QStringLiteral("marks.json"))),
          output(dir.filePath(QStringLiteral("out.png"))) {}

    QString image;
    QString marks;
    QString output;

    // A white 64 × 32 screen, and `json` as the marks.
    void write(const QByteArray &json) const {
        QImage screen(64, 32, QImage::Format_RGB32);
        screen.fill(Qt::white);
        ASSERT_TRUE(screen.save(image));
        writeFile(marks, json);
    }
};
