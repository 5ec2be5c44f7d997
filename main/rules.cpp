/*
 * Builds the French rules text for the information panel once, and returns that same joined string
 * on every call.
 */
#include "main/rules.h"

#include <QStringList>

QString rulesText()
{
    // Built on the first call only, as a function-local static. The first three entries, a blank,
    // the heading pushed right by 37 spaces and another blank, are what the rules window drops
    // with mid(3) before reading the sentences aloud.
    static const QStringList lines = {
        QString(),
        QString(37, u' ') + QStringLiteral("INFORMATION"),
        QString(),
        QStringLiteral("Au démarrage, vous bénéficiez d'un crédit de 10 essais."),
        QStringLiteral("Vous lancez un tirage en cliquant sur le levier à droite de l'application."),
        QStringLiteral("C'est gagné quand vous obtenez un carré. Celui qui rapporte le plus est le carré d'As."),
        QStringLiteral("Vous pouvez aussi avoir un gain si vous tirez une des paires de couleur majeures."),
        QString(),
        QStringLiteral("Les gains :"),
        QStringLiteral("- Carré As => 50"),
        QStringLiteral("- Carré Rois => 45"),
        QStringLiteral("- Carré Dames => 40"),
        QStringLiteral("- Carré Valets => 35"),
        QStringLiteral("- Carré Dix => 30"),
        QStringLiteral("- Carré Autres => 25"),
        QStringLiteral("- Paire de couleur As => 15"),
        QStringLiteral("- Paire de couleur Rois => 10"),
        QStringLiteral("- Paire de couleur Dames => 10"),
        QStringLiteral("- Paire de couleur Valets => 10"),
        QStringLiteral("- Paire de couleur Dix => 5"),
    };
    // The 20 lines get 19 separators. The rules window splits on this same CR LF, so a different
    // separator would change what it reads out.
    return lines.join(QStringLiteral("\r\n"));
}
