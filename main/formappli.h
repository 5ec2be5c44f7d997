#pragma once

#include "cardcode/card.h"
#include "platform/picture.h"
#include "platform/timer.h"

#include <QString>
#include <QWidget>

#include <array>
#include <deque>
#include <optional>

class Lever;
class Platform;
class QCloseEvent;
class QFrame;
class QIcon;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QResizeEvent;
class QShowEvent;
class QPushButton;
class Statistics;
class QMenu;
class QContextMenuEvent;
class Surface;
namespace a11y {
class Announcer;
}

// The one window of the game: the table, the lever, the credit box and the
// information panel, and the whole machine state behind them. Its code is
// split by subject:
//   layout.cpp     the window and its controls, created once
//   lifecycle.cpp  creation, closing and destruction
//   play.cpp       game start, the pull, replay, crediting a win, what a
//                  click on a button is
//   lever.cpp      the lever's handlers; its input is the Lever (lever.h)
//   reels.cpp      the idle display and frames 1 to 11 of a spin
//   draw.cpp       frame 12 and the draw at the end of a spin, its payout
//   announce.cpp   what a screen reader is told, wherever its focus is
//   mute.cpp       the M key's mute, kept between runs, and its mark
//   size.cpp       the window's size, kept between runs, fitted to the screen
//   menu.cpp       the context menu and its windows
class TFormAppli : public QWidget {
    Q_OBJECT
public:
    explicit TFormAppli(Platform& platform, QWidget* parent = nullptr);
    ~TFormAppli() override;

    // Controls, bottom to top within each kind.
    QPushButton* BtnRejouer;
    QPushButton* BtnQuit;
    QPushButton* BtnOk;
    TImage* Img4;
    TImage* Img3;
    TImage* Img2;
    TImage* Img1;
    TImage* ImgLev0;
    TImage* ImgLev1;
    TImage* ImgFond;
    QLabel* LbInfo;
    QLabel* LblCred; // its text is the credit, in decimal
    QLabel* LbCredit;
    QFrame* Pan1;
    TTimer* Tempo1;
    TTimer* Tempo2;
    TTimer* Tempo3;
    TTimer* Tempo4;
    TTimer* Tempo5;
    TTimer* Tempo6;
    TTimer* Tempo7;
    TTimer* Tempo8;
    TTimer* Tempo0;
    TTimer* Tempo9;
    TTimer* Tempo10;
    TTimer* Tempo11;
    TTimer* Tempo12;

    // The speed factor of the reels, decimal text: empty before game start,
    // "1" from then on.
    QString Vitesse;
    // The gain of the running draw, decimal text; empty but from the match
    // of a paying line to its crediting.
    QString Gain;

    // The machine's record of the latest draw, kept as it has always kept
    // it: the four ranks drawn (0 Ace .. 12 King, reels 1..4), their decimal
    // texts, and the keys compared with the pay table. Nothing reads them
    // after the draw; they are here so that a draw can be looked at.
    int Tirage1 = 0;
    int Tirage2 = 0;
    int Tirage3 = 0;
    int Tirage4 = 0;
    QString Rang1;
    QString Rang2;
    QString Rang3;
    QString Rang4;
    QString Paire1; // Rang1 + Rang4, the black pair
    QString Paire2; // Rang2 + Rang3, the red pair
    QString Cle;    // Paire1 + Paire2
    QString Carre;  // Rang1 + Rang2 + Rang3 + Rang4

    // The window's drawing surface, where card faces are painted.
    Surface& canvas();
    // Timer n of the reels, Tempo0 .. Tempo12.
    TTimer* tempo(int n) const { return tempos_[n]; }

    // Event handlers.
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void BtnQuitClick();
    void BtnOkClick();
    void ImgLev0MouseDown();
    void ImgLev0MouseUp();
    void BtnRejouerClick();
    void Tempo0Timer();
    void Tempo1Timer() { stepTimer(1); }
    void Tempo2Timer() { stepTimer(2); }
    void Tempo3Timer() { stepTimer(3); }
    void Tempo4Timer() { stepTimer(4); }
    void Tempo5Timer() { stepTimer(5); }
    void Tempo6Timer() { stepTimer(6); }
    void Tempo7Timer() { stepTimer(7); }
    void Tempo8Timer() { stepTimer(8); }
    void Tempo9Timer() { stepTimer(9); }
    void Tempo10Timer() { stepTimer(10); }
    void Tempo11Timer() { stepTimer(11); }
    void Tempo12Timer();

