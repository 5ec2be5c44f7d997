// The game from the keyboard, where the focus goes, and a double-click on
// « Ok » that must not quit. Keys and clicks go in through the window, as
// the platform delivers them, with the real win message where one opens.
#include "windowfixture.h"

#include "platform/keyrepeat.h"
#include "platform/messagebox.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFrame>
#include <QMessageBox>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

namespace {

struct Keyboard : WindowTest {
    void SetUp() override { showActive(); }

    void showActive()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void fresh()
    {
        form = std::make_unique<TFormAppli>(platform);
        platform.events.clear();
        showActive();
    }

    static QString keyText(Qt::Key k)
    {
        return k == Qt::Key_Space ? QStringLiteral(" ")
               : (k == Qt::Key_Return || k == Qt::Key_Enter) ? QStringLiteral("\r")
                                                             : QString();
    }
    static void key(QWindow* w, QEvent::Type type, Qt::Key k, bool autoRepeat = false)
    {
        qt_handleKeyEvent(w, type, k, Qt::NoModifier, keyText(k), autoRepeat);
        QCoreApplication::processEvents();
    }
    void press(Qt::Key k, bool autoRepeat = false)
    {
        key(form->windowHandle(), QEvent::KeyPress, k, autoRepeat);
    }
    // A real release: the key then stays up long enough to let the lever go.
    void release(Qt::Key k, bool autoRepeat = false)
    {
        key(form->windowHandle(), QEvent::KeyRelease, k, autoRepeat);
        if (!autoRepeat)
            platform.clock.advance(kKeyRepeatGapMs);
    }
    void type(Qt::Key k)
    {
        press(k);
        release(k);
    }

    // The mouse, with the time stamps a real server would give.
    void mouse(QEvent::Type type, QPoint at, quint64 time, Qt::MouseButtons held)
    {
        QWindow* w = form->windowHandle();
        qt_handleMouseEvent(w, at, w->mapToGlobal(at), held, Qt::LeftButton, type, Qt::NoModifier,
                            int(time));
        QCoreApplication::processEvents();
    }
    void click(QPoint at, quint64 time)
    {
        mouse(QEvent::MouseButtonPress, at, time, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, time + 40, Qt::NoButton);
    }

    QWidget* focus() const { return form->focusWidget(); }

    // Runs the real win message, lets `play` act on it once it is open, and
    // returns whether that closed it (it is closed anyway after).
    bool answerWin(const QString& text, const std::function<void(QWidget* box)>& play)
    {
        bool closed = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            // The desktop gives the box the keyboard as it opens.
            QApplication::setActiveWindow(box);
            play(box);
            closed = !box->isVisible();
            if (!closed)
                box->close();
        });
        ShowMessage(form.get(), text);
        return closed;
    }
    // Answers the win message with `k` once the player could have read it;
    // returns whether that key closed it.
    bool answerWinWith(Qt::Key k, const QString& text)
    {
        return answerWin(text, [&](QWidget* box) {
            platform.clock.advance(kMessageKeyGraceMs);
            key(box->windowHandle(), QEvent::KeyPress, k);
            key(box->windowHandle(), QEvent::KeyRelease, k);
        });
    }
};

const Qt::Key kActivateKeys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};

