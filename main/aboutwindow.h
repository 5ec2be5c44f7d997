#pragma once

class QWidget;
class SideWindow;

// « À propos de Kolbrix »: the version, the licence, the card deck's credit
// and where the settings are kept.
SideWindow* makeAboutWindow(QWidget* game);
