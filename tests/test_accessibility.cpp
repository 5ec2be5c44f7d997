// The window as a screen reader sees it through Qt's accessibility layer:
// names and roles, the lever's press action, the rules, the credit and the
// reels as text. (Qt sends accessibility events only to a live screen
// reader bus, which the offscreen platform has not: the announcements are
// heard in the test on the real bus.)
#include "windowfixture.h"

#include "main/rules.h"
#include "platform/accessible.h"
#include "platform/messagebox.h"
#include "platform/surface.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

struct Accessibility : WindowTest {
    void SetUp() override { form->show(); }
    static QAccessibleInterface* of(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
    static QString textOf(QObject* o)
    {
        QAccessibleTextInterface* t = of(o)->textInterface();
        return t ? t->text(0, t->characterCount()) : QStringLiteral("<no text interface>");
    }
    QWidget* reels() { return &form->canvas(); }
};

TEST_F(Accessibility, ControlsHaveFrenchNamesAndTheirRoles)
{
    struct Row {
        QObject* control;
        const char* name;
        QAccessible::Role role;
    };
    const Row rows[] = {
        {form->BtnOk, "Ok", QAccessible::Button},
        {form->BtnQuit, "QUITTER", QAccessible::Button},
        {form->BtnRejouer, "REJOUER", QAccessible::Button},
        {form->ImgLev0, "Levier", QAccessible::Button},
        {form->LbInfo, "Règles du jeu", QAccessible::StaticText},
        {form->LbCredit, "CREDIT", QAccessible::StaticText},
        {form->Img1, "Trèfle", QAccessible::Graphic},
        {form->Img2, "Carreau", QAccessible::Graphic},
        {form->Img3, "Cœur", QAccessible::Graphic},
        {form->Img4, "Pique", QAccessible::Graphic},
        {form->ImgFond, "Table de jeu", QAccessible::Graphic},
        {&form->canvas(), "Rouleaux", QAccessible::StaticText},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QAccessibleInterface* iface = of(r.control);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(r.name));
        EXPECT_EQ(iface->role(), r.role);
    }
    EXPECT_EQ(of(form->LblCred)->text(QAccessible::Description), QString::fromUtf8("Crédit"));
    // « Ok » has the focus as the window opens: it carries the rules.
    EXPECT_EQ(of(form->BtnOk)->text(QAccessible::Description), rulesText().simplified());
}

TEST_F(Accessibility, TheRulesAndTheCreditReadAsText)
{
    EXPECT_EQ(textOf(form->LbInfo), rulesText());
    QAccessibleTextInterface* rules = of(form->LbInfo)->textInterface();
    EXPECT_EQ(rules->characterCount(), 647);
    const int at = int(rulesText().indexOf(QStringLiteral("Les gains")));
    int from = 0, to = 0;
    EXPECT_EQ(rules->textAtOffset(at, QAccessible::WordBoundary, &from, &to), "Les");
    EXPECT_EQ(from, at);
    start();
    EXPECT_EQ(textOf(form->LblCred), "10");
    EXPECT_EQ(of(form->LblCred)->text(QAccessible::Name), "10");
}

TEST_F(Accessibility, TheLeverIsAButtonWhosePressPulls)
{
    QAccessibleActionInterface* lever = of(form->ImgLev0)->actionInterface();
    ASSERT_NE(lever, nullptr);
    ASSERT_FALSE(lever->actionNames().isEmpty());
    EXPECT_EQ(lever->actionNames().first(), QAccessibleActionInterface::pressAction());
    // Before « Ok » the lever is inert, for a screen reader as for the mouse.
    lever->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(credit(), "");
    EXPECT_TRUE(of(form->ImgLev0)->state().disabled);

    start();
    ASSERT_EQ(credit(), "10");
    EXPECT_FALSE(of(form->ImgLev0)->state().disabled);
    EXPECT_TRUE(of(form->ImgLev0)->state().focusable);
    lever->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(credit(), "9");
    EXPECT_EQ(platform.sounds(), QStringList {sounds::kSpin});
    EXPECT_TRUE(form->ImgLev0->isVisible());
    EXPECT_FALSE(form->ImgLev1->isVisible());
}