TEST_F(Keyboard, OkHasTheFocusAndReturnOrSpaceStartsTheGame)
{
    for (Qt::Key k : kActivateKeys) {
        SCOPED_TRACE(k);
        fresh();
        EXPECT_EQ(focus(), form->BtnOk);
        type(k);
        EXPECT_EQ(credit(), "10");
        EXPECT_FALSE(form->Pan1->isVisibleTo(form.get()));
        EXPECT_EQ(focus(), form->ImgLev0) << "playing goes on at the lever";
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(Keyboard, AfterOkByMouseTheNextSpacePullsAndDoesNotQuit)
{
    click({365, 418}, 1000);
    ASSERT_EQ(credit(), "10");
    EXPECT_EQ(focus(), form->ImgLev0);
    type(Qt::Key_Space);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(credit(), "9");
}

TEST_F(Keyboard, SpaceOrReturnOnTheLeverWorksItLikeTheMouse)
{
    for (Qt::Key k : kActivateKeys) {
        SCOPED_TRACE(k);
        fresh();
        type(Qt::Key_Space);
        ASSERT_EQ(focus(), form->ImgLev0);
        press(k);
        EXPECT_FALSE(form->ImgLev0->isVisible());
        EXPECT_TRUE(form->ImgLev1->isVisible());
        EXPECT_TRUE(form->ImgLev1->focusMarked()) << "the lever down shows the focus";
        EXPECT_EQ(credit(), "10") << "a press alone takes nothing";
        // A held key repeats: one pull all the same, whether or not Qt saw
        // that the server's release and press came together as a repeat.
        for (int i = 0; i < 5; ++i) {
            release(k, true);
            press(k, true);
        }
        for (int i = 0; i < 3; ++i) {
            key(form->windowHandle(), QEvent::KeyRelease, k);
            press(k);
        }
        // The press that followed each release called its count off.
        platform.clock.advance(2 * kKeyRepeatGapMs);
        EXPECT_EQ(credit(), "10");
        EXPECT_TRUE(form->ImgLev1->isVisible());
        release(k);
        EXPECT_TRUE(form->ImgLev0->isVisible());
        EXPECT_FALSE(form->ImgLev1->isVisible());
        EXPECT_EQ(credit(), "9");
        EXPECT_EQ(platform.sounds(), QStringList {sounds::kSpin});
        EXPECT_EQ(focus(), form->ImgLev0);
        EXPECT_TRUE(form->ImgLev0->focusMarked());
        EXPECT_FALSE(form->ImgLev1->focusMarked());
    }
}

// A key held down repeats. Held after it started the game on « Ok », or
// after it closed a win message, its repeats reach the lever that now has
// the focus: they must not lower it, or the key's release would pull.
TEST_F(Keyboard, AKeyHeldFromOkOrFromAWinMessageNeverPullsTheLever)
{
    // The server repeats a held key as a release and a press together. Qt
    // marks them as a repeat only when it has read both at once; on a busy
    // machine it often has not.
    bool marked = true;
    const auto hold = [&](Qt::Key k) {
        // The keys go where the keyboard is: the message while it is open,
        // then the window.
        const auto to = [this] {
            QWidget* box = QApplication::activeModalWidget();
            return box ? box->windowHandle() : form->windowHandle();
        };
        key(to(), QEvent::KeyPress, k);
        for (int i = 0; i < 4; ++i) {
            platform.clock.advance(33);
            key(to(), QEvent::KeyRelease, k, marked);
            // A busy machine may read the repeat's press a while after its
            // release: 30 ms is still the key held.
            if (!marked && i == 2)
                platform.clock.advance(30);
            key(to(), QEvent::KeyPress, k, marked);
        }
        key(to(), QEvent::KeyRelease, k);
        platform.clock.advance(kKeyRepeatGapMs);
    };
    for (const auto& [k, repeatsMarked] :
         {std::pair {Qt::Key_Space, true}, {Qt::Key_Return, true}, {Qt::Key_Enter, true},
          {Qt::Key_Space, false}, {Qt::Key_Return, false}}) {
        SCOPED_TRACE(k);
        SCOPED_TRACE(repeatsMarked ? "repeats marked" : "repeats unmarked");
        marked = repeatsMarked;
        fresh();
        hold(k);
        EXPECT_EQ(credit(), "10") << "held from Ok";
        EXPECT_TRUE(form->ImgLev0->isVisible());

        platform.whileMessageOpen = [&](const QString& text) {
            answerWin(text, [&](QWidget*) {
                platform.clock.advance(kMessageKeyGraceMs);
                hold(k);
            });
        };
        seedDraws(seedPaying("25"));
        type(Qt::Key_Space);
        platform.clock.advance(1800);
        QCoreApplication::processEvents();
        platform.clock.advance(2000);
        EXPECT_EQ(credit(), "34") << "held from the win message";
        EXPECT_TRUE(form->ImgLev0->isVisible());
        EXPECT_EQ(platform.sounds(), (QStringList {sounds::kSpin, sounds::kWin}));
    }
}

// M held repeats too: the sound goes off once, not on and off.
TEST_F(Keyboard, MHeldDownMutesOnce)
{
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "repeats marked" : "repeats unmarked");
        const bool before = form->soundMuted();
        press(Qt::Key_M);
        for (int i = 0; i < 5; ++i) {
            platform.clock.advance(33);
            key(form->windowHandle(), QEvent::KeyRelease, Qt::Key_M, marked);
            key(form->windowHandle(), QEvent::KeyPress, Qt::Key_M, marked);
        }
        release(Qt::Key_M);
        EXPECT_EQ(form->soundMuted(), !before);
        form->toggleSound(); // leave the setting as it was
        // A player's next press is no repeat.
        platform.clock.advance(1000);
    }
}

