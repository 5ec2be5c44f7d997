#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QSettings;

// What the player has done and won, counted from the game's own events:
// for this game (since the window opened) and for all games, the latter
// kept in the settings under "stats/", read as the window opens and written
// as it goes.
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

    explicit Statistics(QObject* parent);
    ~Statistics() override;

    // The game's events: a pull has taken a credit; a draw paid `line` of
    // the pay table (-1: nothing) and left the credit at `credit`; « REJOUER »
    // refilled the credit.
    void Pulled(int credit);
    void Drawn(int line, int credit);
    void Refilled(int credit);
    // Forgets everything, this game's and all games'.
    void Reset();

    const Tally& game() const { return game_; }
    const Tally& all() const { return all_; }
    // The credit after each event of this game, from before its first pull.
    const QList<int>& creditHistory() const { return credits_; }

signals:
    void changed();

private:
    Tally game_;
    Tally all_;
    QList<int> credits_;
    QSettings* settings_;
    // Tells the window; Store() writes all games' figures to the settings.
    void Tell();
    void Store();
};

// The par sheet's figures that the statistics are set beside: exact, from
// the pay table and the draw's scaling.
struct Odds {
    QString returnPercent;  // "59,52"
    QString hitOneIn;       // "17,07"
    double hitRate = 0;
    std::array<double, Statistics::kLines> lineProbability {};
};
// Worked out once, on first use.
const Odds& TheOdds();

// The statistics window: every figure as text, the pay table's lines beside
// what the par sheet expects, and a chart of this game's credit.
class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    StatisticsWindow(Statistics& stats, QWidget* parent);

    // The label showing a figure, by its object name (for tests and
    // screen readers alike, the figures are plain text).
    QLabel* figure(const QString& name) const;

private:
    Statistics& stats_;
    QWidget* chart_;
    void Refresh();
};

// French name of a pay table line: « Carré d'As », « Paire rouge de Dix ».
QString LineName(int line);
