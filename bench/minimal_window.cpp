// The floor for the game's start-up: a bare Qt Widgets window of the game's
// size, built with the same compiler and flags.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(810, 512);
    window.show();
    return app.exec();
}