TEST_F(Keyboard, TheFocusMarkIsAThinFrameThatLeavesTheLeverAsItIs)
{
    type(Qt::Key_Space);
    const QImage marked = form->ImgLev0->grab().toImage();
    form->BtnQuit->setFocus();
    const QImage plain = form->ImgLev0->grab().toImage();
    int changed = 0, inside = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (marked.pixel(x, y) != plain.pixel(x, y)) {
                ++changed;
                if (x > 2 && y > 2 && x < plain.width() - 3 && y < plain.height() - 3)
                    ++inside;
            }
    EXPECT_GT(changed, 200) << "the frame goes round the lever";
    EXPECT_EQ(inside, 0) << "nothing but the frame changes";
}

// The release of the button holding the lever can go astray (to another
// window, or nowhere): the next press of that button shows it was up in
// between, so the lever comes up and pulls, and that press is the next one.
TEST_F(Keyboard, AStrayReleaseIsMadeGoodByTheButtonsNextPress)
{
    const QPoint lever(763, 250);
    type(Qt::Key_Return);
    mouse(QEvent::MouseButtonPress, lever, 5000, Qt::LeftButton);
    ASSERT_TRUE(form->ImgLev1->isVisible());
    // No release; the same button pressed again on the lever.
    mouse(QEvent::MouseButtonPress, lever, 7000, Qt::LeftButton);
    EXPECT_EQ(credit(), "9") << "the lost release pulled";
    EXPECT_TRUE(form->ImgLev1->isVisible()) << "and the new press holds the lever";
    platform.clock.advance(500); // past the first spin's first step
    mouse(QEvent::MouseButtonRelease, lever, 7500, Qt::NoButton);
    EXPECT_EQ(credit(), "8");
    EXPECT_TRUE(form->ImgLev0->isVisible());
}

// A hand holds the lever down: a screen reader's press meanwhile neither
// raises it nor pulls; the hand's release makes the one pull.
TEST_F(Keyboard, AScreenReadersPressWhileAHandHoldsTheLeverDoesNothing)
{
    const QPoint lever(763, 250);
    type(Qt::Key_Return);
    mouse(QEvent::MouseButtonPress, lever, 5000, Qt::LeftButton);
    QAccessible::queryAccessibleInterface(form->ImgLev0)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(form->ImgLev1->isVisible());
    EXPECT_EQ(credit(), "10");
    mouse(QEvent::MouseButtonRelease, lever, 5100, Qt::NoButton);
    EXPECT_EQ(credit(), "9");
    EXPECT_EQ(platform.sounds().size(), 1);
}

