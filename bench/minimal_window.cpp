// The floor for the game's start-up: a bare Qt Widgets window of the game's
// size, built with the same compiler and flags. With --label it also shows
// one line of text, which is what makes Qt load the font configuration: the
// floor for any window that has text in it.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    const bool withLabel = argc > 1 && std::strcmp(argv[1], "--label") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.resize(810, 512);
    if (withLabel)
        (new QLabel(QStringLiteral("CREDIT"), &window))->move(496, 38);
    window.show();
    return app.exec();
}
