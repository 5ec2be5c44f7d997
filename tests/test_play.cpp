// Game start, the lever, the pull, replay and closing.
#include "windowfixture.h"

#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QTest>

namespace {

using Play = WindowTest;

TEST_F(Play, OkStartsAGameWithTenCredits)
{
    start();
    EXPECT_EQ(credit(), "10");
    EXPECT_TRUE(form->BtnQuit->isEnabled());
    EXPECT_TRUE(form->ImgLev0->isEnabled());
    EXPECT_FALSE(form->Pan1->isVisibleTo(form.get()));
    EXPECT_FALSE(form->BtnRejouer->isVisibleTo(form.get()));
    EXPECT_FALSE(form->ImgLev1->isEnabled());
    EXPECT_EQ(form->Vitesse, "1");
    EXPECT_EQ(platform.cardLib.calls, QStringList {"init"});
}

TEST_F(Play, APullTakesOneCreditAndStartsASpin)
{
    struct Row {
        const char* before;
        const char* after;
        bool rejouer;  // shown after the pull
        bool spins;    // sound, first step armed, idle stopped
    };
    const Row rows[] = {
        {"10", "9", false, true},
        {"2", "1", false, true},
        {"1", "0", true, true},
        {"0", "0", false, false},
        {"123", "122", false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before);
        form = std::make_unique<TFormAppli>(platform);
        platform.events.clear();
        start();
        setCredit(r.before);
        pull();
        EXPECT_EQ(credit(), r.after);
        EXPECT_EQ(form->BtnRejouer->isVisibleTo(form.get()), r.rejouer);
        EXPECT_EQ(platform.sounds(), r.spins ? QStringList {sounds::kSpin} : QStringList {});
        EXPECT_EQ(form->Tempo1->enabled(), r.spins);
        EXPECT_EQ(form->Tempo0->enabled(), !r.spins);
        if (r.spins) {
            EXPECT_EQ(form->Tempo1->interval(), 150);
        }
        // The lever is back up either way.
        EXPECT_TRUE(form->ImgLev0->isVisibleTo(form.get()));
        EXPECT_FALSE(form->ImgLev1->isVisibleTo(form.get()));
    }
}

TEST_F(Play, PullAtZeroOnlyMovesTheLever)
{
    start();
    setCredit("0");
    form->ImgLev0MouseDown();
    EXPECT_FALSE(form->ImgLev0->isVisibleTo(form.get()));
    EXPECT_TRUE(form->ImgLev1->isVisibleTo(form.get()));
    form->ImgLev0MouseUp();
    EXPECT_EQ(credit(), "0");
    EXPECT_TRUE(platform.sounds().isEmpty());
    EXPECT_FALSE(form->Tempo1->enabled());
}

TEST_F(Play, TheLeverHoldsUntilTheReleaseWhereverThePointerIs)
{
    form->show();
    start();
    QTest::mousePress(form->ImgLev0, Qt::LeftButton, {}, QPoint(45, 300));
    EXPECT_FALSE(form->ImgLev0->isVisible());
    EXPECT_TRUE(form->ImgLev1->isVisible());
    EXPECT_EQ(credit(), "10") << "a press alone takes nothing";
    // Another button meanwhile neither lets go nor pulls twice.
    QTest::mouseRelease(form->windowHandle(), Qt::RightButton, {}, QPoint(-50, 900));
    EXPECT_EQ(credit(), "10");
    // The release far away from the lever, delivered to the window.
    QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, QPoint(-50, 900));
    EXPECT_TRUE(form->ImgLev0->isVisible());
    EXPECT_FALSE(form->ImgLev1->isVisible());
    EXPECT_EQ(credit(), "9");

    // The ordinary path: released on the lever itself, any button but the
    // right one, which opens the menu.
    platform.clock.advance(2000);
    QTest::mousePress(form->ImgLev0, Qt::MiddleButton, {}, QPoint(45, 300));
    QTest::mouseRelease(form->windowHandle(), Qt::MiddleButton, {}, QPoint(765, 300));
    EXPECT_EQ(credit(), "8");
}

// The spin is timed from the release as the window system stamped it, not
// from the moment the window came to it on a busy machine.
TEST(PlayOnTheRunningEngine, TheSpinCountsFromTheStampedRelease)
{
    using Clock = QtTimerEngine::Clock;
    using std::chrono::milliseconds;
    Clock::time_point now = Clock::time_point {} + std::chrono::hours(2);
    // Input stamped with the clock's own milliseconds, as X servers do (a
    // window system stamping from elsewhere is read once that is learnt).
    InputStamps stamps;
    stamps.note(0, Clock::time_point {});
    QtTimerEngine engine {[&now] { return now; }, stamps};
    FakePlatform::Options options;
    options.timers = &engine;
    FakePlatform platform(options);
    TFormAppli form(platform);
    form.show();
    form.BtnOk->click();
    QTest::mousePress(form.ImgLev0, Qt::LeftButton, {}, QPoint(45, 300));
    const Clock::time_point made = now;
    now += milliseconds(6);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(765, 300), QPointF(765, 300),
                        Qt::LeftButton, Qt::NoButton, {});
    release.setTimestamp(quint64(std::chrono::duration_cast<milliseconds>(made.time_since_epoch()).count()));
    QApplication::sendEvent(form.windowHandle(), &release);
    EXPECT_EQ(form.LblCred->text(), "9");
    const std::optional<Clock::time_point> due = engine.dueTime(*form.Tempo1);
    ASSERT_TRUE(due);
    // In microseconds after the release: the middle of its millisecond, and 150 ms.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(*due - made).count(), 150'500);
}

