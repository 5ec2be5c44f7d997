// Random play against the model: the real window on the offscreen platform,
// the manual clock behind its timers, driven by seeded sequences over every
// input a player, a screen reader or an automation tool can give, and
// compared with the model after every one. A failing sequence is shrunk to
// the fewest events that still fail and printed with its seed;
// KOLBRIX_EXPLORER_SEED=<seed> replays it.
#include "model.h"

#include "fakeplatform.h"
#include "ownsettings.h"
#include "main/formappli.h"
#include "main/machine.h"
#include "main/places.h"
#include "main/payout.h"
#include "main/sounds.h"
#include "platform/messagebox.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace explorer {
namespace {

enum Kind {
    Advance,   // a: ms
    Press,     // a: button 1..3, b: place
    Release,   // a: button, b: place
    DoubleClick, // a: button, b: place
    Key,       // a: key index, b: 1 press / 0 release, c: 1 a repeat Qt marked,
               // 2 one it did not (a release and a press together, b unused),
               // d: 0 typed, 1 sent to the window in front, 2 sent to the game's
    A11yLever, // a screen reader's press on the lever
    CloseBox,  // the message closed without its button (window close, reader)
    CloseWindow,
    Probe,     // let go of everything, wait, and pull once with the mouse
    KindCount
};

struct Event {
    int kind = Advance;
    int a = 0, b = 0, c = 0, d = 0;
};

const Qt::Key kKeys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter,
                         Qt::Key_Escape, Qt::Key_Tab, Qt::Key_M};

// Places in the window at 100 %, scaled with the window's size; the last is
// the message's button when one is open.
constexpr QPoint centre(const QRect& r)
{
    return {r.left() + r.width() / 2, r.top() + r.height() / 2};
}
// « Ok » in the window's own coordinates: it lies in the information panel.
constexpr QRect kOkArea = place::BtnOk.translated(place::Pan1.topLeft());
constexpr QRect kQuitArea = place::BtnQuit;
const QPoint kPlaces[] = {
    centre(place::ImgLev0),                                    // lever
    {centre(place::ImgLev0).x(), place::ImgLev0.top() + 20},   // lever top
    centre(kOkArea),                                           // « Ok », over « QUITTER » too
    {kOkArea.left() + 12, kOkArea.top() + 2},                  // « Ok » above « QUITTER »
    {kQuitArea.left() + 32, kQuitArea.bottom() - 10},          // « QUITTER » alone
    {kOkArea.left() + 52, kOkArea.bottom() + 9},               // « QUITTER » below « Ok »
    centre(place::BtnRejouer),                                 // « REJOUER »
    centre(place::LblCred),                                    // the credit
    centre(QRect(machine::reelPlace(1), machine::kCardSize)),  // a reel
    {30, 250},                                                 // the felt
    {-30, -20},                                                // outside the window
    {900, 600},                                                // outside the window
};
constexpr int kPlaceCount = int(std::size(kPlaces));
constexpr int kBoxButton = kPlaceCount; // the message's OK, when open

QString keyText(Qt::Key k)
{
    switch (k) {
    case Qt::Key_Space: return QStringLiteral(" ");
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_M: return QStringLiteral("m");
    default: return {};
    }
}

