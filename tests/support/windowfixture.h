#pragma once

#include "fakeplatform.h"
#include "ownsettings.h"
#include "qtprinters.h"
#include "main/formappli.h"
#include "main/machine.h"
#include "main/payout.h"
#include "main/sounds.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// The real window on the offscreen platform, with time, sound, messages and
// the draw's seed in the test's hands.
struct WindowTest : ::testing::Test {
    // Each test starts unmuted, at 100 %, with no statistics: one that fails
    // halfway leaves nothing to the next.
    OwnSettings ownSettings;
    FakePlatform platform;
    std::unique_ptr<TFormAppli> form = std::make_unique<TFormAppli>(platform);

    void start() { form->BtnOk->click(); }
    // A press and release of the lever, as the window receives them.
    void pull()
    {
        form->ImgLev0MouseDown();
        form->ImgLev0MouseUp();
    }
    QString credit() const { return form->LblCred->text(); }
    void setCredit(const QString& c) { form->LblCred->setText(c); }
    // Every draw from now on is seeded with `seed`.
    void seedDraws(quint32 seed)
    {
        platform.tick = [seed] { return seed; };
    }
    // Paints made at one moment of the manual clock.
    std::vector<int> cardsPaintedAt(qint64 at) const
    {
        std::vector<int> out;
        for (const Paint& p : platform.cardLib.paints)
            if (p.at == at)
                out.push_back(p.card);
        return out;
    }
};

// How far the seed searches below look. The rarest gains first come up
// some 70000 seeds from 0; a search that finds nothing so far off means the
// draw can no longer give what the test needs.
inline constexpr quint32 kSeedSearchLimit = 300'000;

// The first tick count from `from` on whose draw gives these ranks. Throws,
// which fails the test that asked, when none does within the limit.
inline quint32 seedDrawing(const std::function<bool(const payout::Ranks&)>& wanted,
                           quint32 from = 0, const std::string& what = "the wanted ranks")
{
    for (quint32 s = from; s - from < kSeedSearchLimit; ++s)
        if (wanted(payout::drawRanks(s)))
            return s;
    throw std::runtime_error("no tick count from " + std::to_string(from) + " to "
                             + std::to_string(from + kSeedSearchLimit - 1) + " draws "
                             + what);
}

// The first tick count from `from` on whose draw pays `gain` ("" = none).
inline quint32 seedPaying(const QString& gain, quint32 from = 0)
{
    return seedDrawing([&gain](const payout::Ranks& r) { return payout::gainFor(r) == gain; },
                       from,
                       gain.isEmpty() ? std::string("a loss") : "a gain of " + gain.toStdString());
}