// « QUITTER » held down by Space from the keyboard: a left release that
// reaches it only through another button's hold is no click of it.
TEST_F(Keyboard, AButtonHeldByAKeyIsNotClickedByAStrayLeftRelease)
{
    type(Qt::Key_Return);
    type(Qt::Key_Tab);
    ASSERT_EQ(focus(), form->BtnQuit);
    press(Qt::Key_Space);
    ASSERT_TRUE(form->BtnQuit->isDown());
    const QPoint quit(300, 455), reel(135, 250);
    QWindow* w = form->windowHandle();
    qt_handleMouseEvent(w, quit, w->mapToGlobal(quit), Qt::MiddleButton, Qt::MiddleButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, 6000);
    qt_handleMouseEvent(w, reel, w->mapToGlobal(reel), Qt::MiddleButton | Qt::LeftButton,
                        Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier, 6100);
    qt_handleMouseEvent(w, quit, w->mapToGlobal(quit), Qt::MiddleButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, 6200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible()) << "the stray release clicked « QUITTER »";
    qt_handleMouseEvent(w, quit, w->mapToGlobal(quit), Qt::NoButton, Qt::MiddleButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, 6300);
    release(Qt::Key_Space);
    EXPECT_FALSE(form->isVisible()) << "Space's own release works it";
}

TEST_F(Keyboard, MouseAndKeyOnTheLeverTogetherMakeOnePull)
{
    const QPoint lever(763, 250);
    // A key holds the lever; the mouse meanwhile does nothing.
    type(Qt::Key_Space);
    press(Qt::Key_Space);
    click(lever, 5000);
    EXPECT_EQ(credit(), "10");
    EXPECT_TRUE(form->ImgLev1->isVisible());
    // Tab neither moves the focus nor lets go.
    type(Qt::Key_Tab);
    release(Qt::Key_Space);
    EXPECT_EQ(credit(), "9");
    EXPECT_EQ(focus(), form->ImgLev0);

    // The mouse holds the lever; keys meanwhile do nothing.
    platform.clock.advance(2000);
    mouse(QEvent::MouseButtonPress, lever, 9000, Qt::LeftButton);
    EXPECT_TRUE(form->ImgLev1->isVisible());
    type(Qt::Key_Space);
    type(Qt::Key_Return);
    EXPECT_EQ(credit(), "9");
    mouse(QEvent::MouseButtonRelease, {5, 5}, 9300, Qt::NoButton);
    EXPECT_EQ(credit(), "8");
    EXPECT_EQ(platform.sounds().size(), 2);
    EXPECT_EQ(focus(), form->ImgLev0);
    EXPECT_TRUE(form->ImgLev0->isVisible());
}

// A pull asks the platform for no grab, with the mouse or a key: Wayland
// refuses them (the keyboard's always, the mouse's outside popups), with a
// warning on stderr at every pull. The press's own implicit grab brings the
// mouse's release, even off the window; the window takes the lever's key
// ahead of its controls.
TEST_F(Keyboard, APullAsksNoGrabAndTakesTheReleaseAnywhere)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    const QPoint lever(763, 250);
    seedDraws(seedPaying(""));
    type(Qt::Key_Return);
    for (QPoint releaseAt : {lever, QPoint(5, 5), QPoint(-40, 600)}) {
        SCOPED_TRACE(releaseAt.x());
        const QString was = credit();
        platform.clock.advance(2000);
        mouse(QEvent::MouseButtonPress, lever, quint64(platform.clock.now()), Qt::LeftButton);
        EXPECT_TRUE(form->ImgLev1->isVisible());
        mouse(QEvent::MouseButtonRelease, releaseAt, quint64(platform.clock.now()) + 90,
              Qt::NoButton);
        EXPECT_TRUE(form->ImgLev0->isVisible());
        EXPECT_EQ(credit().toInt(), was.toInt() - 1);
    }
    // A key holds the lever; a press on « QUITTER » meanwhile takes the
    // focus and holds that button down, but the key's release is still the
    // lever's: it pulls, and does not click « QUITTER ».
    platform.clock.advance(2000);
    ASSERT_EQ(focus(), form->ImgLev0);
    const QString was = credit();
    press(Qt::Key_Space);
    mouse(QEvent::MouseButtonPress, {300, 455}, 20000, Qt::LeftButton);
    release(Qt::Key_Space);
    mouse(QEvent::MouseButtonRelease, {5, 5}, 20300, Qt::NoButton);
    EXPECT_TRUE(form->isVisible()) << "the key's release clicked « QUITTER »";
    EXPECT_TRUE(form->ImgLev0->isVisible());
    EXPECT_EQ(credit().toInt(), was.toInt() - 1);
    qInstallMessageHandler(before);
    EXPECT_EQ(warnings, QStringList {});
}

