// The window's life: created with the program, closed by its close box or
// « QUITTER », destroyed once the event loop has ended.
#include "main/formappli.h"

#include "platform/cardlibrary.h"
#include "platform/platform.h"

#include <QCloseEvent>
#include <QCoreApplication>

TFormAppli::~TFormAppli()
{
    FormDestroy();
}

void TFormAppli::FormCreate()
{
    ImgLev1->setEnabled(false);
}

void TFormAppli::BtnQuitClick()
{
    close();
}

// The close box, the window menu's Close and « QUITTER » all end here; no
// question is asked.
void TFormAppli::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TFormAppli::FormClose()
{
    closing_ = true;
    QCoreApplication::quit();
}

void TFormAppli::FormDestroy()
{
    platform_.cards().cdtTerm();
}
