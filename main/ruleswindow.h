#pragma once

class QLabel;
class QWidget;
class SideWindow;

// « Règles du jeu »: the rules again, word for word and in the same box as
// the information panel `panel` of `game` shows them at the game's size,
// and the pay table.
SideWindow* makeRulesWindow(QWidget* game, const QLabel* panel);