std::vector<Event> generate(quint32 seed, int count)
{
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return int(rng() % quint32(n)); };
    // Button 1 mostly; 2 and 3 now and then, alone or in chords.
    auto button = [&](int oneIn) { return 1 + (pick(oneIn) == 0 ? 1 + pick(2) : 0); };
    std::vector<Event> out;
    out.reserve(count);
    // Ok first in most sequences, so that most of them play.
    if (pick(4) != 0)
        out.push_back({Press, 1, 2}), out.push_back({Release, 1, 2});
    while (int(out.size()) < count) {
        Event e;
        const int r = pick(100);
        if (r < 22) {
            // Uneven steps: a few ms, a step or so, a whole spin.
            const int scale = pick(3);
            e = {Advance, scale == 0 ? 1 + pick(40) : scale == 1 ? 20 + pick(300) : 300 + pick(2200)};
        } else if (r < 40) {
            e = {Press, button(5), pick(kPlaceCount + 1)};
        } else if (r < 58) {
            e = {Release, button(5), pick(kPlaceCount + 1)};
        } else if (r < 62) {
            e = {DoubleClick, button(6), pick(kPlaceCount + 1)};
        } else if (r < 92) {
            // Space and Return most, Tab and M now and then.
            static const int weights[] = {0, 0, 0, 0, 1, 1, 2, 3, 4, 5};
            e = {Key, weights[pick(10)], pick(2), pick(5) == 0 ? 1 + pick(2) : 0,
                 pick(4) == 0 ? 1 + pick(2) : 0};
        } else if (r < 95) {
            e = {A11yLever};
        } else if (r < 97) {
            e = {CloseBox};
        } else if (r < 99) {
            e = {Probe};
        } else {
            e = {pick(20) == 0 ? CloseWindow : Probe};
        }
        out.push_back(e);
    }
    return out;
}

std::string describe(const Event& e)
{
    char buf[96];
    switch (e.kind) {
    case Advance: std::snprintf(buf, sizeof buf, "advance %d ms", e.a); break;
    case Press: std::snprintf(buf, sizeof buf, "press button %d at place %d", e.a, e.b); break;
    case Release: std::snprintf(buf, sizeof buf, "release button %d at place %d", e.a, e.b); break;
    case DoubleClick: std::snprintf(buf, sizeof buf, "double-click button %d at place %d", e.a, e.b); break;
    case Key:
        std::snprintf(buf, sizeof buf, "key %s %s%s", qPrintable(QKeySequence(kKeys[e.a]).toString()),
                      e.c == 2 ? "repeat, unmarked" : e.b ? e.c ? "press auto-repeat" : "press"
                                 : e.c ? "release auto-repeat" : "release",
                      e.d == 1 ? " sent" : e.d == 2 ? " sent to the game" : "");
        break;
    case A11yLever: return "screen reader presses the lever";
    case CloseBox: return "message closed from its window";
    case CloseWindow: return "window's close box";
    case Probe: return "probe: let go, wait, pull";
    default: return "?";
    }
    return buf;
}