TEST_F(Play, ALeverHeldWhenAWinMessageOpensPullsOnceItCloses)
{
    // The message takes the mouse, so the lever's release never reaches the
    // window; the press still ends in its pull, after the message.
    form->show();
    start();
    QTest::mousePress(form->ImgLev0, Qt::LeftButton, {}, QPoint(45, 300));
    ASSERT_TRUE(form->ImgLev1->isVisible());
    QEvent blocked(QEvent::WindowBlocked);
    QCoreApplication::sendEvent(form.get(), &blocked);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the message can be clicked";
    EXPECT_EQ(credit(), "10");
    QEvent unblocked(QEvent::WindowUnblocked);
    QCoreApplication::sendEvent(form.get(), &unblocked);
    QCoreApplication::processEvents();
    EXPECT_EQ(credit(), "9");
    EXPECT_TRUE(form->ImgLev0->isVisible());
    EXPECT_FALSE(form->ImgLev1->isVisible());
    // The release, had it come after all, does not pull a second time.
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(credit(), "9");
}

TEST_F(Play, ReplayRefillsOnlyAnEmptyCredit)
{
    const std::pair<const char*, const char*> rows[] = {{"0", "10"}, {"5", "5"}, {"10", "10"}};
    for (auto [before, after] : rows) {
        SCOPED_TRACE(before);
        setCredit(before);
        form->BtnRejouer->show();
        form->BtnRejouerClick();
        EXPECT_EQ(credit(), after);
        EXPECT_FALSE(form->BtnRejouer->isVisibleTo(form.get()));
    }
    start();
    setCredit("1");
    pull();
    EXPECT_TRUE(form->BtnRejouer->isVisibleTo(form.get()));
    form->BtnRejouer->click();
    EXPECT_EQ(credit(), "10");
    platform.clock.advance(2000);
    pull();
    EXPECT_EQ(credit(), "9");
}

TEST_F(Play, ASecondPullDuringASpinTakesItsOwnCredit)
{
    start();
    seedDraws(seedPaying(""));
    pull();
    platform.clock.advance(700);
    pull();
    EXPECT_EQ(credit(), "8");
    EXPECT_EQ(platform.sounds(), (QStringList {sounds::kSpin, sounds::kSpin}));
}

TEST_F(Play, APullWhileTheFirstStepWaitsTakesNothing)
{
    // Such a pull would join the spin under way and never get a draw of its
    // own: the credit it took would be lost.
    start();
    seedDraws(seedPaying(""));
    pull();
    platform.clock.advance(149);
    pull();
    EXPECT_EQ(credit(), "9");
    EXPECT_EQ(platform.sounds().size(), 1);
    platform.clock.advance(1);  // frame 1: the first step is over
    pull();
    EXPECT_EQ(credit(), "8");
}

TEST_F(Play, TwoPullsAtTwoThenAThirdFindsNothing)
{
    start();
    seedDraws(seedPaying(""));
    setCredit("2");
    pull();
    platform.clock.advance(300);
    pull();
    EXPECT_EQ(credit(), "0");
    EXPECT_TRUE(form->BtnRejouer->isVisibleTo(form.get()));
    platform.clock.advance(300);
    pull();
    EXPECT_EQ(credit(), "0");
    EXPECT_EQ(platform.sounds().size(), 2);
}

TEST_F(Play, QuitterIsDeadBeforeOkAndClosesAfter)
{
    form->show();
    QTest::mouseClick(form->BtnQuit, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_TRUE(form->isVisible());
    start();
    QTest::mouseClick(form->BtnQuit, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Play, ClosingBeforeOkReleasesTheCardsOnceWithoutInit)
{
    form->show();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(platform.cardLib.calls.isEmpty()) << "nothing is released at the close itself";
    form.reset();
    EXPECT_EQ(platform.cardLib.calls, QStringList {"term"});
}

TEST_F(Play, ClosingMidSpinEndsAtOnce)
{
    form->show();
    start();
    pull();
    platform.clock.advance(700);
    form->close();
    form.reset();
    EXPECT_EQ(platform.clock.nextDue(), -1) << "no timer outlives the window";
    EXPECT_EQ(platform.cardLib.calls, (QStringList {"init", "term"}));
}

} // namespace