// The key that holds the lever comes up in another window when the player
// turns to one meanwhile: the lever comes up and pulls all the same, and
// the mouse works it next.
TEST_F(Keyboard, AKeyHoldingTheLeverLetsGoWhenTheWindowIsLeft)
{
    type(Qt::Key_Space);
    press(Qt::Key_Space);
    ASSERT_TRUE(form->ImgLev1->isVisible());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    platform.clock.advance(kKeyRepeatGapMs);
    EXPECT_TRUE(form->ImgLev0->isVisible());
    EXPECT_EQ(credit(), "9");
    other.hide();
    showActive();
    platform.clock.advance(2000);
    mouse(QEvent::MouseButtonPress, {763, 250}, 9000, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {763, 250}, 9100, Qt::NoButton);
    EXPECT_EQ(credit(), "8");
}

// While the mouse holds the lever the player may Tab to a button: the
// focus stays where they put it, and their next Space works that button.
TEST_F(Keyboard, AMousePullLeavesTheFocusWhereThePlayerPutItMeanwhile)
{
    type(Qt::Key_Return);
    ASSERT_EQ(focus(), form->ImgLev0);
    mouse(QEvent::MouseButtonPress, {763, 250}, 5000, Qt::LeftButton);
    type(Qt::Key_Tab);
    ASSERT_EQ(focus(), form->BtnQuit);
    mouse(QEvent::MouseButtonRelease, {763, 250}, 5100, Qt::NoButton);
    EXPECT_EQ(credit(), "9");
    EXPECT_EQ(focus(), form->BtnQuit) << "the release took the focus back to the lever";
    type(Qt::Key_Space);
    EXPECT_FALSE(form->isVisible()) << "Space works « QUITTER », the button the player chose";
}

// The mouse and the keyboard cannot reach the lever while a win message is
// open; a screen reader's press cannot either.
TEST_F(Keyboard, AScreenReadersPressWhileAWinMessageIsOpenPullsNothing)
{
    int pulls = 0;
    platform.whileMessageOpen = [&](const QString& text) {
        answerWin(text, [&](QWidget*) {
            QAccessible::queryAccessibleInterface(form->ImgLev0)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
            pulls = platform.sounds().count(sounds::kSpin);
        });
    };
    seedDraws(seedPaying("25"));
    type(Qt::Key_Return);
    type(Qt::Key_Space);
    platform.clock.advance(1800);
    EXPECT_EQ(pulls, 1) << "a pull under the message";
    EXPECT_EQ(credit(), "34");
    EXPECT_FALSE(form->Tempo1->enabled());
}

// « Ok » worked while the window is in the background (a screen reader, a
// key sent to it): hidden with its panel, it would keep the focus there,
// and the game would come back with no control focused.
TEST_F(Keyboard, OkWorkedInTheBackgroundLeavesTheFocusOnTheLever)
{
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->BtnOk->click();
    ASSERT_EQ(credit(), "10");
    other.hide();
    showActive();
    EXPECT_EQ(focus(), form->ImgLev0);
    type(Qt::Key_Space);
    EXPECT_EQ(credit(), "9");
}