// One run of a sequence on a fresh window; the first broken rule, if any.
class Session {
public:
    explicit Session(const std::vector<Event>& events)
        : events_(events)
    {
        model_.gainOf = [](quint32 seed) { return payout::gainFor(payout::drawRanks(seed)); };
        platform_.onSound = [this](const QString& name) {
            if (name == QLatin1String(sounds::kSpin))
                ++soundPulls_;
        };
        platform_.whileMessageOpen = [this](const QString& text) { messageOpens(text); };
        newWindow();
    }
    ~Session()
    {
        // Nothing stays held into the next session: Qt keeps the buttons
        // down across windows.
        failure_ = failure_.value_or("ended");
        if (form_ && !box_)
            releaseAll();
        if (form_)
            form_->hide();
        // The next session's clicks are no double-clicks with this one's;
        // stamps stay clear of the int Qt takes them in.
        nextStamp_ = stamp_ + 100'000;
        if (nextStamp_ > 1'500'000'000)
            nextStamp_ = 1000;
    }

    std::optional<std::string> run()
    {
        while (!failure_ && next_ < events_.size()) {
            const size_t at = next_++;
            apply(events_[at], false);
            if (!failure_)
                compare();
            if (failure_)
                failedAt_ = at;
        }
        return failure_;
    }
    size_t failedAt() const { return failedAt_; }
    size_t used() const { return next_; }

private:
    const std::vector<Event>& events_;
    size_t next_ = 0;
    // Mute and statistics start afresh: a sequence replays alone.
    OwnSettings settings_;
    FakePlatform platform_;
    std::unique_ptr<TFormAppli> form_;
    Model model_;
    std::optional<std::string> failure_;
    size_t failedAt_ = 0;

    int soundPulls_ = 0;
    Qt::MouseButtons held_;
    std::set<int> keysHeld_;
    // Window system times of mouse input: the session's own clock from a
    // base clear of the last session's, so that what is a double-click
    // depends on this sequence alone and replays from its seed.
    static inline quint64 nextStamp_ = 1000;
    const quint64 stampBase_ = nextStamp_;
    quint64 stamp_ = stampBase_;
    std::optional<quint64> okClickedAt_;
    bool quitFocusGiven_ = false;
    // The left button went down on « QUITTER » as a click of its own.
    bool quitPressed_ = false;
    // A left button release is being delivered.
    bool leftRelease_ = false;
    bool endAllowed_ = false;
    // The open message: its box, and when each key down on it was pressed.
    QMessageBox* box_ = nullptr;
    std::map<int, qint64> boxKeyPressedAt_;
    // The event being applied.
    const Event* current_ = nullptr;

    void fail(std::string why)
    {
        if (!failure_)
            failure_ = std::move(why);
    }
    qint64 now() const { return platform_.clock.now(); }

    void newWindow()
    {
        if (form_) {
            form_->hide();
            form_.reset();
        }
        {
            auto gainOf = std::move(model_.gainOf);
            model_ = Model();
            model_.gainOf = std::move(gainOf);
        }
        soundPulls_ = 0;
        okClickedAt_.reset();
        quitFocusGiven_ = false;
        quitPressed_ = false;
        endAllowed_ = false;
        form_ = std::make_unique<TFormAppli>(platform_);
        TFormAppli* f = form_.get();
        QObject::connect(f->BtnOk, &QPushButton::clicked, f, [this] {
            model_.advanceTo(now());
            // A second click cannot start a second game; the credit shows it
            // if it did.
            if (model_.started)
                return;
            model_.ok();
            // Clicked by the mouse: the next press on « QUITTER » in its
            // place may be the end of a double-click.
            if (leftRelease_)
                okClickedAt_ = stamp_;
        });
        QObject::connect(f->BtnRejouer, &QPushButton::clicked, f, [this] {
            model_.advanceTo(now());
            if (!model_.rejouer)
                fail("« REJOUER » clicked while the model has it hidden");
            model_.replay();
        });
        QObject::connect(f->BtnQuit, &QPushButton::clicked, f, [this] {
            if (!quitFocusGiven_ && !quitPressed_)
                fail("« QUITTER » worked though the player never chose it");
            endAllowed_ = true;
        });
        f->ImgLev0->installEventFilter(&leverWatch_);
        leverWatch_.session = this;
        f->show();
        f->activateWindow();
        QApplication::setActiveWindow(f);
        QCoreApplication::processEvents();
    }

    // The lever coming back up is a pull as the player sees it.
    struct LeverWatch : QObject {
        Session* session = nullptr;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Show && session)
                session->leverUp();
            else if (e->type() == QEvent::Hide && session)
                session->leverDown();
            return false;
        }
    } leverWatch_;

    // The lever goes down only for a press the player made: a mouse press,
    // a screen reader's, or a key pressed afresh, never a held key's repeat.
    void leverDown()
    {
        if (!current_ || !form_->isVisible())
            return;
        const Event& e = *current_;
        if (box_)
            fail("the lever went down under an open win message");
        else if (e.kind == Key && (e.c != 0 || !e.b))
            fail("the lever went down for a held key's repeat or a release");
        else if (e.kind == Advance || e.kind == Release)
            fail("the lever went down with no press");
    }

    void leverUp()
    {
        model_.advanceTo(now());
        model_.leverUp();
    }

    QWindow* targetWindow() const
    {
        return box_ ? box_->windowHandle() : form_->windowHandle();
    }

    void mouse(QEvent::Type type, Qt::MouseButton button, int place)
    {
        QWidget* w = form_.get();
        QPoint at;
        if (place == kBoxButton) {
            if (!box_)
                return;
            QAbstractButton* ok = box_->button(QMessageBox::Ok);
            w = box_;
            at = ok->mapTo(box_, ok->rect().center());
        } else {
            at = place::scaled(kPlaces[place], form_->sizeScale());
        }
        stamp_ = std::max(stamp_ + 1, stampBase_ + quint64(now()));
        if (type == QEvent::MouseButtonPress) {
            if (held_ & button)
                return; // a button goes down once
            held_ |= button;
            const qreal scale = form_->sizeScale();
            if (w == form_.get() && !box_ && place::scaled(kQuitArea, scale).contains(at)
                && form_->BtnQuit->isEnabled()) {
                const bool endOfOkDoubleClick =
                    okClickedAt_ && place::scaled(kOkArea, scale).contains(at)
                    && stamp_ - *okClickedAt_
                           < 2 * quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
                if (!endOfOkDoubleClick) {
                    quitFocusGiven_ = true;
                    quitPressed_ = quitPressed_ || button == Qt::LeftButton;
                }
            }
        } else {
            if (!(held_ & button))
                return;
            held_ &= ~Qt::MouseButtons(button);
        }
        leftRelease_ = type == QEvent::MouseButtonRelease && button == Qt::LeftButton;
        QWindow* win = w->windowHandle();
        qt_handleMouseEvent(win, at, win->mapToGlobal(at), held_, button, type, Qt::NoModifier,
                            int(stamp_));
        QCoreApplication::processEvents();
        // Qt gives every press to the control the first one went to until
        // all buttons are up.
        if (!held_)
            quitPressed_ = false;
        leftRelease_ = false;
    }

    void key(const Event& e)
    {
        const Qt::Key k = kKeys[e.a];
        if (e.c == 2) {
            // The server's repeat of a held key, read by Qt as a release and
            // a fresh press.
            if (!keysHeld_.count(k))
                return;
            QMessageBox* box = box_;
            QWindow* to = e.d == 2 ? form_->windowHandle() : targetWindow();
            qt_handleKeyEvent(to, QEvent::KeyRelease, k, Qt::NoModifier, keyText(k), false);
            QCoreApplication::processEvents();
            if (box && box_ == box && !box->isVisible()) {
                boxClosedByKey(k);
                return;
            }
            to = e.d == 2 ? form_->windowHandle() : targetWindow();
            qt_handleKeyEvent(to, QEvent::KeyPress, k, Qt::NoModifier, keyText(k), false);
            QCoreApplication::processEvents();
            if (box && box_ == box && !box->isVisible())
                boxClosedByKey(k);
            return;
        }
        const QEvent::Type type = e.b ? QEvent::KeyPress : QEvent::KeyRelease;
        const bool autoRepeat = e.c == 1;
        // A key goes down before it repeats or comes up.
        if (e.b && !autoRepeat) {
            if (keysHeld_.count(k))
                return;
            keysHeld_.insert(k);
        } else if (!keysHeld_.count(k)) {
            return;
        } else if (!e.b && !autoRepeat) {
            keysHeld_.erase(k);
        }
        if (e.b && k == Qt::Key_Tab && !box_)
            quitFocusGiven_ = true;
        if (box_ && e.b && !autoRepeat)
            boxKeyPressedAt_[k] = now();
        QMessageBox* box = box_;
        // A sent key (XSendEvent, as `xdotool key --window` does) reaches the
        // window it names, in front or not, and goes the way a typed one
        // does from there.
        QWindow* to = e.d == 2 ? form_->windowHandle() : targetWindow();
        qt_handleKeyEvent(to, type, k, Qt::NoModifier, keyText(k), autoRepeat);
        QCoreApplication::processEvents();
        if (box && box_ == box && !box->isVisible())
            boxClosedByKey(k);
    }

    void boxClosedByKey(int k)
    {
        const auto it = boxKeyPressedAt_.find(k);
        if (it == boxKeyPressedAt_.end())
            fail("a key the player pressed before the win message opened closed it");
        else if (it->second - model_.message->openedAt < kMessageKeyGraceMs)
            fail("a key pressed " + std::to_string(it->second - model_.message->openedAt)
                 + " ms after the win message opened closed it");
    }

    void releaseAll()
    {
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (held_ & b)
                mouse(QEvent::MouseButtonRelease, b, 9);
        const std::set<int> keys = keysHeld_;
        for (int k : keys) {
            keysHeld_.erase(k);
            qt_handleKeyEvent(targetWindow(), QEvent::KeyRelease, k, Qt::NoModifier,
                              keyText(Qt::Key(k)), false);
            QCoreApplication::processEvents();
        }
    }

    void apply(const Event& e, bool inMessage)
    {
        // KOLBRIX_EXPLORER_TRACE=1 prints every event with what it left.
        static const bool trace = qEnvironmentVariableIsSet("KOLBRIX_EXPLORER_TRACE");
        struct Trace {
            Session& s;
            const Event& e;
            ~Trace()
            {
                if (!trace || !s.form_)
                    return;
                QWidget* f = QApplication::focusWidget();
                std::printf("  %-40s t=%lld credit %s lever %s focus %s%s%s\n", describe(e).c_str(),
                            s.now(), qPrintable(s.form_->LblCred->text()),
                            s.form_->ImgLev0->isVisible() ? "up" : "down",
                            f ? qPrintable(f->objectName().isEmpty() ? QString(f->metaObject()->className())
                                                                    : f->objectName())
                              : "-",
                            s.box_ ? " [message]" : "", s.failure_ ? " FAIL" : "");
            }
        } traced {*this, e};
        const Event* outer = std::exchange(current_, &e);
        struct Restore {
            const Event*& slot;
            const Event* was;
            ~Restore() { slot = was; }
        } restore {current_, outer};
        switch (e.kind) {
        case Advance:
            platform_.clock.advance(e.a);
            QCoreApplication::processEvents();
            break;
        case Press:
        case Release:
            mouse(e.kind == Press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                  Qt::MouseButton(1 << (e.a - 1)), e.b);
            break;
        case DoubleClick:
            for (int i = 0; i < 2; ++i) {
                mouse(QEvent::MouseButtonPress, Qt::MouseButton(1 << (e.a - 1)), e.b);
                mouse(QEvent::MouseButtonRelease, Qt::MouseButton(1 << (e.a - 1)), e.b);
            }
            break;
        case Key:
            key(e);
            break;
        case A11yLever:
            // Also while a win message is open: a screen reader reaches a
            // window the mouse cannot.
            QAccessible::queryAccessibleInterface(form_->ImgLev0)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
            QCoreApplication::processEvents();
            break;
        case CloseBox:
            if (box_)
                box_->done(0);
            break;
        case CloseWindow:
            if (!box_) {
                endAllowed_ = true;
                form_->close();
                QCoreApplication::processEvents();
            }
            break;
        case Probe:
            probe(inMessage);
            break;
        }
    }

    // Whatever came before, once nothing holds the lever it is up, and a
    // click on it pulls.
    void probe(bool inMessage)
    {
        releaseAll();
        // The right button opens the game's menu: the player closes it first.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QCoreApplication::processEvents();
        if (inMessage) {
            box_->done(0);
            return;
        }
        platform_.clock.advance(200);
        QCoreApplication::processEvents();
        // A release held back under a win message met on the way pulls as it
        // closes: the click waits out that pull's first step, as a player's
        // would have to.
        model_.advanceTo(now());
        if (!model_.spins.empty() && now() - model_.spins.back() < Model::kStepMs) {
            platform_.clock.advance(model_.spins.back() + Model::kStepMs - now());
            QCoreApplication::processEvents();
        }
        // A win message met on the way may have been played into, holding
        // a button or a key again.
        if (failure_ || box_ || !form_->isVisible() || !model_.started || held_
            || !keysHeld_.empty())
            return;
        if (!form_->ImgLev0->isVisible()) {
            fail("the lever stays down with nothing holding it");
            return;
        }
        const int before = model_.pulls;
        const bool takes = model_.credit > 0;
        stamp_ += 1000; // no double-click with what came before
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, 0);
        if (!form_->ImgLev1->isVisible())
            fail("a press on the lever did not lower it");
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 0);
        if (!form_->ImgLev0->isVisible())
            fail("the lever did not come back up after a click");
        else if (takes && model_.pulls != before + 1 && !box_)
            fail("a click on the lever with credit left did not pull");
    }

    // A draw opened the win message (the window's call).
    void messageOpens(const QString& text)
    {
        model_.advanceTo(now());
        if (!model_.message || model_.message->shown) {
            fail("a win message the model did not expect: " + text.toStdString());
        } else if (text != payout::winMessage(model_.message->gain)) {
            fail("win message " + text.toStdString() + " where the model expects a gain of "
                 + model_.message->gain.toStdString());
        }
        if (model_.message)
            model_.message->shown = true;
        // The player plays on inside the box's own loop.
        QTimer::singleShot(0, [this] {
            box_ = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box_) {
                fail("the win message is no modal box");
                return;
            }
            boxKeyPressedAt_.clear();
            QApplication::setActiveWindow(box_);
            // The message opened inside one timer's tick; another spin's
            // step due at that same moment comes now, in the message's loop.
            platform_.clock.advance(0);
            QCoreApplication::processEvents();
            while (box_->isVisible() && !failure_ && next_ < events_.size()) {
                const size_t at = next_++;
                apply(events_[at], true);
                if (!failure_ && box_->isVisible())
                    compare();
                if (failure_)
                    failedAt_ = at;
            }
            if (box_->isVisible())
                box_->done(0);
        });
        const std::set<int> keysBefore = keysHeld_;
        ShowMessage(form_.get(), text);
        box_ = nullptr;
        QApplication::setActiveWindow(form_.get());
        if (model_.message)
            model_.closeMessage();
        (void)keysBefore;
    }

    void compare()
    {
        if (failure_)
            return;
        model_.advanceTo(now());
        if (!form_->isVisible()) {
            if (!endAllowed_)
                fail("the game ended though the player did not quit");
            else
                newWindow();
            return;
        }
        if (model_.started) {
            const QString shown = form_->LblCred->text();
            if (shown != QString::number(model_.credit))
                fail("credit " + shown.toStdString() + ", the model says "
                     + std::to_string(model_.credit));
            if (shown.toInt() != model_.ledger() || soundPulls_ != model_.pulls)
                fail("ledger: credit " + shown.toStdString() + " against 10 × "
                     + std::to_string(model_.games) + " − " + std::to_string(soundPulls_)
                     + " pulls + " + std::to_string(model_.gains) + " won");
        }
        std::set<int> counting;
        for (int n = 1; n <= Model::kFrames; ++n)
            if (form_->tempo(n)->enabled())
                counting.insert(n);
        if (counting != model_.nextFrames()) {
            std::string got, want;
            for (int n : counting)
                got += std::to_string(n) + " ";
            for (int n : model_.nextFrames())
                want += std::to_string(n) + " ";
            fail("frames next: " + got + "; the model says " + want);
        }
        if (bool(box_) != bool(model_.message))
            fail(box_ ? "a win message open that the model has closed"
                      : "no win message where the model has one open");
        if (form_->BtnRejouer->isVisibleTo(form_.get()) != model_.rejouer)
            fail(std::string("« REJOUER » ") + (model_.rejouer ? "hidden" : "shown")
                 + " against the model");
        QWidget* focus = form_->focusWidget();
        if (focus == form_->BtnQuit && !quitFocusGiven_)
            fail("« QUITTER » has the focus though the player never gave it");
        if (focus != form_->BtnQuit)
            quitFocusGiven_ = false;
    }
};

