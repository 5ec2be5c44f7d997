// The window as it first shows: its controls, texts, timers and stacking.
#include "windowfixture.h"

#include "main/paytable.h"
#include "main/rules.h"
#include "platform/surface.h"
#include "resources/art/palette.h"

#include <QFrame>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>

namespace {

using Layout = WindowTest;

TEST_F(Layout, WindowIsFixedSizeWithoutMaximize)
{
    EXPECT_EQ(form->windowTitle(), "Kolbrix");
    // The size is the whole window's, though ImgLev1 below is 539 tall and so reaches past its
    // bottom edge.
    EXPECT_EQ(form->size(), QSize(810, 512));
    const Qt::WindowFlags f = form->windowFlags();
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(f & Qt::WindowSystemMenuHint);
}

TEST_F(Layout, ControlsStartWhereAndHowTheyShould)
{
    // One expected start state per control: its geometry, whether it would show once the form
    // shows, and whether it takes input.
    struct Row {
        const char* name;
        QWidget* w;
        QRect geometry; // in the parent's client area
        bool visible;
        bool enabled;
    };
    // BtnOk and LbInfo are children of Pan1, so their rectangles are in Pan1's coordinates.
    // REJOUER starts hidden but enabled, QUITTER shown but disabled, and both lever pictures start
    // disabled.
    const Row rows[] = {
        {"ImgLev1", form->ImgLev1, {720, 0, 90, 539}, true, false},
        {"ImgFond", form->ImgFond, {0, -3, 720, 515}, true, true},
        {"BtnRejouer", form->BtnRejouer, {271, 344, 192, 50}, false, true},
        {"BtnQuit", form->BtnQuit, {268, 416, 195, 50}, true, false},
        {"ImgLev0", form->ImgLev0, {720, 0, 90, 512}, true, false},
        {"Img1", form->Img1, {120, 104, 42, 72}, true, true},
        {"Img2", form->Img2, {264, 104, 42, 72}, true, true},
        {"Img3", form->Img3, {416, 104, 42, 72}, true, true},
        {"Img4", form->Img4, {568, 104, 42, 72}, true, true},
        {"LblCred", form->LblCred, {616, 32, 80, 53}, true, true},
        {"Pan1", form->Pan1, {208, 38, 320, 402}, true, true},
        {"BtnOk", form->BtnOk, {120, 368, 75, 25}, true, true},
        {"LbInfo", form->LbInfo, {8, 8, 304, 352}, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.w->geometry(), r.geometry);
        // isVisibleTo(form) is used because the form is never shown here, and isVisible would be
        // false for every control.
        EXPECT_EQ(r.w->isVisibleTo(form.get()), r.visible);
        EXPECT_EQ(r.w->isEnabled(), r.enabled);
    }
    // Only LbCredit's position is fixed, not its size.
    EXPECT_EQ(form->LbCredit->pos(), QPoint(496, 38));
    EXPECT_EQ(form->BtnOk->parentWidget(), form->Pan1);
    EXPECT_EQ(form->LbInfo->parentWidget(), form->Pan1);
}

TEST_F(Layout, TextsAndColours)
{
    EXPECT_EQ(form->BtnRejouer->text(), "REJOUER");
    EXPECT_EQ(form->BtnQuit->text(), "QUITTER");
    EXPECT_EQ(form->BtnOk->text(), "Ok");
    EXPECT_EQ(form->LbCredit->text(), "CREDIT");
    // The credit box starts empty; no count shows before Ok.
    EXPECT_EQ(form->LblCred->text(), "");
    EXPECT_EQ(form->LbCredit->font().pixelSize(), 32);
    EXPECT_EQ(form->LblCred->font().pixelSize(), 32);
    EXPECT_EQ(form->LbInfo->text(), rulesText());

    // grab renders the form off screen, so the colours can be read without showing it.
    const QImage shot = form->grab().toImage();
    EXPECT_EQ(shot.pixelColor(620, 36), art::kWhite) << "credit box is white";
    // This is form point (212, 408): inside Pan1 (y 38..440) but below LbInfo, which ends at
    // 38+8+352 = 398, and left of Ok, so only the panel's own fill shows.
    EXPECT_EQ(shot.pixelColor(210 + 2, 38 + 300 + 70), art::kPanelGrey) << "panel is dark grey";
    // This is form point (508, 378), inside LbInfo's span of 216..520 by 46..398.
    EXPECT_EQ(shot.pixelColor(208 + 300, 38 + 340), art::kRulesYellow) << "rules box is pale yellow";
}

TEST_F(Layout, RulesTextIsExactAndFitsItsBox)
{
    const QStringList expected = {
        "",
        QString(37, ' ') + "INFORMATION",
        "",
        "Au démarrage, vous bénéficiez d'un crédit de 10 essais.",
        "Vous lancez un tirage en cliquant sur le levier à droite de l'application.",
        "C'est gagné quand vous obtenez un carré. Celui qui rapporte le plus est le carré d'As.",
        "Vous pouvez aussi avoir un gain si vous tirez une des paires de couleur majeures.",
        "",
        "Les gains :",
        "- Carré As => 50",
        "- Carré Rois => 45",
        "- Carré Dames => 40",
        "- Carré Valets => 35",
        "- Carré Dix => 30",
        "- Carré Autres => 25",
        "- Paire de couleur As => 15",
        "- Paire de couleur Rois => 10",
        "- Paire de couleur Dames => 10",
        "- Paire de couleur Valets => 10",
        "- Paire de couleur Dix => 5",
    };
    const QString text = rulesText();
    const QStringList lines = text.split("\r\n");
    // Lines are compared over the shorter list so a wrong line is reported by number; a wrong
    // count is caught just after.
    for (qsizetype i = 0; i < std::min(lines.size(), expected.size()); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(lines.size(), expected.size());
    // CR LF between lines, none after the last.
    EXPECT_EQ(text, expected.join("\r\n"));
    // QString::size counts UTF-16 units, so each accented letter counts once.
    EXPECT_EQ(text.size(), 647);

    // Wrapped at the box width, every line can be read inside the box.
    const QFontMetrics fm(form->LbInfo->font());
    // The tall 10000 bound lets the wrapped text grow freely, so the height returned is what it
    // truly needs.
    const QRect needed = fm.boundingRect(QRect(0, 0, 304, 10000), Qt::TextWordWrap, text);
    EXPECT_LE(needed.width(), 304);
    EXPECT_LE(needed.height(), 352);
}

// Each gain the rules text names, by the ranks it names, is what the pay
// table pays for them; and the text names every paying line of the table.
TEST_F(Layout, RulesTextTellsThePayTable)
{
    using enum card::Rank;
    // Maps the rank words used in the text to ranks. "Autres" stands for every rank from Two to
    // Nine.
    const std::map<QString, std::vector<card::Rank>> named = {
        {"As", {Ace}},     {"Rois", {King}}, {"Dames", {Queen}},
        {"Valets", {Jack}}, {"Dix", {Ten}},  {"Autres", {Two, Three, Four, Five, Six, Seven, Eight, Nine}},
    };
    // "Carré <rank>" for four of a kind, "Paire <rank>" for a colour pair
    // (the same on either colour), with the gain: "Carré 0 => 50".
    std::set<QString> told;
    // Captures the kind, the rank word and the gain. Any line that does not fit this form fails
    // the test.
    static const QRegularExpression line(QStringLiteral("^- (Carré|Paire de couleur) (\\S+) => (\\d+)$"));
    const QStringList lines = rulesText().split("\r\n");
    const qsizetype table = lines.indexOf("Les gains :");
    ASSERT_GE(table, 0);
    ASSERT_GT(lines.size(), table + 1) << "no gain is named";
    // Every line after the "Les gains :" header must be a gain line.
    for (const QString& l : lines.mid(table + 1)) {
        SCOPED_TRACE(l.toStdString());
        const QRegularExpressionMatch m = line.match(l);
        ASSERT_TRUE(m.hasMatch());
        ASSERT_TRUE(named.count(m.captured(2))) << "unknown rank name";
        // "Paire de couleur" is shortened to "Paire" so the keys match the ones built from the
        // table below.
        const QString kind = m.captured(1) == "Carré" ? "Carré" : "Paire";
        // One key per rank, so "- Carré Autres => 25" adds eight keys, one for each rank from Two
        // to Nine. A rank named twice for the same kind and gain fails the insert.
        for (card::Rank r : named.at(m.captured(2)))
            EXPECT_TRUE(told.insert(kind + " " + QString::number(card::index(r)) + " => " + m.captured(3)).second)
                << "named twice";
    }
    std::set<QString> paid;
    // Builds the same keys from the pay table. Every line that is not FourReels becomes "Paire",
    // so pairs paid alike on either colour fold into one key.
    for (const payout::Line& l : payout::kPaytable)
        for (card::Rank r : card::kAllRanks)
            if (l.ranks.contains(r))
                paid.insert((l.where == payout::Where::FourReels ? "Carré " : "Paire ")
                            + QString::number(card::index(r)) + " => " + QString::number(l.gain));
    // Set equality checks both ways: nothing told that isn't paid, and nothing paid that isn't
    // told.
    EXPECT_EQ(told, paid);
}

TEST_F(Layout, OnlyTheIdleTimerRunsAtCreation)
{
    // All thirteen timers tick at 1000; only timer 0 runs.
    for (int n = 0; n <= 12; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(form->tempo(n)->enabled(), n == 0);
        EXPECT_EQ(form->tempo(n)->interval(), 1000);
    }
    // The fake clock's first due time comes from that one running timer.
    EXPECT_EQ(platform.clock.nextDue(), 1000);
}

TEST_F(Layout, OnlyOkCanTakeTheFocusAtStart)
{
    QStringList focusable;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisibleTo(form.get()))
            focusable << w->metaObject()->className() + QString(":") + w->property("text").toString();
    EXPECT_EQ(focusable, QStringList {"QPushButton:Ok"});
}

TEST_F(Layout, CardsLieAbovePicturesAndLabelsButBelowButtonsAndPanel)
{
    // REJOUER is shown so its stacking can be checked as well.
    setCredit("0");
    form->BtnRejouer->show();
    // The layer stretched over the whole window and painted, as if cards
    // covered everything.
    form->canvas().setGeometry(form->rect());
    // Painting the whole canvas magenta makes any spot it is not hidden under read magenta in the
    // grab.
    QPainter(&form->canvas().image()).fillRect(QRect(0, 0, 810, 512), Qt::magenta);
    const QImage shot = form->grab().toImage();
    const QColor magenta(Qt::magenta);
    EXPECT_EQ(shot.pixelColor(40, 40), magenta) << "table";
    EXPECT_EQ(shot.pixelColor(650, 60), magenta) << "credit box";
    EXPECT_EQ(shot.pixelColor(130, 120), magenta) << "suit picture";
    EXPECT_EQ(shot.pixelColor(760, 300), magenta) << "lever";
    EXPECT_NE(shot.pixelColor(300, 200), magenta) << "panel";
    // (300, 455) lies on QUITTER (y 416..466), below Pan1's bottom at 440.
    EXPECT_NE(shot.pixelColor(300, 455), magenta) << "QUITTER below the panel";
    // Form point (358, 418) lies on Ok, which is at 328..403 by 406..431.
    EXPECT_NE(shot.pixelColor(208 + 150, 38 + 380), magenta) << "Ok";
    // REJOUER lies under Pan1, so the panel is hidden before REJOUER's pixel is read.
    form->Pan1->hide();
    const QImage after = form->grab().toImage();
    EXPECT_NE(after.pixelColor(280, 370), magenta) << "REJOUER";
}

TEST_F(Layout, DisabledPicturesLookTheSameAsEnabledOnes)
{
    const QImage disabled = form->ImgLev0->grab().toImage();
    form->ImgLev0->setEnabled(true);
    const QImage enabled = form->ImgLev0->grab().toImage();
    // The two grabs must match pixel for pixel, so the disabled state must not grey the picture.
    EXPECT_EQ(disabled, enabled);
    EXPECT_EQ(disabled.pixelColor(43, 51), art::kKnobRed) << "the knob";
}

TEST_F(Layout, LeverIsInertBeforeOk)
{
    // The form is shown so that childAt and isVisible below see a displayed window.
    form->show();
    // ImgLev1 and ImgLev0 both cover this point; the widget found there must be ImgLev0.
    QWidget* under = form->childAt(760, 300);
    ASSERT_EQ(under, form->ImgLev0);
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        // Local point (40, 300) is the same spot as form point (760, 300).
        QTest::mousePress(under, b, {}, QPoint(40, 300));
        QTest::mouseRelease(under, b, {}, QPoint(40, 300));
    }
    // Nothing must come of either click: the lever picture stays, no credit appears, no sound
    // plays and no draw timer starts.
    EXPECT_TRUE(form->ImgLev0->isVisible());
    EXPECT_EQ(credit(), "");
    EXPECT_TRUE(platform.sounds().isEmpty());
    EXPECT_FALSE(form->Tempo1->enabled());
}

} // namespace
