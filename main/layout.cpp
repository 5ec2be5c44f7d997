// The window and its fixed layout: every control's place, look and binding.
#include "main/formappli.h"

#include "main/lever.h"
#include "main/places.h"
#include "main/readypictures.h"
#include "main/rules.h"
#include "main/statistics.h"
#include "platform/accessible.h"
#include "platform/keyrepeat.h"
#include "platform/platform.h"
#include "platform/surface.h"
#include "resources/art/palette.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

QIcon kolbrixIcon()
{
    // Both sizes whatever the screens' density, for a desktop that shows
    // the window icon large (a task switcher), each as many pixels as it
    // has: the "@2x" name alone would make the larger one count as 64 px.
    QIcon icon;
    for (const char16_t* name : {u"kolbrix.png", u"kolbrix@2x.png"}) {
        QPixmap pixels = readyPicture(name);
        if (pixels.isNull()) {
            pixels = QPixmap(QStringLiteral(":/pictures/") + QString::fromUtf16(name));
            pixels.setDevicePixelRatio(1);
        }
        icon.addPixmap(pixels);
    }
    return icon;
}

namespace {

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

QFont sizedFont(const QFont& base, int pixels, qreal scale)
{
    QFont f = base;
    f.setPixelSize(qMax(1, place::scaled(pixels, scale)));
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

TImage* picture(QWidget* parent, const char* resource)
{
    auto* img = new TImage(parent);
    const QString path = QString::fromLatin1(resource);
    img->setPictureFile(path, readyPicture(QStringView(path).mid(path.lastIndexOf(u'/') + 1)));
    return img;
}

QPushButton* button(QWidget* parent, const QString& caption)
{
    auto* btn = new QPushButton(caption, parent);
    btn->setAutoDefault(false);
    return btn;
}

QLabel* label(QWidget* parent, Qt::Alignment alignment)
{
    auto* l = new QLabel(parent);
    l->setAlignment(alignment);
    inkWith(l, kInk);
    return l;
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
    // Held keys are told from fresh presses by the timers' clock.
    KeyReleases::instance().setClock(platform_.timers(), *this);
    setObjectName(QStringLiteral("FormAppli"));
    setWindowTitle(QStringLiteral("Kolbrix"));
    setWindowIcon(kolbrixIcon());
    setFont(QFont(QStringLiteral("DejaVu Sans")));
    createControls();
    arrangeFocus();
    nameForScreenReaders();
    bindControls();
    createMute();
    readSizeChoice();
    applySize();
    createTimers();
    FormCreate();
}

void TFormAppli::createControls()
{
    // Creation order is stacking order among pictures and labels, and among
    // buttons and the panel; the surface goes between the two groups. Each
    // control's place and size come with the window's size, in layOut().
    ImgLev1 = picture(this, ":/pictures/lever-down.png");
    ImgFond = picture(this, ":/pictures/table.png");
    BtnRejouer = button(this, QStringLiteral("REJOUER"));
    BtnRejouer->hide();
    BtnQuit = button(this, QStringLiteral("QUITTER"));
    BtnQuit->setEnabled(false);
    LbCredit = label(this, Qt::AlignLeft | Qt::AlignTop);
    LbCredit->setText(QStringLiteral("CREDIT"));
    ImgLev0 = picture(this, ":/pictures/lever-up.png");
    ImgLev0->setEnabled(false);
    Img1 = picture(this, ":/pictures/clubs.png");
    Img2 = picture(this, ":/pictures/diamonds.png");
    Img3 = picture(this, ":/pictures/hearts.png");
    Img4 = picture(this, ":/pictures/spades.png");
    LblCred = label(this, Qt::AlignCenter);
    fillWith(LblCred, kTextBoxWhite);

    Pan1 = new QFrame(this);
    Pan1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    fillWith(Pan1, kPanelGrey);
    BtnOk = button(Pan1, QStringLiteral("Ok"));
    LbInfo = label(Pan1, Qt::AlignLeft | Qt::AlignTop);
    LbInfo->setTextFormat(Qt::PlainText);
    LbInfo->setWordWrap(true);
    LbInfo->setText(rulesText());
    fillWith(LbInfo, kRulesYellow);

    surface_ = new Surface(this, place::Reels.size());
    surface_->move(place::Reels.topLeft());
    // Each control by its name, for tools that look at the window.
    const std::pair<QObject*, const char*> named[] = {
        {ImgLev1, "ImgLev1"}, {ImgFond, "ImgFond"},     {BtnRejouer, "BtnRejouer"},
        {BtnQuit, "BtnQuit"}, {LbCredit, "LbCredit"},   {ImgLev0, "ImgLev0"},
        {Img1, "Img1"},       {Img2, "Img2"},           {Img3, "Img3"},
        {Img4, "Img4"},       {LblCred, "LblCred"},     {Pan1, "Pan1"},
        {BtnOk, "BtnOk"},     {LbInfo, "LbInfo"},       {surface_, "Rouleaux"},
    };
    for (const auto& [control, name] : named)
        control->setObjectName(QLatin1String(name));
    BtnRejouer->raise();
    BtnQuit->raise();
    Pan1->raise();
}

void TFormAppli::layOut()
{
    // The one place where the table of places meets the window's size:
    // everything is scaled together, so the game is the same at every size.
    const qreal s = scale_;
    const auto at = [s](const QRect& r) { return place::scaled(r, s); };
    setFont(sizedFont(font(), kTextPixels, s));
    const std::pair<TImage*, QRect> pictures[] = {
        {ImgLev1, place::ImgLev1}, {ImgFond, place::ImgFond}, {ImgLev0, place::ImgLev0},
        {Img1, place::Img1},       {Img2, place::Img2},       {Img3, place::Img3},
        {Img4, place::Img4},
    };
    for (const auto& [img, r] : pictures) {
        img->setGeometry(at(r));
        img->setScale(s);
    }
    BtnRejouer->setGeometry(at(place::BtnRejouer));
    BtnQuit->setGeometry(at(place::BtnQuit));
    LbCredit->setFont(sizedFont(font(), kBigTextPixels, s));
    LbCredit->move(place::scaled(place::LbCredit, s));
    LbCredit->adjustSize();
    LblCred->setFont(sizedFont(font(), kBigTextPixels, s));
    LblCred->setGeometry(at(place::LblCred));
    Pan1->setGeometry(at(place::Pan1));
    Pan1->setLineWidth(qMax(1, qRound(s)));
    BtnOk->setGeometry(at(place::BtnOk));
    LbInfo->setGeometry(at(place::LbInfo));
    ImgSonCoupe->setGeometry(at(place::ImgSonCoupe));
    surface_->setGeometry(at(place::Reels));
    // A maximized window keeps the size the desktop gave it.
    if (!maximized())
        resize(place::scaled(place::kClient, s));
}

void TFormAppli::arrangeFocus()
{
    // The keyboard goes lever, « REJOUER » (when shown), « QUITTER », and
    // round again; the lever takes the focus once it is enabled, and the
    // mouse gives it the focus as it does to a button.
    ImgLev0->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(BtnRejouer, BtnQuit);
    setTabOrder(BtnQuit, BtnOk);
    setTabOrder(BtnOk, ImgLev0);
    BtnOk->setFocus();
}

void TFormAppli::nameForScreenReaders()
{
    // Short names; the credit label speaks its value.
    const std::pair<QWidget*, const char*> names[] = {
        {ImgLev0, "Levier"},  {ImgLev1, "Levier abaissé"}, {ImgFond, "Table de jeu"},
        {Img1, "Trèfle"},     {Img2, "Carreau"},           {Img3, "Cœur"},
        {Img4, "Pique"},      {LbInfo, "Règles du jeu"},   {Pan1, "Information"},
        {surface_, "Rouleaux"},
    };
    for (const auto& [widget, name] : names)
        widget->setAccessibleName(QString::fromUtf8(name));
    LblCred->setAccessibleDescription(QStringLiteral("Crédit"));
    // A screen reader speaks the focused control as the window opens: « Ok »,
    // with the rules the player is to read before pressing it.
    BtnOk->setAccessibleDescription(LbInfo->text().simplified());
}

void TFormAppli::bindControls()
{
    lever_ = new Lever(*this, platform_.timers());
    ImgLev0->onMouseDown = [this](QMouseEvent* e) { lever_->mousePressed(*e); };
    ImgLev0->onPress = [this] { lever_->accessiblePress(); };
    guardClicks();

    connect(BtnOk, &QPushButton::clicked, this, &TFormAppli::BtnOkClick);
    connect(BtnQuit, &QPushButton::clicked, this, &TFormAppli::BtnQuitClick);
    connect(BtnRejouer, &QPushButton::clicked, this, &TFormAppli::BtnRejouerClick);

    // A disabled control would swallow the right button's menu.
    for (QWidget* w : {static_cast<QWidget*>(BtnQuit), static_cast<QWidget*>(ImgLev0),
                       static_cast<QWidget*>(ImgLev1)})
        w->installEventFilter(this);
    stats_ = new Statistics(this);
    createMenuKeys();
}

void TFormAppli::createTimers()
{
    // In their creation order, all at the default interval; only the idle
    // one runs from the start.
    auto& engine = platform_.timers();
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 10, 11, 12})
        tempos_[n] = new TTimer(this, engine);
    TTimer** const named[] = {&Tempo0, &Tempo1, &Tempo2,  &Tempo3,  &Tempo4,  &Tempo5, &Tempo6,
                              &Tempo7, &Tempo8, &Tempo9, &Tempo10, &Tempo11, &Tempo12};
    static constexpr void (TFormAppli::*handlers[13])() = {
        &TFormAppli::Tempo0Timer,  &TFormAppli::Tempo1Timer,  &TFormAppli::Tempo2Timer,
        &TFormAppli::Tempo3Timer,  &TFormAppli::Tempo4Timer,  &TFormAppli::Tempo5Timer,
        &TFormAppli::Tempo6Timer,  &TFormAppli::Tempo7Timer,  &TFormAppli::Tempo8Timer,
        &TFormAppli::Tempo9Timer,  &TFormAppli::Tempo10Timer, &TFormAppli::Tempo11Timer,
        &TFormAppli::Tempo12Timer,
    };
    for (int n = 0; n <= 12; ++n) {
        *named[n] = tempos_[n];
        tempos_[n]->onTimer = [this, handler = handlers[n]] { (this->*handler)(); };
    }
    Tempo0->setEnabled(true);

}

Surface& TFormAppli::canvas()
{
    return *surface_;
}
