// The window and its fixed layout: every control's place, look and binding.
#include "main/formappli.h"

#include "main/machine.h"
#include "main/readypictures.h"
#include "main/rules.h"
#include "platform/accessible.h"
#include "platform/platform.h"
#include "platform/surface.h"
#include "resources/art/palette.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

QIcon KolbrixIcon()
{
    QIcon icon;
    for (const char16_t* name : {u"kolbrix.png", u"kolbrix@2x.png"}) {
        if (const QPixmap ready = readyPicture(name); !ready.isNull())
            icon.addPixmap(ready);
        else
            icon.addFile(QStringLiteral(":/pictures/") + QString::fromUtf16(name));
    }
    return icon;
}

namespace {

constexpr QSize kClientSize(810, 512);

// Colours the window takes from the classic desktop scheme.
using art::kPanelGrey;
using art::kRulesYellow;
constexpr QColor kTextBoxWhite = art::kWhite;
// The texts on those fixed grounds keep the classic scheme's black, whatever
// the desktop's theme: a dark theme's light text would not read on them.
constexpr QColor kInk = art::kBlack;

// The texts are set in one face and size everywhere, so the rules fit their
// box whatever the desktop's own font is; the two big labels are 32 px.
constexpr int kTextPixels = 12;
constexpr int kBigTextPixels = 32;

QFont bigFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(kBigTextPixels);
    return f;
}

