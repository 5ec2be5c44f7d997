#pragma once

#include <QSettings>
#include <QString>

// Where the game keeps what outlives a run: every key it writes, and the
// one way to the settings object, ~/.config/kolbrix/kolbrix.conf on Linux.
namespace settings {

// The program's names, which place the file: the program sets them once,
// before anything opens the settings (QCoreApplication::setOrganizationName,
// setApplicationName).
inline constexpr char kOrganization[] = "kolbrix";
inline constexpr char kApplication[] = "kolbrix";

// The M key's mute: true or false.
inline constexpr char kMuted[] = "sound/muted";
// The size choice: 100, 125, 150, 200, or 0 to fit the screen.
inline constexpr char kSize[] = "window/size";

// All games' statistics, counts under one group.
inline constexpr char kStatsGroup[] = "stats";
inline constexpr char kPulls[] = "stats/pulls";
inline constexpr char kDraws[] = "stats/draws";
inline constexpr char kWins[] = "stats/wins";
inline constexpr char kWon[] = "stats/won";
inline constexpr char kBiggest[] = "stats/biggest";
inline constexpr char kLongestDry[] = "stats/longestDry";
inline constexpr char kDry[] = "stats/dry";
inline constexpr char kRefills[] = "stats/refills";
// Wins by line of the pay table, "stats/line1" to "stats/line12".
QString lineWinsKey(int line);

// The game's settings: one object per thread that uses them.
QSettings open();

} // namespace settings
