// Placeholder until the deck painter lands.
#include "cards/svgcardlibrary.h"

struct SvgCardLibrary::Impl {};
SvgCardLibrary::SvgCardLibrary() = default;
SvgCardLibrary::~SvgCardLibrary() = default;
bool SvgCardLibrary::cdtInit(int* w, int* h) { *w = 71; *h = 96; return true; }
bool SvgCardLibrary::cdtDrawExt(Surface&, int, int, int, int, int, int, quint32) { return false; }
void SvgCardLibrary::cdtTerm() {}
