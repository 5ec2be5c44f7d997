// One label in a window, drawn by the windows platform plugin and the
// native font engine.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Crédits : 10"));
    label.setWindowTitle(QStringLiteral("Kolbrix smoke"));
    label.setAlignment(Qt::AlignCenter);
    QFont font = label.font();
    font.setPointSize(28);
    label.setFont(font);
    label.setStyleSheet(QStringLiteral("background: white; color: black;"));
    label.resize(400, 160);
    label.move(40, 40);
    label.show();
    return app.exec();
}
