// Long random games on the manual clock. Each seed plays one game made of
// every move a player has, at any moment: pulls on top of spins still
// turning, pulls inside the first step's 150 ms, replay, waits that land on
// the frame boundaries, win messages left open while time runs. After every
// move the window is checked against a ledger kept beside it, so a credit
// lost, taken twice or won twice shows up with the seed and the move.
//
// Replay one game: --gtest_filter='Seeds/Stress.Game/seed7'. Set
// KOLBRIX_STRESS_LOG=1 to print every move of it.
//
// The Session tests at the end are short scripted games with the real card
// deck; scripts/sanitize.sh runs them under the leak checker.
#include "windowfixture.h"

#include "cards/svgcardlibrary.h"
#include "platform/surface.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <exception>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr qint64 kStep = 150;        // one frame of a spin
constexpr qint64 kSpin = 12 * kStep; // pull to draw
constexpr qint64 kIdle = 1000;       // the idle frame, until the first pull
constexpr int kStartCredit = 10;
constexpr int kRefill = 10;
constexpr int kMoves = 2000;
constexpr int kSeeds = 20;
constexpr size_t kHistory = 12;

const QStringList kGains = {"50", "45", "40", "35", "30", "25", "15", "10", "5"};

std::string str(const QString& s) { return s.toStdString(); }

// Where each draw's seed comes from.
enum class Seeding {
    Clock,   // the time it came due, as the real tick count would be
    Random,  // any 32-bit value
    Winning, // mostly paying seeds, so messages pile up on each other
};

// How the player's hand reaches the window.
enum class Hand {
    Handlers, // the handlers, as the window's bindings call them
    Mouse,    // mouse events on a shown window: the lever's press and grab
};

struct Stats {
    int taken = 0;
    int refusedFirstStep = 0; // pulls inside a spin's first 150 ms
    int refusedAtZero = 0;
    int refills = 0;
    int wins = 0;
    int waitedDraws = 0; // came due while a message was open
    int mostInFlight = 0;
};

// The offscreen platform cannot grab the mouse and says so at each press of
// the lever; thousands of times over, that would bury the report.
class QuietGrab {
public:
    QuietGrab() { previous_ = qInstallMessageHandler(filter); }
    ~QuietGrab() { qInstallMessageHandler(previous_); }

private:
    static inline QtMessageHandler previous_ = nullptr;
    static void filter(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (!text.contains(u"does not support grabbing the mouse"))
            previous_(type, context, text);
    }
};

class Stress : public WindowTest, public ::testing::WithParamInterface<int> {
protected:
    QuietGrab quiet_;
    int seed_ = 0;
    Seeding seeding_ = Seeding::Clock;
    Hand hand_ = Hand::Handlers;
    std::mt19937 rng_;
    bool log_ = false;

    // The ledger and what the window must have done, as the rules say.
    bool started_ = false;
    int refills_ = 0;
    int gainsShown_ = 0;
    std::vector<qint64> takenAt_; // release times of pulls that took a credit
    std::vector<qint64> drawAt_;  // times the draws asked for their seed
    QStringList expectedMessages_;
    bool messageOpen_ = false;
    Stats stats_;

    // What the platform's log held so far, read as it grows so that each
    // check stays proportional to what is new.
    qsizetype eventsRead_ = 0;
    QStringList messages_; // shown, in order
    qsizetype messagesChecked_ = 0;
    int spinSounds_ = 0;
    int winSounds_ = 0;

    std::string failure_; // first fault seen inside a message, if any
    std::deque<std::string> history_;

    int ledger() const
    {
        return kStartCredit + kRefill * refills_ - int(takenAt_.size()) + gainsShown_;
    }
    qint64 now() const { return platform.clock.now(); }

    int below(int n) { return int(rng_() % unsigned(n)); }
    bool chance(int percent) { return below(100) < percent; }

    void note(const std::string& what)
    {
        std::string line = "t=" + std::to_string(now()) + " " + what;
        if (log_)
            std::printf("[seed %d] %s\n", seed_, line.c_str());
        history_.push_back(std::move(line));
        if (history_.size() > kHistory)
            history_.pop_front();
    }
    void fail(const std::string& what)
    {
        if (failure_.empty())
            failure_ = what + " (at t=" + std::to_string(now()) + ")";
    }
    std::string recent() const
    {
        std::string out;
        for (const std::string& h : history_)
            out += "\n    " + h;
        return out;
    }

