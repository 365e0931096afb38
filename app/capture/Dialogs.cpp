#include "Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Above the capture's windows, which stay on top, and with the keyboard.
void bringForward(QWidget &dialog) {
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.raise();
    dialog.activateWindow();
}

// A folder that does not exist yet: the nearest one above it that does.
QString nearestFolder(QString folder) {
    while (!folder.isEmpty() && !QDir(folder).exists()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

} // namespace

void WidgetDialogs::alert(const QString &message, const QString &informativeText) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Stillmark"), message, QMessageBox::Ok);
    box.setInformativeText(informativeText);
    bringForward(box);
    box.exec();
}

int WidgetDialogs::ask(const QString &message, const QString &informativeText,
                       const QStringList &buttons) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Stillmark"), message);
    box.setInformativeText(informativeText);
    QList<QAbstractButton *> added;
    for (const QString &title : buttons)
        added << box.addButton(title, QMessageBox::AcceptRole);
    if (!added.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
        box.setEscapeButton(added.last());
    }
    bringForward(box);
    box.exec();
    const qsizetype pressed = added.indexOf(box.clickedButton());
    return firstButton + int(pressed >= 0 ? pressed : added.size() - 1);
}

std::optional<QString> WidgetDialogs::choosePngFile(const QString &title, const QString &folder,
                                                    const QString &proposedName) {
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PNG (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // The folder is only where the panel starts; it is not made for it.
    if (const QString start = nearestFolder(folder); !start.isEmpty())
        dialog.setDirectory(start);
    dialog.selectFile(proposedName);
    bringForward(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> WidgetDialogs::chooseFolder(const QString &title, const QString &folder) {
    QFileDialog dialog(nullptr, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (const QString start = nearestFolder(folder); !start.isEmpty())
        dialog.setDirectory(start);
    bringForward(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