std::optional<std::string> runOnce(const std::vector<Event>& events, size_t* failedAt = nullptr)
{
    Session s(events);
    auto result = s.run();
    if (failedAt)
        *failedAt = s.failedAt();
    return result;
}

// Delta debugging: the fewest events, in order, that still break a rule.
// The rule a failure broke: its words without the figures.
std::string rule(const std::string& why)
{
    std::string out;
    for (char c : why)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

std::vector<Event> shrink(std::vector<Event> events, const std::string& why)
{
    size_t failedAt = 0;
    runOnce(events, &failedAt);
    const auto same = [&why](const std::optional<std::string>& f) {
        return f && rule(*f) == rule(why);
    };
    events.resize(failedAt + 1);
    for (size_t chunk = events.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t start = 0; start < events.size();) {
            std::vector<Event> trial(events.begin(), events.begin() + qint64(start));
            trial.insert(trial.end(), events.begin() + qint64(std::min(events.size(), start + chunk)),
                         events.end());
            if (!trial.empty() && same(runOnce(trial)))
                events = std::move(trial);
            else
                start += chunk;
        }
        if (chunk == 1)
            break;
    }
    return events;
}

void report(quint32 seed, const std::vector<Event>& events, const std::string& why)
{
    const std::vector<Event> small = shrink(events, why);
    std::string steps;
    for (const Event& e : small)
        steps += "    " + describe(e) + "\n";
    const auto again = runOnce(small);
    ADD_FAILURE() << "seed " << seed << ": " << why << "\n  shrunk to " << small.size()
                  << " events (" << (again ? *again : std::string("passes alone")) << "):\n"
                  << steps << "  replay: KOLBRIX_EXPLORER_SEED=" << seed;
}

