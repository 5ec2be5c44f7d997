#include "platform/messagebox.h"

#include <QGuiApplication>
#include <QMessageBox>

void ShowMessage(QWidget* parent, const QString& text)
{
    const QString caption = parent ? parent->window()->windowTitle()
                                   : QGuiApplication::applicationDisplayName();
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}
