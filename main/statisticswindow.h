#pragma once

#include "main/sidewindow.h"
#include "main/statistics.h"

#include <QString>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QLabel;

// « Statistiques »: every figure as text, for this game and all games, the
// pay table's lines beside what the par sheet expects, a chart of this
// game's credit, and « Remettre à zéro », which asks first.
class StatisticsWindow : public SideWindow {
    Q_OBJECT
public:
    StatisticsWindow(Statistics& stats, QWidget* game);

    // The label showing a figure, by its object name (for tests and
    // screen readers alike, the figures are plain text).
    QLabel* figure(const QString& name) const;

private:
    Statistics& stats_;
    QWidget* chart_;
    QLabel* notice_;
    // Each figure's label, and what it shows.
    std::vector<std::pair<QLabel*, std::function<QString()>>> figures_;
    void refresh();
    void askReset();
};
