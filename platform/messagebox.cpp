#include "platform/messagebox.h"

#include <QMessageBox>

void ShowMessage(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kolbrix"), text, QMessageBox::Ok, parent);
    box.exec();
}