TEST_F(Accessibility, TheCreditReadsAsItChanges)
{
    seedDraws(seedPaying("15"));
    start();
    setCredit("1");
    QStringList read;
    auto readCredit = [&] {
        EXPECT_EQ(of(form->LblCred)->text(QAccessible::Name), textOf(form->LblCred));
        read << textOf(form->LblCred);
    };
    pull();
    readCredit();
    platform.clock.advance(1800);
    readCredit();
    form->BtnRejouerClick();
    pull();
    readCredit();
    EXPECT_EQ(read, (QStringList {"0", "15", "14"}));
}

TEST_F(Accessibility, AfterEachDrawTheReelsNameTheFourCards)
{
    using R = payout::Ranks;
    struct Row {
        R ranks;
        const char* spoken;
    };
    const Row rows[] = {
        {R {card::Rank::Ace, card::Rank::Ten, card::Rank::Jack, card::Rank::King},
         "As de trèfle, Dix de carreau, Valet de cœur, Roi de pique"},
        {R {card::Rank::Two, card::Rank::Queen, card::Rank::Seven, card::Rank::Nine},
         "Deux de trèfle, Dame de carreau, Sept de cœur, Neuf de pique"},
    };
    start();
    EXPECT_EQ(textOf(reels()), "") << "nothing drawn yet";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.spoken);
        seedDraws(seedDrawing([&](const R& drawn) { return drawn == r.ranks; }));
        const QString before = textOf(reels());
        pull();
        platform.clock.advance(1799);
        EXPECT_EQ(textOf(reels()), before) << "the last draw's, while the reels turn";
        platform.clock.advance(1);
        const QString spoken = QString::fromUtf8(r.spoken);
        EXPECT_EQ(textOf(reels()), spoken);
        EXPECT_EQ(of(reels())->text(QAccessible::Description), spoken);
    }
}

TEST_F(Accessibility, TheWinMessageReadsAsTextAndClosesByItsButton)
{
    QString read;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        read = textOf(box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
        // Qt's buttons show the press for a moment before they act.
        of(box->button(QMessageBox::Ok))->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        if (!QTest::qWaitFor([box] { return !box->isVisible(); }, 2000)) {
            ADD_FAILURE() << "the box's button did not close it";
            box->close();
        }
    });
    ShowMessage(form.get(), payout::winMessage("45"));
    EXPECT_EQ(read, payout::winMessage("45"));
}

} // namespace

// Screen readers present a label's new text only while it has the focus, so
// what a blind player must hear after Ok, a refill and each draw also goes
// out as a notification, which they speak wherever the focus is (heard with
// a real screen reader in the display tests). A win's cards are said before
// its message opens, and the credit once it is closed; « REJOUER » is said
// when it shows.
TEST_F(Accessibility, TheCreditAfterOkARefillAndEachDrawGoOutWithTheCards)
{
    QStringList heard;
    start();
    auto* voice = form->findChild<a11y::Announcer*>();
    ASSERT_NE(voice, nullptr) << "nothing announced after « Ok »";
    EXPECT_EQ(of(voice)->role(), QAccessible::Notification);
    EXPECT_EQ(voice->said(), "Crédit : 10");
    QObject::connect(voice, &a11y::Announcer::announced, [&heard, voice](const QString& news) {
        EXPECT_EQ(of(voice)->text(QAccessible::Name), news);
        heard << news;
    });

    seedDraws(seedPaying("15"));
    platform.whileMessageOpen = [&](const QString&) { heard << "message"; };
    pull();
    platform.clock.advance(1800);
    EXPECT_EQ(heard, (QStringList {textOf(reels()) + ".", "message", "Crédit : 24"}))
        << "the cards, the message, then the credit after the gain";

    heard.clear();
    setCredit("1");
    seedDraws(seedPaying(""));
    pull();
    platform.clock.advance(1800);
    EXPECT_EQ(heard, QStringList {textOf(reels()) + ". Crédit : 0. REJOUER pour recommencer"});
    form->BtnRejouerClick();
    EXPECT_EQ(heard.last(), "Crédit : 10");
    EXPECT_EQ(heard.size(), 2) << "a pull itself, heard as its key, adds nothing";
}
