// « À propos de Kolbrix ».
#include "main/aboutwindow.h"

#include "main/settings.h"
#include "main/sidewindow.h"

#include <QLabel>
#include <QVBoxLayout>

SideWindow* makeAboutWindow(QWidget* game)
{
    auto* w = new SideWindow(game, "FenetreAPropos", QStringLiteral("À propos"));
    auto* text = new QLabel(w->page());
    text->setObjectName(QStringLiteral("TexteAPropos"));
    // Plain text, so the settings path and the deck's credit show exactly as written, with no
    // markup read from them.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // Selectable, so the settings file's path can be copied.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // %1 is the build's version, %2 the settings file's name as settings::open() reports it.
    text->setText(QStringLiteral(
        "Kolbrix %1\n"
        "Machine à sous à quatre rouleaux de cartes à jouer.\n\n"
        "Licence : GNU General Public License, version 2 ou (à votre choix) toute version "
        "ultérieure. Ce jeu est fourni sans aucune garantie.\n\n"
        "Les faces des cartes viennent du jeu « Paris » du paquet Debian "
        "kdegames-card-data-kf5 (libkdegames), © 1996-2013 The K Desktop Environment "
        "project, sous licence GPL version 2 ou ultérieure.\n\n"
        "Les réglages (son coupé, taille) et les statistiques sont gardés dans :\n%2")
                      .arg(QStringLiteral(KOLBRIX_VERSION), settings::open().fileName()));
    text->setMinimumWidth(420);
    (new QVBoxLayout(w->page()))->addWidget(text);
    // A screen reader is given the label's finished text, read after both arguments are filled in.
    w->setSpokenText(text->text());
    return w;
}
