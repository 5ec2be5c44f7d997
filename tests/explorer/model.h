#pragma once

// The machine as a player sees it, written apart from the window: what the
// credit must be, which frame each spin shows, when a draw is due, when a
// win message opens and what its closing adds. The explorer tells it what
// the player did and when; it answers what the window must show.
//
// Its rules:
//  - « Ok » starts a game with 10 credits; « REJOUER » at 0 gives 10 again;
//  - a pull (the lever coming back up) takes one credit and starts a spin,
//    unless the credit is 0 or the last spin's first frame still waits, in
//    which case it takes nothing;
//  - a spin shows frame n at n steps after its pull and draws at frame 12,
//    seeded with the tick count of that moment;
//  - a draw that wins opens the message; a draw due while a message is
//    open waits, and runs, in turn, once the message closes;
//  - closing the message adds the gain to the credit as it stands then;
//  - « REJOUER » shows when a pull takes the last credit, and goes when a
//    draw ends with credit left, or when it is clicked.
#include <QString>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace explorer {

struct Model {
    static constexpr int kStartCredit = 10;
    static constexpr int kStepMs = 150;
    static constexpr int kFrames = 12;

    // What a draw seeded so wins, "" for nothing: the pay table's answer.
    std::function<QString(quint32 seed)> gainOf;

    bool started = false;
    int credit = 0;
    bool rejouer = false;
    // The ledger's terms.
    int games = 0; // times 10 credits were given
    int pulls = 0;
    int gains = 0;

    std::vector<qint64> spins; // when each spin under way was pulled
    std::deque<quint32> waiting; // seeds of draws waiting for the message

    struct Message {
        qint64 openedAt;
        QString gain;
        bool shown = false; // the window has opened it
    };
    std::optional<Message> message;
    qint64 now = 0;

    void ok()
    {
        started = true;
        credit = kStartCredit;
        ++games;
    }

    void replay()
    {
        if (credit == 0) {
            credit = kStartCredit;
            ++games;
        }
        rejouer = false;
    }

    // The lever came back up at `now`. Returns whether it took a credit.
    bool leverUp()
    {
        if (!spins.empty() && now - spins.back() < kStepMs)
            return false;
        if (credit == 0)
            return false;
        if (credit == 1)
            rejouer = true;
        --credit;
        ++pulls;
        spins.push_back(now);
        return true;
    }

    // Time goes on to `t`: spins reach their draws in pull order.
    void advanceTo(qint64 t)
    {
        while (!spins.empty() && spins.front() + kFrames * kStepMs <= t) {
            now = spins.front() + kFrames * kStepMs;
            spins.erase(spins.begin());
            const quint32 seed = quint32(now);
            if (message)
                waiting.push_back(seed);
            else
                draw(seed);
        }
        now = t;
    }

    // The frames whose step is next for some spin: the timers that count.
    std::set<int> nextFrames() const
    {
        std::set<int> out;
        for (qint64 s : spins)
            out.insert(int((now - s) / kStepMs) + 1);
        return out;
    }

    void closeMessage()
    {
        const Message m = *message;
        message.reset();
        credit += m.gain.toInt();
        gains += m.gain.toInt();
        afterDraw();
        while (!message && !waiting.empty()) {
            const quint32 seed = waiting.front();
            waiting.pop_front();
            draw(seed);
        }
    }

    // The ledger: what the credit must be from what was given, taken, won.
    int ledger() const { return kStartCredit * games - pulls + gains; }

private:
    void draw(quint32 seed)
    {
        const QString gain = gainOf(seed);
        if (!gain.isEmpty()) {
            message = Message {now, gain};
            return;
        }
        afterDraw();
    }
    void afterDraw()
    {
        if (credit != 0)
            rejouer = false;
    }
};

} // namespace explorer
