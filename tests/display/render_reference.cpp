// kolbrix-render-reference OUTDIR credit|message TEXT...
// kolbrix-render-reference OUTDIR cards
//
// Renders, once per TEXT, the credit box or the win message box as the game
// builds them, into OUTDIR/0.ppm, OUTDIR/1.ppm, ... on the current display;
// or the 52 card faces as the reels paint them, card code N into OUTDIR/N.ppm.
// The display tests compare these with what the game shows on the same X
// server, so they read the credit, the message and the cards without text
// or picture recognition, whatever deck the card library has built in.
#include "cards/makecards.h"
#include "main/machine.h"
#include "platform/surface.h"
#include "resources/art/palette.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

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

bool save(const QImage& image, const char* outdir, int index)
{
    const QString path = QStringLiteral("%1/%2.ppm").arg(QString::fromLocal8Bit(outdir)).arg(index);
    if (image.convertToFormat(QImage::Format_RGB888).save(path, "PPM"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Every face through the game's own card library, painted at a reel's size
// onto the kind of surface the reels are, on a white ground as the reels ask.
bool cardFaces(const char* outdir)
{
    const auto cards = makeCardLibrary();
    Surface surface(nullptr, machine::kCardSize);
    const quint32 ground = art::kWhite.rgb() & 0xFFFFFFu;
    for (int code = 0; code < card::kCards; ++code) {
        if (!cards->cdtDrawExt(surface, 0, 0, machine::kCardSize.width(),
                               machine::kCardSize.height(), code, 0, ground)) {
            std::fprintf(stderr, "the card library painted no card %d\n", code);
            return false;
        }
        // The face itself, not the stand-in shown until it is made: looked
        // for every few milliseconds, as the face's coming wakes no wait on
        // every system (on Windows processEvents() may deliver it, then go on
        // waiting for another event).
        while (cards->awaitingFaces()) {
            QEventLoop wait;
            QTimer::singleShot(5, &wait, &QEventLoop::quit);
            wait.exec();
        }
        if (!save(surface.image(), outdir, code))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool credit = argc >= 3 && std::strcmp(argv[2], "credit") == 0;
    const bool message = argc >= 3 && std::strcmp(argv[2], "message") == 0;
    const bool cards = argc == 3 && std::strcmp(argv[2], "cards") == 0;
    if (!cards && (argc < 4 || !(credit || message))) {
        std::fprintf(stderr, "usage: %s OUTDIR credit|message TEXT...\n"
                             "       %s OUTDIR cards\n", argv[0], argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    if (cards)
        return cardFaces(argv[1]) ? 0 : 1;
    for (int i = 3; i < argc; ++i) {
        const QString text = QString::fromUtf8(argv[i]);
        if (!save(credit ? creditBox(text) : messageBox(text), argv[1], i - 3))
            return 1;
    }
    return 0;
}