    // A pull of the lever, and the crediting of a win.
    void Essai();
    void Calcul();

    // Whether a draw is under way (its win message may be open).
    bool drawing() const { return drawing_; }

    // The mute (mute.cpp): the M key toggles it; the mark shows only while
    // the sound is off.
    QWidget* ImgSonCoupe = nullptr;
    bool soundMuted() const { return soundMuted_; }
    void toggleSound();

    // The context menu (menu.cpp) and the statistics (statistics.cpp). The
    // menu and its windows (sidewindow.h) are made when first asked for.
    Statistics& stats() { return *stats_; }
    QMenu* contextMenu();
    void showContextMenu(QPoint globalPos);
    void showContextMenuFromKeyboard();
    void showRules();
    void showStatistics();
    void showAbout();
protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
private:
    bool contextMenuFromControl(QContextMenuEvent* event);
    Statistics* stats_ = nullptr;
    QMenu* menu_ = nullptr;
    class SideWindow* rulesWindow_ = nullptr;
    SideWindow* statisticsWindow_ = nullptr;
    SideWindow* aboutWindow_ = nullptr;
    void createMenuKeys();
public:

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Platform& platform_;
    Surface* surface_ = nullptr;
    std::array<TTimer*, 13> tempos_ {};

    // The card size the card painter reported at game start; never read.
    int LargCarte = 0;
    int HautCarte = 0;

    // The lever's input (lever.cpp).
    Lever* lever_ = nullptr;

    // What a mouse click on a button is (play.cpp): never the second click
    // of a double-click on « Ok », landing on « QUITTER ».
    void guardClicks();
    void hideRejouer();
    void writeCredit(const QString& text);

    // The draw (draw.cpp).
    bool drawing_ = false;
    // Tick counts of draws that came due while a win message was open.
    std::deque<quint32> waitingDraws_;
    void runDraw(quint32 seed, bool cameDue);

    // What a screen reader is told of, wherever its focus is (announce.cpp).
    a11y::Announcer* announcer_ = nullptr;
    void announce(const QString& news);
    // The credit as a screen reader says it, « REJOUER » with it when shown.
    QString creditNews() const;
    void announceCredit();
    // What a win message must leave in view: the cards and the credit.
    QRect keptInViewOfMessages() const;

    // Set once the window closes: the program is ending.
    bool closing_ = false;

    bool soundMuted_ = false;
    void createMute();

    void createControls();
    void arrangeFocus();
    void nameForScreenReaders();
    void bindControls();
    void createTimers();
    void stepTimer(int n);
    void paintFrame(int frame);
    void paintCard(int reel, card::Card card);

    // The window's size (size.cpp; the layout at a size in layout.cpp).
public:
    // 100, 125, 150 or 200 (per cent), or 0 to fill the screen's available
    // area; kept between runs. Whatever the choice, the window is never
    // larger than that area: where it would be, all of it is shown smaller.
    static constexpr int kSizeFit = 0;
    static constexpr std::array<int, 5> kSizeChoices {100, 125, 150, 200, kSizeFit};
    int sizeChoice() const { return sizeChoice_; }
    void setSizeChoice(int percent);
    // The factor the window is drawn at: its places, pictures, cards and
    // texts are this many times their size at 100 %.
    qreal sizeScale() const { return scale_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int sizeChoice_ = 100;
    qreal scale_ = 1.0;
    bool laidOut_ = false;
    bool placedOnScreen_ = false;
    // The card each reel shows, painted again at a new size.
    std::array<std::optional<card::Card>, 4> shownCards_ {};
    void readSizeChoice();
    void applySize();
    // Maximized or full screen by the desktop.
    bool maximized() const;
    void layOut();
    void keepOnScreen();
};

// The game's icon, at both of its sizes.
QIcon kolbrixIcon();
