#pragma once

#include <QColor>

// The game's colours, named once. The picture generator draws with them, the
// window paints its panel and boxes with them, and the tests recognise the
// pictures and the window by them; the real-display tests get them as JSON
// written from kNamed at build time.
namespace art {

// Pictures: table, levers, suits and icon.
inline constexpr QColor kBlack{0, 0, 0};
inline constexpr QColor kRimGrey{127, 127, 127};
inline constexpr QColor kLightGrey{195, 195, 195};
inline constexpr QColor kFelt{34, 177, 76};
inline constexpr QColor kKnobRed{136, 0, 21};
inline constexpr QColor kSuitRed{255, 0, 0};
inline constexpr QColor kWhite{255, 255, 255};

// The window's own surfaces, in the classic desktop scheme.
inline constexpr QColor kPanelGrey{105, 105, 105}; // 3-D dark shadow
inline constexpr QColor kRulesYellow{255, 255, 204};

// The mute mark: a dark, see-through badge that keeps its white loudspeaker
// legible on the felt, crossed out in red.
inline constexpr QColor kMuteBadge{0, 0, 0, 150};
inline constexpr QColor kMuteCross{235, 60, 50};

// A card face the deck lacks, drawn in its place: a white card with a grey
// edge, its index in black or in a card's red.
inline constexpr QColor kPlaceholderEdge{128, 128, 128};
inline constexpr QColor kCardRed{208, 0, 0};

struct NamedColour {
    const char* name;
    QColor colour;
};

// Every colour above, by the name the display tests use.
inline constexpr NamedColour kNamed[] = {
    {"black", kBlack},         {"rim_grey", kRimGrey},   {"light_grey", kLightGrey},
    {"felt", kFelt},           {"knob_red", kKnobRed},   {"suit_red", kSuitRed},
    {"white", kWhite},         {"panel_grey", kPanelGrey}, {"rules_yellow", kRulesYellow},
    {"mute_badge", kMuteBadge}, {"mute_cross", kMuteCross}, {"placeholder_edge", kPlaceholderEdge},
    {"card_red", kCardRed},
};

} // namespace art