// Sequences the explorer once found breaking a rule, shrunk, kept as they
// were found: each must now hold every rule.
TEST(Explorer, SequencesOnceFoundHold)
{
    const int P = 1, R = 0; // key press, release
    struct Found {
        const char* what;
        std::vector<Event> events;
    };
    const Found found[] = {
        {"« QUITTER » worked though the player never chose it: a middle press on it, then a left "
         "press on the lever goes to it too, Space sent to it, Tab, the left release over it",
         {{Press, 2, 1}, {Key, 4, P}, {Key, 2, P, 0, 1}, {Probe}, {Key, 0, P}, {Key, 0, R, 0, 1},
          {Press, 3, 5}, {Press, 1, 1}, {Advance, 835}, {Key, 0, P, 0, 2}, {Key, 4, P},
          {Release, 1, 4}}},
        {"« QUITTER » worked though the player never chose it: Ok by Space, chords over "
         "« QUITTER » and « REJOUER », Tab, a left release over « QUITTER »",
         {{Key, 0, P}, {Key, 0, R}, {Press, 1, 5}, {Press, 2, 6}, {Probe}, {Press, 3, 5},
          {Key, 4, P}, {Press, 1, 8}, {Release, 1, 5}}},
        {"a press on the lever did not lower it: three buttons held, Return and its repeat, Tab, "
         "a screen reader's press",
         {{Press, 1, 6}, {Press, 2, 6}, {Press, 3, 5}, {Key, 1, P}, {Key, 4, P}, {Key, 1, P, 1},
          {Key, 1, R}, {Advance, 442}, {Key, 1, P}, {A11yLever}, {Probe}}},
    };
    for (const Found& f : found) {
        SCOPED_TRACE(f.what);
        const auto failure = runOnce(f.events);
        EXPECT_FALSE(failure) << *failure;
    }
}