void fillWith(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void inkWith(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

TImage* picture(QWidget* parent, const char* resource, QRect geometry)
{
    auto* img = new TImage(parent);
    img->setGeometry(geometry);
    const QString path = QString::fromLatin1(resource);
    img->setPictureFile(path, readyPicture(QStringView(path).mid(path.lastIndexOf(u'/') + 1)));
    return img;
}

QPushButton* button(QWidget* parent, const QString& caption, QRect geometry)
{
    auto* btn = new QPushButton(caption, parent);
    btn->setGeometry(geometry);
    btn->setAutoDefault(false);
    return btn;
}

} // namespace

TFormAppli::TFormAppli(Platform& platform, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint)
    , platform_(platform)
{
    // Before any label exists: a screen reader may ask for one at once.
    a11y::installLabelText();
    setObjectName(QStringLiteral("FormAppli"));
    setWindowTitle(QStringLiteral("Kolbrix"));
    setWindowIcon(KolbrixIcon());
    QFont uiFont(QStringLiteral("DejaVu Sans"));
    uiFont.setPixelSize(kTextPixels);
    setFont(uiFont);
    resize(kClientSize);
    CreateControls();
    CreateMute();
    CreateTimers();
    FormCreate();
}

void TFormAppli::CreateControls()
{
    // Creation order is stacking order among pictures and labels, and among
    // buttons and the panel; the surface goes between the two groups.
    ImgLev1 = picture(this, ":/pictures/lever-down.jpg", {720, 0, 90, 539});
    ImgFond = picture(this, ":/pictures/table.jpg", {0, -3, 720, 515});
    BtnRejouer = button(this, QStringLiteral("REJOUER"), {271, 344, 192, 50});
    BtnRejouer->hide();
    BtnQuit = button(this, QStringLiteral("QUITTER"), {268, 416, 195, 50});
    BtnQuit->setEnabled(false);

    LbCredit = new QLabel(QStringLiteral("CREDIT"), this);
    LbCredit->setFont(bigFont(font()));
    LbCredit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LbCredit->move(496, 38);
    LbCredit->adjustSize();
    inkWith(LbCredit, kInk);

    ImgLev0 = picture(this, ":/pictures/lever-up.jpg", {720, 0, 90, 512});
    ImgLev0->setEnabled(false);
    Img1 = picture(this, ":/pictures/clubs.png", {120, 104, 42, 72});
    Img2 = picture(this, ":/pictures/diamonds.png", {264, 104, 42, 72});
    Img3 = picture(this, ":/pictures/hearts.png", {416, 104, 42, 72});
    Img4 = picture(this, ":/pictures/spades.png", {568, 104, 42, 72});

    LblCred = new QLabel(this);
    LblCred->setGeometry(616, 32, 80, 53);
    LblCred->setFont(bigFont(font()));
    LblCred->setAlignment(Qt::AlignCenter);
    fillWith(LblCred, kTextBoxWhite);
    inkWith(LblCred, kInk);

    Pan1 = new QFrame(this);
    Pan1->setGeometry(208, 38, 320, 402);
    Pan1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Pan1->setLineWidth(1);
    fillWith(Pan1, kPanelGrey);
    BtnOk = button(Pan1, QStringLiteral("Ok"), {120, 368, 75, 25});
    LbInfo = new QLabel(Pan1);
    LbInfo->setGeometry(8, 8, 304, 352);
    LbInfo->setTextFormat(Qt::PlainText);
    LbInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LbInfo->setWordWrap(true);
    LbInfo->setText(RulesText());
    fillWith(LbInfo, kRulesYellow);
    inkWith(LbInfo, kInk);

    surface_ = new Surface(this, kClientSize);
    surface_->move(0, 0);
    BtnRejouer->raise();
    BtnQuit->raise();
    Pan1->raise();

    // The keyboard goes lever, « REJOUER » (when shown), « QUITTER », and
    // round again; the lever takes the focus once it is enabled, and the
    // mouse gives it the focus as it does to a button.
    ImgLev0->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(BtnRejouer, BtnQuit);
    setTabOrder(BtnQuit, BtnOk);
    setTabOrder(BtnOk, ImgLev0);

    // Short names for screen readers; the credit label speaks its value.
    ImgLev0->setAccessibleName(QStringLiteral("Levier"));
    ImgLev1->setAccessibleName(QStringLiteral("Levier abaissé"));
    ImgFond->setAccessibleName(QStringLiteral("Table de jeu"));
    Img1->setAccessibleName(QStringLiteral("Trèfle"));
    Img2->setAccessibleName(QStringLiteral("Carreau"));
    Img3->setAccessibleName(QStringLiteral("Cœur"));
    Img4->setAccessibleName(QStringLiteral("Pique"));
    LblCred->setAccessibleDescription(QStringLiteral("Crédit"));
    LbInfo->setAccessibleName(QStringLiteral("Règles du jeu"));
    Pan1->setAccessibleName(QStringLiteral("Information"));
    surface_->setAccessibleName(QStringLiteral("Rouleaux"));

    ImgLev0->onMouseDown = [this](QMouseEvent* e) { LeverPressed(e); };
    ImgLev0->onMouseUp = [this](QMouseEvent* e) { mouseReleaseEvent(e); };
    ImgLev0->onPress = [this] { LeverAction(); };
    BtnOk->installEventFilter(this);
    BtnQuit->installEventFilter(this);

    connect(BtnOk, &QPushButton::clicked, this, &TFormAppli::BtnOkClick);
    connect(BtnQuit, &QPushButton::clicked, this, &TFormAppli::BtnQuitClick);
    connect(BtnRejouer, &QPushButton::clicked, this, &TFormAppli::BtnRejouerClick);
    BtnOk->setFocus();
}

void TFormAppli::CreateTimers()
{
    // In their creation order, all at the default interval; only the idle
    // one runs from the start.
    auto& engine = platform_.timers();
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 10, 11, 12})
        tempos_[n] = new TTimer(this, engine);
    Tempo0 = tempos_[0];
    Tempo1 = tempos_[1];
    Tempo2 = tempos_[2];
    Tempo3 = tempos_[3];
    Tempo4 = tempos_[4];
    Tempo5 = tempos_[5];
    Tempo6 = tempos_[6];
    Tempo7 = tempos_[7];
    Tempo8 = tempos_[8];
    Tempo9 = tempos_[9];
    Tempo10 = tempos_[10];
    Tempo11 = tempos_[11];
    Tempo12 = tempos_[12];
    static constexpr void (TFormAppli::*handlers[13])() = {
        &TFormAppli::Tempo0Timer,  &TFormAppli::Tempo1Timer,  &TFormAppli::Tempo2Timer,
        &TFormAppli::Tempo3Timer,  &TFormAppli::Tempo4Timer,  &TFormAppli::Tempo5Timer,
        &TFormAppli::Tempo6Timer,  &TFormAppli::Tempo7Timer,  &TFormAppli::Tempo8Timer,
        &TFormAppli::Tempo9Timer,  &TFormAppli::Tempo10Timer, &TFormAppli::Tempo11Timer,
        &TFormAppli::Tempo12Timer,
    };
    for (int n = 0; n <= 12; ++n)
        tempos_[n]->onTimer = [this, handler = handlers[n]] { (this->*handler)(); };
    Tempo0->setEnabled(true);

    // Not one of the reels': lets go a lever that a key held (lever.cpp).
    leverKeyUp_ = new TTimer(this, engine);
    leverKeyUp_->setInterval(kKeyUpSettleMs);
    leverKeyUp_->onTimer = [this] { LeverKeyUp(); };
}

Surface& TFormAppli::Canvas()
{
    return *surface_;
}