TEST_F(Keyboard, TabGoesRoundTheLeverRejouerAndQuitter)
{
    struct Row {
        bool rejouer;
        std::vector<QWidget*> order;
    };
    type(Qt::Key_Return);
    const Row rows[] = {
        {false, {form->BtnQuit, form->ImgLev0, form->BtnQuit}},
        {true, {form->BtnRejouer, form->BtnQuit, form->ImgLev0, form->BtnRejouer}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rejouer);
        form->BtnRejouer->setVisible(r.rejouer);
        form->ImgLev0->setFocus();
        for (QWidget* next : r.order) {
            type(Qt::Key_Tab);
            EXPECT_EQ(focus(), next);
        }
    }
}

TEST_F(Keyboard, RejouerFromTheKeyboardHandsTheFocusBackToTheLever)
{
    for (Qt::Key k : kActivateKeys) {
        SCOPED_TRACE(k);
        fresh();
        seedDraws(seedPaying(""));
        type(Qt::Key_Return);
        setCredit("1");
        type(Qt::Key_Space);
        ASSERT_EQ(credit(), "0");
        type(Qt::Key_Tab);
        ASSERT_EQ(focus(), form->BtnRejouer);
        type(k);
        EXPECT_EQ(credit(), "10");
        EXPECT_FALSE(form->BtnRejouer->isVisibleTo(form.get()));
        EXPECT_EQ(focus(), form->ImgLev0) << "not QUITTER";
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(Keyboard, AWinThatHidesAFocusedRejouerHandsTheFocusToTheLever)
{
    seedDraws(seedPaying("15"));
    type(Qt::Key_Return);
    setCredit("1");
    type(Qt::Key_Space);
    type(Qt::Key_Tab);
    ASSERT_EQ(focus(), form->BtnRejouer);
    platform.clock.advance(1800);
    EXPECT_EQ(credit(), "15");
    EXPECT_FALSE(form->BtnRejouer->isVisibleTo(form.get()));
    EXPECT_EQ(focus(), form->ImgLev0);
}

TEST_F(Keyboard, QuitterQuitsWithSpaceOrReturn)
{
    for (Qt::Key k : kActivateKeys) {
        SCOPED_TRACE(k);
        fresh();
        type(Qt::Key_Return);
        type(Qt::Key_Tab);
        ASSERT_EQ(focus(), form->BtnQuit);
        type(k);
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(Keyboard, TheWinMessageClosesWithReturnSpaceOrEscapeAndPaysOnce)
{
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        SCOPED_TRACE(k);
        fresh();
        bool closedByKey = false;
        platform.whileMessageOpen = [&](const QString& text) { closedByKey = answerWinWith(k, text); };
        seedDraws(seedPaying("25"));
        type(Qt::Key_Return);
        type(Qt::Key_Space);
        platform.clock.advance(1800);
        EXPECT_TRUE(closedByKey);
        EXPECT_EQ(credit(), "34");
        EXPECT_EQ(form->Gain, "");
        // Nothing of the key that closed it reaches the lever.
        QCoreApplication::processEvents();
        EXPECT_EQ(credit(), "34");
        EXPECT_EQ(platform.sounds(), (QStringList {sounds::kSpin, sounds::kWin}));
        EXPECT_EQ(focus(), form->ImgLev0);
    }
}

// A win message is closed only by a key the player pressed once they could
// have seen it: not by one already down as it opened (its repeats, its
// release), nor by one pressed in the first moment it is open; the mouse
// closes it at once. The gain is credited once, when it closes.
TEST_F(Keyboard, AWinMessageIgnoresKeysPressedBeforeItCouldBeSeen)
{
    struct Step {
        int afterMs; // since the message opened
        QEvent::Type type;
        Qt::Key key;
        bool autoRepeat;
    };
    const auto P = QEvent::KeyPress;
    const auto R = QEvent::KeyRelease;
    struct Row {
        const char* what;
        std::vector<Step> steps;
        bool closes;
    };
    const int g = kMessageKeyGraceMs;
    const Row rows[] = {
        {"Space tapped at once", {{0, P, Qt::Key_Space, false}, {60, R, Qt::Key_Space, false}}, false},
        {"taps through the first moment",
         {{50, P, Qt::Key_Space, false}, {90, R, Qt::Key_Space, false},
          {g - 1, P, Qt::Key_Space, false}, {g + 40, R, Qt::Key_Space, false}},
         false},
        {"Return or Escape at once",
         {{10, P, Qt::Key_Return, false}, {20, P, Qt::Key_Escape, false},
          {30, R, Qt::Key_Return, false}, {40, R, Qt::Key_Escape, false}},
         false},
        {"a key held since before: repeats and release, long after",
         {{g + 100, P, Qt::Key_Space, true}, {g + 130, R, Qt::Key_Space, true},
          {g + 160, P, Qt::Key_Space, true}, {g + 500, R, Qt::Key_Space, false}},
         false},
        {"a key held since before, its repeats unmarked",
         {{g + 100, R, Qt::Key_Return, false}, {g + 100, P, Qt::Key_Return, false},
          {g + 133, R, Qt::Key_Return, false}, {g + 133, P, Qt::Key_Return, false}},
         false},
        {"a held key's repeat read 30 ms after its release",
         {{g + 100, R, Qt::Key_Return, false}, {g + 130, P, Qt::Key_Return, false}},
         false},
        {"a press 60 ms after the held key's last release",
         {{g + 100, R, Qt::Key_Return, false}, {g + 100, P, Qt::Key_Return, false},
          {g + 133, R, Qt::Key_Return, false}, {g + 193, P, Qt::Key_Return, false}},
         true},
        {"Space pressed once it could be seen", {{g, P, Qt::Key_Space, false}, {g + 60, R, Qt::Key_Space, false}}, true},
        {"Escape once it could be seen", {{g + 200, P, Qt::Key_Escape, false}}, true},
        {"Return after an early tap",
         {{100, P, Qt::Key_Space, false}, {150, R, Qt::Key_Space, false},
          {g + 10, P, Qt::Key_Return, false}},
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fresh();
        bool closed = false;
        platform.whileMessageOpen = [&](const QString& text) {
            closed = answerWin(text, [&](QWidget* box) {
                const qint64 opened = platform.clock.now();
                for (const Step& s : r.steps) {
                    platform.clock.advanceTo(opened + s.afterMs);
                    key(box->windowHandle(), s.type, s.key, s.autoRepeat);
                }
            });
        };
        seedDraws(seedPaying("25"));
        type(Qt::Key_Return);
        type(Qt::Key_Space);
        platform.clock.advance(1800);
        EXPECT_EQ(closed, r.closes);
        EXPECT_EQ(credit(), "34") << "credited once, as it closes";
    }
}

TEST_F(Keyboard, TheMouseClosesAWinMessageAtOnce)
{
    bool closed = false;
    platform.whileMessageOpen = [&](const QString& text) {
        closed = answerWin(text, [](QWidget* box) {
            QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok),
                              Qt::LeftButton);
        });
    };
    seedDraws(seedPaying("25"));
    type(Qt::Key_Return);
    type(Qt::Key_Space);
    platform.clock.advance(1800);
    EXPECT_TRUE(closed);
    EXPECT_EQ(credit(), "34");
}

// Ok, pulls, a win message closed, the credit run out, REJOUER, QUITTER:
// keys only, and the credit followed pull by pull.
TEST_F(Keyboard, AWholeGameWithTheKeyboardAlone)
{
    const quint32 lose = seedPaying("");
    const quint32 win = seedPaying("10");
    platform.whileMessageOpen = [&](const QString& text) {
        EXPECT_TRUE(answerWinWith(Qt::Key_Escape, text));
    };
    type(Qt::Key_Return);
    int ledger = 10;
    ASSERT_EQ(credit(), "10");
    for (int pull = 1; ledger > 0; ++pull) {
        SCOPED_TRACE(pull);
        seedDraws(pull == 3 ? win : lose);
        type(pull % 2 ? Qt::Key_Space : Qt::Key_Return);
        --ledger;
        EXPECT_EQ(credit(), QString::number(ledger));
        platform.clock.advance(2000);
        if (pull == 3)
            ledger += 10;
        EXPECT_EQ(credit(), QString::number(ledger));
        ASSERT_LT(pull, 40);
    }
    EXPECT_EQ(platform.messages(), QStringList {payout::winMessage("10")});
    ASSERT_TRUE(form->BtnRejouer->isVisible());
    type(Qt::Key_Tab);
    type(Qt::Key_Space);
    EXPECT_EQ(credit(), "10");
    type(Qt::Key_Space);
    EXPECT_EQ(credit(), "9");
    type(Qt::Key_Tab);
    ASSERT_EQ(focus(), form->BtnQuit);
    type(Qt::Key_Space);
    EXPECT_FALSE(form->isVisible());
}

// « Ok » over « QUITTER »: the second click of a double-click on « Ok »
// lands on the « QUITTER » the first one enabled.
using OkDoubleClick = Keyboard;

TEST_F(OkDoubleClick, TheSecondClickDoesNotQuitButADeliberateOneDoes)
{
    const QPoint ok(365, 418);         // the middle of « Ok », on « QUITTER » too
    const QPoint quitter(300, 455);    // « QUITTER » away from where « Ok » was
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    struct Row {
        int gap;      // ms from the release on « Ok » to the next press
        QPoint where;
        bool quits;
    };
    const Row rows[] = {
        {80, ok, false},
        {200, ok, false},
        {400, ok, false},
        {600, ok, false},
        {2 * interval - 1, ok, false},
        {2 * interval, ok, true},
        {1500, ok, true},
        {80, quitter, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.gap << " ms at " << r.where.x() << "," << r.where.y());
        fresh();
        const quint64 t = 100000;
        click(ok, t);
        ASSERT_EQ(credit(), "10");
        click(r.where, t + 40 + r.gap);
        EXPECT_EQ(!form->isVisible(), r.quits);
        if (!r.quits) {
            // The click was taken for the double-click's end: a later one quits.
            click(r.where, t + 40 + 2 * interval + 100);
            EXPECT_FALSE(form->isVisible()) << "a deliberate click quits at once";
        }
    }
}

// However « Ok » is clicked, a fast double or triple click included, the
// next Space pulls: the clicks that landed on « QUITTER » give it no focus.
TEST_F(OkDoubleClick, AfterAnyClicksOnOkSpacePullsAndDoesNotQuit)
{
    const QPoint ok(365, 418);
    for (int clicks : {1, 2, 3}) {
        SCOPED_TRACE(clicks);
        fresh();
        QWindow* w = form->windowHandle();
        if (clicks >= 2)
            QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, ok);
        else
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, ok);
        if (clicks == 3) {
            // The third click of a triple click comes as fast as the others.
            QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval - 30;
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, ok);
        }
        ASSERT_EQ(credit(), "10");
        ASSERT_TRUE(form->isVisible());
        EXPECT_EQ(focus(), form->ImgLev0);
        type(Qt::Key_Space);
        EXPECT_TRUE(form->isVisible()) << "Space must not quit";
        EXPECT_EQ(credit(), "9");
    }
}

TEST_F(OkDoubleClick, OkFromTheKeyboardLeavesQuitterLive)
{
    type(Qt::Key_Space);
    click({365, 418}, 200000);
    EXPECT_FALSE(form->isVisible());
}

} // namespace
