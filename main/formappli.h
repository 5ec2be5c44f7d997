#pragma once

#include "platform/picture.h"
#include "platform/timer.h"

#include <QString>
#include <QWidget>

#include <array>
#include <deque>

class Platform;
class QCloseEvent;
class QFrame;
class QIcon;
class QLabel;
class QMouseEvent;
class QPushButton;
class Surface;

// The one window of the game: the table, the lever, the credit box and the
// information panel, and the whole machine state behind them.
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
    QLabel* LblCred;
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

    // Machine state. Values the player sees or that feed the payout are
    // decimal text, converted at each use.
    int NbGain = 0;
    int NbCredit = 0;
    int NbTotal = 0;
    int NbEssais = 0;
    int NbReste = 0;
    int Tirage1 = 0;
    int Tirage2 = 0;
    int Tirage3 = 0;
    int Tirage4 = 0;
    int LargCarte = 0;
    int HautCarte = 0;
    QString Vitesse;
    QString Gain;
    QString Cle;
    QString Paire1;
    QString Paire2;
    QString Carre;
    QString Rang1;
    QString Rang2;
    QString Rang3;
    QString Rang4;

    // The window's drawing surface, taken anew for each card painted.
    Surface& Canvas();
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
    void Tempo1Timer() { StepTimer(1); }
    void Tempo2Timer() { StepTimer(2); }
    void Tempo3Timer() { StepTimer(3); }
    void Tempo4Timer() { StepTimer(4); }
    void Tempo5Timer() { StepTimer(5); }
    void Tempo6Timer() { StepTimer(6); }
    void Tempo7Timer() { StepTimer(7); }
    void Tempo8Timer() { StepTimer(8); }
    void Tempo9Timer() { StepTimer(9); }
    void Tempo10Timer() { StepTimer(10); }
    void Tempo11Timer() { StepTimer(11); }
    void Tempo12Timer();

    // A pull of the lever, and the crediting of a win.
    void Essai();
    void Calcul();

    // Card code shown on reel k (1..4) in animation frame f (0..12).
    static int FrameCard(int frame, int reel);
    static QPoint ReelPlace(int reel);

    // Whether a draw is under way (its win message may be open).
    bool drawing() const { return drawing_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Platform& platform_;
    Surface* surface_ = nullptr;
    std::array<TTimer*, 13> tempos_ {};
    // The mouse button that holds the lever down, if any.
    Qt::MouseButton leverButton_ = Qt::NoButton;
    // The lever was held when a win message took the mouse; its release
    // counts once the message is closed.
    bool leverReleasedUnseen_ = false;
    bool drawing_ = false;
    // Tick counts of draws that came due while a win message was open.
    std::deque<quint32> waitingDraws_;
    // Set once the window closes: the program is ending.
    bool closing_ = false;

    void CreateControls();
    void StepTimer(int n);
    void PaintFrame(int frame);
    void PaintCard(int reel, int card);
    void Tirage(quint32 seed, bool cameDue);
};

// The single window, reachable from the painting code.
extern TFormAppli* FormAppli;

// The game's icon, at both of its sizes.
QIcon KolbrixIcon();

// Text to 32-bit integer; a text that is not a decimal integer is an error.
int StrToInt(const QString& text);
