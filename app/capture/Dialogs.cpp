#include "Dialogs.h"

#include <QMessageBox>

void WidgetDialogs::alert(const QString &message, const QString &informativeText) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Stillmark"), message, QMessageBox::Ok);
    box.setInformativeText(informativeText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.raise();
    box.activateWindow();
    box.exec();
}
