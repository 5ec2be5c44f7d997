// « À propos de Kolbrix ».
#include "main/aboutwindow.h"

#include "main/menu.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

QWidget* MakeAboutWindow(QWidget* parent)
{
    auto* w = new QWidget(parent, Qt::Window);
    w->setObjectName(QStringLiteral("FenetreAPropos"));
    w->setWindowTitle(QStringLiteral("À propos de Kolbrix"));
    w->setPalette(MenuPalette());
    w->setAutoFillBackground(true);

    const QString settings =
        QSettings(QStringLiteral("kolbrix"), QStringLiteral("kolbrix")).fileName();
    auto* text = new QLabel(w);
    text->setObjectName(QStringLiteral("TexteAPropos"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setText(QStringLiteral(
        "Kolbrix %1\n"
        "Machine à sous à quatre rouleaux de cartes à jouer.\n\n"
        "Licence : GNU General Public License, version 2 ou (à votre choix) toute version "
        "ultérieure. Ce jeu est fourni sans aucune garantie.\n\n"
        "Les faces des cartes viennent du jeu « Paris » du paquet Debian "
        "kdegames-card-data-kf5 (libkdegames), © 1996-2013 The K Desktop Environment "
        "project, sous licence GPL version 2 ou ultérieure.\n\n"
        "Les réglages (son coupé, taille) et les statistiques sont gardés dans :\n%2")
                      .arg(QStringLiteral(KOLBRIX_VERSION), settings));
    text->setMinimumWidth(420);

    auto* close = new QPushButton(QStringLiteral("Fermer"), w);
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, w, &QWidget::close);
    auto* column = new QVBoxLayout(w);
    column->addWidget(text);
    column->addWidget(close, 0, Qt::AlignRight);
    return w;
}
