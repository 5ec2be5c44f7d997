// kolbrix-render-reference OUTDIR credit|message TEXT...
//
// Renders, once per TEXT, the credit box or the win message box as the game
// builds them, into OUTDIR/0.ppm, OUTDIR/1.ppm, ... on the current display.
// The display tests compare these with what the game shows on the same X
// server, so they read the credit and the message without text recognition.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>

#include <cstdio>
#include <cstring>

namespace {

// The credit box: 80 × 53, white, 32 px black text centred.
QImage creditBox(const QString& text)
{
    QLabel label;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(32);
    label.setFont(font);
    label.setAlignment(Qt::AlignCenter);
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, Qt::white);
    label.setPalette(pal);
    label.setAutoFillBackground(true);
    label.resize(80, 53);
    label.setText(text);
    return label.grab().toImage();
}

QImage messageBox(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Kolbrix"), text, QMessageBox::Ok);
    // Shown, so that the box lays itself out exactly as on screen.
    box.show();
    return box.grab().toImage();
}

} // namespace

int main(int argc, char** argv)
{
    const bool credit = argc >= 3 && std::strcmp(argv[2], "credit") == 0;
    const bool message = argc >= 3 && std::strcmp(argv[2], "message") == 0;
    if (argc < 4 || !(credit || message)) {
        std::fprintf(stderr, "usage: %s OUTDIR credit|message TEXT...\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    for (int i = 3; i < argc; ++i) {
        const QString text = QString::fromUtf8(argv[i]);
        const QImage image = (credit ? creditBox(text) : messageBox(text))
                                 .convertToFormat(QImage::Format_RGB888);
        const QString path = QStringLiteral("%1/%2.ppm").arg(QString::fromLocal8Bit(argv[1])).arg(i - 3);
        if (!image.save(path, "PPM")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
