#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <deque>
#include <functional>
#include <utility>

class QThread;
class StatisticsStore;

// What the player has done and won, counted from the game's own events:
// for this game (since the window opened) and for all games. All games'
// figures live in the settings (settings::kStatsGroup), where each event is
// added as the game goes by a writer on a thread of its own: the game's
// thread never waits on the file, and a game that is killed loses at most
// the event under way. Games open side by side add to the same figures.
class Statistics : public QObject {
    Q_OBJECT
public:
    static constexpr int kLines = 12; // the pay table's lines

    struct Tally {
        qint64 pulls = 0;   // pulls that took a credit
        qint64 draws = 0;   // their draws, decided
        qint64 wins = 0;    // draws that paid
        qint64 won = 0;     // credits won
        qint64 biggest = 0; // the biggest single gain
        qint64 longestDry = 0; // the longest run of draws without a win
        qint64 dry = 0;        // the run going on now
        qint64 refills = 0;
        std::array<qint64, kLines> lineWins {}; // by line of the pay table
        // One credit per pull.
        qint64 spent() const { return pulls; }
        friend bool operator==(const Tally&, const Tally&) = default;
    };

    // What a run of events adds to a tally, whatever the tally held: its
    // counts from nothing, and the draws it lost before its first win (all
    // of them when none won), which lengthen the run the tally had going.
    // The writer adds runs of events to the file with these.
    struct Delta {
        Tally counts;
        qint64 leadDry = 0;
        friend bool operator==(const Delta&, const Delta&) = default;
    };
    static void apply(Tally& tally, const Delta& delta);
    // `delta` now adds what it added and then what `next` adds.
    static void append(Delta& delta, const Delta& next);
    static Delta pull();
    static Delta draw(int line); // -1: nothing won
    static Delta refill();

    // No honest count goes beyond this: a pull takes at least 1.8 s, so two
    // thousand million of them are some 114 years of play without a pause.
    // Stored figures above it (or above what that many draws can win) are
    // damage, as are negative ones and ones that are no number.
    static constexpr qint64 kMostPulls = 2'000'000'000;

    explicit Statistics(QObject* parent);
    // Writes what is left to write, and waits for it.
    ~Statistics() override;

    // The game's events: a pull has taken a credit; a draw paid `line` of
    // the pay table (-1: nothing) and left the credit at `credit`; « REJOUER »
    // refilled the credit.
    void pulled(int credit);
    void drawn(int line, int credit);
    void refilled(int credit);
    // Forgets everything, this game's and all games'.
    void reset();

    const Tally& game() const { return game_; }
    // As last written, with the events not written yet.
    const Tally& all() const { return all_; }
    // The credit after each event of this game, from before its first pull.
    const QList<int>& creditHistory() const { return credits_; }

    // The settings keys whose stored value was no count: each figure
    // started afresh from nothing. Empty while the file is sound.
    const QStringList& damaged() const { return damaged_; }
    // Whether the figures reach the settings file: false after a write
    // that failed (the figures are kept in memory and written at the next
    // event that can be), true again once one succeeds.
    bool kept() const { return kept_; }
    // The settings file.
    QString fileName() const { return fileName_; }

    // Asks the writer whether the file can be written; `changed` tells.
    void checkKept();
    // Keeps one of the game's other settings (the mute, the size): written
    // by the same writer, off the game's thread and under the same lock.
    void keepSetting(const char* key, const QVariant& value);
    // Returns once every event so far is written or has failed to be, and
    // this object knows how it went.
    void flush();

signals:
    void changed();

private:
    friend class StatisticsStore;
    struct Report;
    Tally game_;
    Tally base_; // all games as the writer last told them
    Tally all_;  // base_ and the events sent after it
    QList<int> credits_;
    QStringList damaged_;
    bool kept_ = true;
    QString fileName_;
    // Events sent to the writer, by number, until it tells of them.
    quint64 sent_ = 0;
    quint64 resetAt_ = 0;
    std::deque<std::pair<quint64, Delta>> unwritten_;
    QThread* thread_;
    StatisticsStore* store_;
    void count(const Delta& delta);
    void reported(const Report& report);
    void toStore(std::function<void(StatisticsStore&)> work);
};
