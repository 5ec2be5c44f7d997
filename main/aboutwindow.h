#pragma once

class QWidget;

// « À propos de Kolbrix »: the version, the licence, the card deck's credit
// and where the settings are kept.
QWidget* MakeAboutWindow(QWidget* parent);