    void readEvents()
    {
        static const QString spin = FakePlatform::soundEvent(sounds::kSpin);
        static const QString win = FakePlatform::soundEvent(sounds::kWin);
        static const QString message = FakePlatform::messageEvent({});
        for (; eventsRead_ < platform.events.size(); ++eventsRead_) {
            const QString& e = platform.events[eventsRead_];
            if (e == spin)
                ++spinSounds_;
            else if (e == win)
                ++winSounds_;
            else if (e.startsWith(message))
                messages_.push_back(e.mid(message.size()));
            else
                fail("unknown sound or message: " + str(e));
        }
    }

    // Spins whose draw has not come due yet.
    std::vector<qint64> inFlight() const
    {
        std::vector<qint64> out;
        for (qint64 p : takenAt_)
            if (p + kSpin > now())
                out.push_back(p);
        return out;
    }

    // A wait as a player makes them: any length up to 3 s, short ones
    // during spins, and ones that end right on, just before or just after a
    // frame boundary of a spin under way (or of the last one).
    qint64 pickWait()
    {
        switch (below(4)) {
        case 0:
            return below(3001);
        case 1:
            return below(161);
        default: {
            std::vector<qint64> spins = inFlight();
            if (spins.empty() && !takenAt_.empty())
                spins.push_back(takenAt_.back());
            if (spins.empty())
                return below(kStep + 1);
            const qint64 p = spins[size_t(below(int(spins.size())))];
            const qint64 target = p + kStep * (1 + below(12)) + (below(3) - 1);
            return target > now() ? target - now() : below(3);
        }
        }
    }

    void wait(qint64 ms, const char* why = "wait")
    {
        note(std::string(why) + " " + std::to_string(ms) + " ms");
        platform.clock.advance(ms);
    }

    quint32 drawSeed()
    {
        switch (seeding_) {
        case Seeding::Clock:
            return quint32(now());
        case Seeding::Random:
            return quint32(rng_());
        case Seeding::Winning:
            if (chance(40)) {
                // About one seed in sixteen pays; far more misses than that
                // in a row means that nothing pays any more.
                for (int tries = 0; tries < 1000; ++tries) {
                    const quint32 s = quint32(rng_());
                    if (!payout::gainFor(payout::drawRanks(s)).isEmpty())
                        return s;
                }
                fail("1000 random seeds in a row draw no gain");
            }
            return quint32(rng_());
        }
        return 0;
    }

    // Called once by each draw, when its spin's last step comes due.
    quint32 onTick()
    {
        const quint32 s = drawSeed();
        drawAt_.push_back(now());
        const QString gain = payout::gainFor(payout::drawRanks(s));
        if (!gain.isEmpty())
            expectedMessages_.push_back(payout::winMessage(gain));
        if (messageOpen_)
            ++stats_.waitedDraws;
        note("draw due, seed " + std::to_string(s) + (gain.isEmpty() ? " (loses)" : " pays " + str(gain)));
        return s;
    }

    // A win message is open: the player may only read it and close it, but
    // time goes on and the other spins with it.
    void onMessage(const QString& text)
    {
        note("message \"" + str(text) + "\" open, credit " + str(credit()));
        if (messageOpen_) {
            fail("a message opened over another one: \"" + str(text) + "\"");
            return;
        }
        messageOpen_ = true;
        static const QRegularExpression shape(
            QStringLiteral("^Vous avez gagné ! \\+ (\\d+) à votre crédit\\.$"));
        const QRegularExpressionMatch m = shape.match(text);
        if (!m.hasMatch() || !kGains.contains(m.captured(1))) {
            fail("unexpected message \"" + str(text) + "\"");
            messageOpen_ = false;
            return;
        }
        const int gain = m.captured(1).toInt();
        readEvents();
        const qsizetype n = messages_.size();
        if (winSounds_ != n)
            fail(std::to_string(winSounds_) + " win sounds as message " + std::to_string(n)
                 + " opens: each win sounds as its message opens");
        if (n > expectedMessages_.size() || messages_.last() != expectedMessages_[n - 1])
            fail("message " + std::to_string(n) + " \"" + str(text) + "\" is not the one of the "
                 + std::to_string(n) + "th winning draw ("
                 + (n > expectedMessages_.size() ? std::string("none") : str(expectedMessages_[n - 1]))
                 + ")");
        gainsShown_ += gain;
        ++stats_.wins;
        const QString before = credit();
        // The gain goes on once the message is closed.
        if (before != QString::number(ledger() - gain))
            fail("credit " + str(before) + " while the message is open, ledger says "
                 + std::to_string(ledger() - gain) + " before this gain");
        if (!form->drawing())
            fail("a message open outside a draw");

        const int reads = below(4);
        for (int i = 0; i < reads && failure_.empty(); ++i) {
            wait(pickWait(), "  (message open) wait");
            readEvents();
            if (messages_.size() != n)
                fail("another message opened while one was open");
            if (credit() != before)
                fail("credit went from " + str(before) + " to " + str(credit())
                     + " while a message was open");
        }
        note("message closed");
        messageOpen_ = false;
    }

