// kolbrix-palette FILE
//
// Writes the game's palette to FILE as JSON, {"name": [red, green, blue], ...},
// so the real-display tests recognise the screen by the very colours the
// game is drawn with.
#include "resources/art/palette.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    QJsonObject palette;
    for (const art::NamedColour& named : art::kNamed) {
        const QColor& c = named.colour;
        palette.insert(QLatin1String(named.name), QJsonArray{c.red(), c.green(), c.blue()});
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(QJsonDocument(palette).toJson()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
