#pragma once

class QWidget;

// The rules again, word for word as the information panel showed them, and
// the pay table, in a window of their own.
QWidget* MakeRulesWindow(QWidget* parent);