    void pull()
    {
        if (!form->ImgLev0->isEnabled()) {
            note("pull: the lever is dead, nothing to grab");
            return;
        }
        const bool held = chance(15);
        const QString before = credit();
        note(held ? "lever pressed" : "pull");
        if (hand_ == Hand::Mouse)
            QTest::mousePress(form->ImgLev0, Qt::LeftButton, {}, QPoint(45, 300));
        else
            form->ImgLev0MouseDown();
        if (form->ImgLev0->isVisibleTo(form.get()) || !form->ImgLev1->isVisibleTo(form.get()))
            fail("the lever is not down while pressed");
        if (credit() != before)
            fail("a press alone changed the credit");
        if (held)
            wait(below(int(kStep)), "  held");
        const bool firstStepWaits = !takenAt_.empty() && now() < takenAt_.back() + kStep;
        const int available = ledger();
        if (held)
            note("lever released");
        if (hand_ == Hand::Mouse)
            QTest::mouseRelease(form.get(), Qt::LeftButton, {}, QPoint(765, 300));
        else
            form->ImgLev0MouseUp();
        if (firstStepWaits) {
            ++stats_.refusedFirstStep;
            note("  (first step still waits: takes nothing)");
        } else if (available == 0) {
            ++stats_.refusedAtZero;
            note("  (credit 0: takes nothing)");
        } else {
            takenAt_.push_back(now());
            ++stats_.taken;
        }
        stats_.mostInFlight = std::max(stats_.mostInFlight, int(inFlight().size()));
    }

    void replay()
    {
        note("REJOUER clicked at credit " + str(credit()));
        if (ledger() == 0) {
            ++refills_;
            ++stats_.refills;
        }
        if (hand_ == Hand::Mouse)
            QTest::mouseClick(form->BtnRejouer, Qt::LeftButton);
        else
            form->BtnRejouer->click();
    }

    void move()
    {
        const bool rejouer = form->BtnRejouer->isVisibleTo(form.get());
        for (;;) {
            switch (below(10)) {
            case 0: case 1: case 2: case 3:
                pull();
                return;
            case 4:
                // Only a button on screen can be clicked.
                if (!rejouer)
                    continue;
                replay();
                return;
            default:
                wait(pickWait());
                return;
            }
        }
    }