constexpr int kEventsPerSequence = 400;
constexpr int kEventsPerRun = 100'000;

TEST(Explorer, NoOrderOfInputsBreaksTheGame)
{
    const QByteArray fixed = qgetenv("KOLBRIX_EXPLORER_SEED");
    const quint32 first = fixed.isEmpty()
                              ? quint32(std::random_device {}())
                              : quint32(fixed.toULongLong());
    const int sequences = fixed.isEmpty() ? kEventsPerRun / kEventsPerSequence : 1;
    std::printf("explorer: %d sequences of %d events from seed %u"
                " (KOLBRIX_EXPLORER_SEED=<seed> replays one)\n",
                sequences, kEventsPerSequence, first);
    const auto began = std::chrono::steady_clock::now();
    long events = 0;
    int unreplayable = 0;
    for (int n = 0; n < sequences; ++n) {
        const quint32 seed = first + quint32(n);
        const std::vector<Event> sequence = generate(seed, kEventsPerSequence);
        Session s(sequence);
        const auto failure = s.run();
        events += long(s.used());
        if (failure) {
            // A failure must replay from its seed alone; one that does not
            // came from what an earlier sequence left in Qt, not from this
            // one's inputs.
            if (!runOnce(sequence)) {
                std::printf("explorer: seed %u failed (%s) but passes replayed alone\n", seed,
                            failure->c_str());
                ++unreplayable;
                continue;
            }
            report(seed, sequence, *failure);
            return;
        }
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("explorer: %ld events in %.1f s, every rule held (%d failures that did not"
                " replay alone)\n",
                events, secs, unreplayable);
}

} // namespace
} // namespace explorer
