// The mute: the M key, the choice kept between runs, the mark shown only
// while the sound is off, and what a screen reader is told.
#include "windowfixture.h"

#include "main/places.h"

#include "platform/keyrepeat.h"
#include "ownsettings.h"

#include "platform/accessible.h"
#include "platform/messagebox.h"

#include <QAccessible>
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Where the mark may paint, in the window's pixels at 100 %.
constexpr QRect kMarkPlace = place::ImgSonCoupe;

struct Mute : OwnSettings, WindowTest {
    void SetUp() override
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The M key, typed into whichever of the game's windows has the keyboard.
    void pressM()
    {
        QWidget* active = QApplication::activeWindow() ? QApplication::activeWindow() : form.get();
        QTest::keyClick(active->windowHandle(), Qt::Key_M);
        // A player's taps are apart: a press right on a release is the
        // server's repeat of a held key.
        platform.clock.advance(kKeyRepeatGapMs);
    }
    QString markName() const
    {
        return QAccessible::queryAccessibleInterface(form->ImgSonCoupe)->text(QAccessible::Name);
    }
    QImage shot() const { return form->grab().toImage(); }
    // A new run of the game: a new window on a platform as it starts, the
    // same settings.
    void restart()
    {
        form.reset();
        platform.soundMuted = false;
        form = std::make_unique<TFormAppli>(platform);
    }
};

// The pixels of `a` and `b` that differ, as one bounding rectangle.
QRect differing(const QImage& a, const QImage& b)
{
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST_F(Mute, AtFirstTheSoundIsOnAndTheWindowLooksAsItAlwaysHas)
{
    EXPECT_FALSE(form->soundMuted());
    EXPECT_FALSE(platform.soundMuted);
    EXPECT_EQ(markName(), "Son activé");
    EXPECT_TRUE(form->ImgSonCoupe->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(form->ImgSonCoupe->toolTip().isEmpty());
    const QImage withMark = shot();
    form->ImgSonCoupe->hide();
    EXPECT_EQ(shot(), withMark);
}

TEST_F(Mute, TheMKeyTogglesTheSoundWhateverHasTheFocus)
{
    // Before the game starts (Ok has the focus), then with « QUITTER »
    // focused, then with nothing but the window.
    const auto holders = std::vector<std::function<void()>> {
        [] {},
        [this] {
            start();
            form->BtnQuit->setFocus();
        },
        [this] { form->setFocus(); },
    };
    for (size_t i = 0; i < holders.size(); ++i) {
        SCOPED_TRACE(i);
        holders[i]();
        pressM();
        EXPECT_TRUE(form->soundMuted());
        EXPECT_TRUE(platform.soundMuted);
        pressM();
        EXPECT_FALSE(form->soundMuted());
        EXPECT_FALSE(platform.soundMuted);
    }
    // The game's sounds are still asked for; the platform keeps them quiet.
    pressM();
    pull();
    EXPECT_EQ(platform.sounds(), QStringList {sounds::kSpin});
}

TEST_F(Mute, TheMarkShowsInItsCornerOnlyWhileTheSoundIsOff)
{
    const QImage on = shot();
    pressM();
    const QImage off = shot();
    const QRect changed = differing(on, off);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(kMarkPlace.contains(changed)) << changed.x() << "," << changed.y() << " "
                                               << changed.width() << "x" << changed.height();
    EXPECT_EQ(form->ImgSonCoupe->toolTip(), "Son coupé");
    EXPECT_EQ(markName(), "Son coupé");
    EXPECT_EQ(form->ImgSonCoupe->accessibleDescription(), "Touche M : rétablir le son");
    // It lies over the cards' layer and the table, under nothing.
    EXPECT_EQ(form->childAt(kMarkPlace.center()), form->ImgSonCoupe);

    pressM();
    EXPECT_EQ(shot(), on);
    EXPECT_EQ(markName(), "Son activé");
}

TEST_F(Mute, TheChoiceIsKeptForTheNextRun)
{
    pressM();
    restart();
    EXPECT_TRUE(form->soundMuted());
    // The platform is muted from the start, before any sound.
    EXPECT_TRUE(platform.soundMuted);
    EXPECT_EQ(markName(), "Son coupé");

    form->toggleSound();
    restart();
    EXPECT_FALSE(form->soundMuted());
    EXPECT_FALSE(platform.soundMuted);
}

// The win sound plays as its message opens: M stops it at once, the
// message staying open, and a screen reader hears of it.
TEST_F(Mute, TheMKeyMutesAtOnceWhileAWinMessageIsOpen)
{
    start();
    seedDraws(seedPaying("5"));
    bool mutedDuringMessage = false;
    bool openAfterM = false;
    platform.whileMessageOpen = [&](const QString& text) {
        // The game's own message box; M is pressed as soon as it is open.
        QTimer::singleShot(0, form.get(), [&] {
            // The desktop gives the box the keyboard as it opens.
            QApplication::setActiveWindow(QApplication::activeModalWidget());
            pressM();
            mutedDuringMessage = platform.soundMuted;
            QWidget* box = QApplication::activeModalWidget();
            openAfterM = box && box->isVisible();
            if (box)
                box->close();
        });
        ShowMessage(form.get(), text);
    };
    pull();
    platform.clock.advance(machine::kLastFrame * machine::kStepMs);
    ASSERT_EQ(platform.messages().size(), 1);
    EXPECT_TRUE(mutedDuringMessage);
    EXPECT_TRUE(openAfterM) << "M closed the message";
    EXPECT_EQ(credit(), "14") << "credited once, as it closed";
    auto* voice = form->findChild<a11y::Announcer*>();
    ASSERT_NE(voice, nullptr);
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    pressM();
    EXPECT_FALSE(form->soundMuted());
    EXPECT_EQ(voice->said(), "Son rétabli");
    pressM();
    EXPECT_EQ(voice->said(), "Son coupé");
    form->toggleSound(); // leave the setting as it was
}

} // namespace