    // The rules, after a move, with no message open.
    std::string violation()
    {
        if (!failure_.empty())
            return failure_;
        const QString c = credit();
        if (!started_)
            return c.isEmpty() ? std::string() : "credit '" + str(c) + "' shown before Ok";

        static const QRegularExpression decimal(QStringLiteral("^(0|[1-9][0-9]*)$"));
        if (!decimal.match(c).hasMatch())
            return "credit text '" + str(c) + "' is not a plain decimal count";
        if (c != QString::number(ledger()))
            return "credit " + str(c) + ", ledger says " + std::to_string(ledger()) + " = "
                   + std::to_string(kStartCredit) + " + " + std::to_string(kRefill) + " x "
                   + std::to_string(refills_) + " refills - " + std::to_string(takenAt_.size())
                   + " taken + " + std::to_string(gainsShown_) + " won";
        // REJOUER is the only way on from 0, and shows nowhere else.
        if (form->BtnRejouer->isVisibleTo(form.get()) != (c == u"0"))
            return std::string("REJOUER ") + (c == u"0" ? "hidden" : "shown") + " at credit "
                   + str(c);
        if (!form->Gain.isEmpty())
            return "Gain '" + str(form->Gain) + "' left set between draws";
        if (form->drawing())
            return "a draw still marked as running";
        // The raised lever lies on top of the lowered one: it alone tells.
        if (!form->ImgLev0->isVisibleTo(form.get()))
            return "the lever stayed down after its release";

        // One draw per credit taken, 1.8 s after its pull, in pull order.
        size_t due = 0;
        for (qint64 p : takenAt_)
            if (p + kSpin <= now())
                ++due;
        if (drawAt_.size() != due)
            return std::to_string(drawAt_.size()) + " draws by now for " + std::to_string(due)
                   + " spins due";
        for (size_t i = 0; i < drawAt_.size(); ++i)
            if (drawAt_[i] != takenAt_[i] + kSpin)
                return "draw " + std::to_string(i) + " at t=" + std::to_string(drawAt_[i])
                       + " for a pull at t=" + std::to_string(takenAt_[i]);

        // Exactly one message per winning draw, in draw order.
        readEvents();
        if (!failure_.empty())
            return failure_;
        if (messages_.size() != expectedMessages_.size())
            return std::to_string(messages_.size()) + " win messages for "
                   + std::to_string(expectedMessages_.size()) + " winning draws";
        for (; messagesChecked_ < messages_.size(); ++messagesChecked_)
            if (messages_[messagesChecked_] != expectedMessages_[messagesChecked_])
                return "message " + std::to_string(messagesChecked_) + " reads \""
                       + str(messages_[messagesChecked_]) + "\", the draw paid \""
                       + str(expectedMessages_[messagesChecked_]) + "\"";

        if (spinSounds_ != int(takenAt_.size()) || winSounds_ != int(expectedMessages_.size()))
            return std::to_string(spinSounds_) + " spin sounds and " + std::to_string(winSounds_)
                   + " win sounds for " + std::to_string(takenAt_.size()) + " spins and "
                   + std::to_string(expectedMessages_.size()) + " wins";

        // Each spin under way has exactly its current step's timer counting,
        // due at its next frame; the idle timer counts until the first pull.
        std::set<int> counting;
        qint64 nextDue = -1;
        auto due_at = [&nextDue](qint64 t) {
            if (nextDue < 0 || t < nextDue)
                nextDue = t;
        };
        for (qint64 p : inFlight()) {
            const int n = int((now() - p) / kStep) + 1;
            counting.insert(n);
            due_at(p + n * kStep);
        }
        if (takenAt_.empty()) {
            counting.insert(0);
            due_at((now() / kIdle + 1) * kIdle);
        }
        for (int n = 0; n <= 12; ++n)
            if (form->tempo(n)->enabled() != (counting.count(n) > 0))
                return "Tempo" + std::to_string(n) + (form->tempo(n)->enabled() ? " on" : " off")
                       + " with " + std::to_string(inFlight().size()) + " spins under way";
        if (platform.clock.nextDue() != nextDue)
            return "next tick due at " + std::to_string(platform.clock.nextDue())
                   + ", the spins under way need " + std::to_string(nextDue);
        return {};
    }

    void SetUp() override
    {
        seed_ = GetParam();
        rng_.seed(unsigned(seed_));
        seeding_ = Seeding(seed_ % 3);
        hand_ = Hand(seed_ / 3 % 2);
        log_ = qEnvironmentVariableIntValue("KOLBRIX_STRESS_LOG") != 0;
        platform.tick = [this] { return onTick(); };
        platform.whileMessageOpen = [this](const QString& text) { onMessage(text); };
        if (hand_ == Hand::Mouse)
            form->show();
    }
};

TEST_P(Stress, Game)
{
    static const char* const seedingNames[] = {"clock", "random", "mostly winning"};
    const std::string where = "seed " + std::to_string(seed_) + " (draws seeded by "
                              + seedingNames[int(seeding_)] + ", "
                              + (hand_ == Hand::Mouse ? "mouse events" : "handlers") + ")";

    // The idle reels turn a while before the player reads the rules.
    wait(below(3001), "before Ok:");
    if (std::string v = violation(); !v.empty())
        FAIL() << where << ", before Ok: " << v << recent();
    note("Ok");
    start();
    started_ = true;

    for (int i = 0; i < kMoves; ++i) {
        // A handler that throws (a credit or gain text that is no number)
        // must still name the seed and the move.
        try {
            move();
        } catch (const std::exception& e) {
            FAIL() << where << ", move " << i << ": exception: " << e.what()
                   << "\n  last moves:" << recent();
        }
        platform.cardLib.paints.clear();
        if (std::string v = violation(); !v.empty())
            FAIL() << where << ", move " << i << ": " << v << "\n  last moves:" << recent();
    }

    // Every spin still turning ends in its draw, and then nothing counts.
    wait(kSpin, "to the end:");
    if (std::string v = violation(); !v.empty())
        FAIL() << where << ", after the last spins: " << v << "\n  last moves:" << recent();
    EXPECT_EQ(drawAt_.size(), takenAt_.size()) << where;
    EXPECT_EQ(credit(), QString::number(ledger())) << where;
    if (!takenAt_.empty()) {
        for (int n = 0; n <= 12; ++n)
            EXPECT_FALSE(form->tempo(n)->enabled()) << where << ": Tempo" << n;
        EXPECT_EQ(platform.clock.nextDue(), -1) << where;
    }

    const Stats& s = stats_;
    std::printf("[ stress ] seed %2d: %4d pulls took a credit, %3d refused in a first step, "
                "%3d at 0, %2d refills, %3d wins, %3d draws waited for a message, up to %d "
                "spins at once, credit %s\n",
                seed_, s.taken, s.refusedFirstStep, s.refusedAtZero, s.refills, s.wins,
                s.waitedDraws, s.mostInFlight, str(credit()).c_str());
}

