// Writes tools/odds.h for the statistics window: the par sheet's figures,
// worked out once at build time so the game carries no exact arithmetic.
// usage: kolbrix-odds OUTPUT
#include "tools/parsheet.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// As the statistics window shows them.
std::string french(std::string s)
{
    for (char& c : s)
        if (c == '.')
            c = ',';
    return s;
}

// Enough digits for the compiler to read back the same double. The program
// never sets a locale, so the point is a point.
std::string exactDouble(double d)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", d);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kolbrix-odds OUTPUT\n";
        return 2;
    }
    const parsheet::Sheet sheet = parsheet::compute();
    const parsheet::Fixed hits = parsheet::Fixed::ofCount(sheet.hits);

    std::string out =
        "#pragma once\n"
        "// Made at build time by kolbrix-odds from the pay table: the par sheet's exact figures, "
        "rounded.\n"
        "namespace odds {\n"
        "inline constexpr char kReturnPercent[] = \"" +
        french(sheet.returnToPlayer.times(100).toString(2)) +
        "\";   // French decimal comma, 2 places, half up\n"
        "inline constexpr char kHitOneIn[] = \"" +
        french(parsheet::oneIn(sheet.hits, 2)) +
        "\";        // 1 in this many draws wins, 2 places\n"
        "inline constexpr double kHitRate = " +
        exactDouble(hits.toDouble()) + ";      // full double precision\n" +
        "inline constexpr double kLineProbability[" + std::to_string(sheet.rows.size()) +
        "] = {     // per pay-table line, in kPaytable order\n";
    for (const parsheet::Line& line : sheet.rows)
        out += "    " + exactDouble(parsheet::Fixed::ofCount(line.count).toDouble()) + ", // " +
               line.outcome + "\n";
    out += "};\n}\n";

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    if (!file) {
        std::cerr << "kolbrix-odds: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