// KOLBRIX_STRESS_SEEDS=n plays seeds 1..n instead, for a longer hunt.
int seedCount()
{
    const int n = qEnvironmentVariableIntValue("KOLBRIX_STRESS_SEEDS");
    return n > 0 ? n : kSeeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Stress, ::testing::Range(1, seedCount() + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "seed" + std::to_string(info.param);
                         });

// --- Short scripted games with the real card deck, for the leak checker ----

// The test platform around the real card deck: each draw takes the next of
// `seeds`, a message stays open for 400 ms of the manual clock.
struct DeckSession {
    SvgCardLibrary deck;
    FakePlatform platform {through(deck)};
    std::vector<quint32> seeds;
    size_t draws = 0;

    DeckSession()
    {
        platform.tick = [this] { return seeds.empty() ? 0 : seeds[draws++ % seeds.size()]; };
        platform.whileMessageOpen = [this](const QString&) { platform.clock.advance(400); };
    }
    static FakePlatform::Options through(CardLibrary& cards)
    {
        FakePlatform::Options options;
        options.cards = &cards;
        return options;
    }
};

// Whether the card at reel k's place has been painted with something.
bool reelPainted(TFormAppli& form, int reel)
{
    const QImage& img = form.canvas().image();
    const QPoint at = machine::reelPlace(reel) + QPoint(50, 75) - form.canvas().origin();
    const qreal dpr = img.devicePixelRatio();
    return qAlpha(img.pixel(QPoint(int(at.x() * dpr), int(at.y() * dpr)))) == 255;
}

TEST(Session, AGameWithWinsThenQuitter)
{
    QuietGrab quiet;
    auto session = std::make_unique<DeckSession>();
    FakePlatform* platform = &session->platform;
    const quint32 win15 = seedPaying("15");
    const quint32 lose = seedPaying("");
    const quint32 win5 = seedPaying("5");
    session->seeds = {win15, lose, win5};
    auto* form = new TFormAppli(*platform);
    form->show();

    QTest::mouseClick(form->BtnOk, Qt::LeftButton);
    ASSERT_EQ(form->LblCred->text(), "10");
    for (int i = 0; i < 3; ++i) {
        QTest::mousePress(form->ImgLev0, Qt::LeftButton, {}, QPoint(45, 300));
        QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(45, 300));
        platform->clock.advance(700);
    }
    platform->clock.advance(kSpin);
    const QString spin = FakePlatform::soundEvent(sounds::kSpin);
    const QString win = FakePlatform::soundEvent(sounds::kWin);
    EXPECT_EQ(platform->events,
              (QStringList {spin, spin, spin, win, FakePlatform::messageEvent(payout::winMessage("15")),
                            win, FakePlatform::messageEvent(payout::winMessage("5"))}));
    EXPECT_EQ(form->LblCred->text(), "27");
    for (int reel = 1; reel <= 4; ++reel)
        EXPECT_TRUE(reelPainted(*form, reel)) << "reel " << reel;

    // Quit while a spin turns: nothing may tick into the closed window.
    QTest::mousePress(form->ImgLev0, Qt::LeftButton, {}, QPoint(45, 300));
    QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(45, 300));
    platform->clock.advance(500);
    QTest::mouseClick(form->BtnQuit, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    delete form;
    EXPECT_EQ(platform->clock.nextDue(), -1);
}

TEST(Session, ReplayAfterTheLastCreditThenClose)
{
    QuietGrab quiet;
    DeckSession session;
    FakePlatform& platform = session.platform;
    session.seeds = {seedPaying("")};
    TFormAppli form(platform);
    form.show();
    QTest::mouseClick(form.BtnOk, Qt::LeftButton);
    form.LblCred->setText(QStringLiteral("1"));
    QTest::mousePress(form.ImgLev0, Qt::LeftButton, {}, QPoint(45, 300));
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(45, 300));
    platform.clock.advance(kSpin);
    ASSERT_TRUE(form.BtnRejouer->isVisible());
    QTest::mouseClick(form.BtnRejouer, Qt::LeftButton);
    EXPECT_EQ(form.LblCred->text(), "10");
    form.close();
}

} // namespace
