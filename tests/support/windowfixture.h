#pragma once

#include "fakeplatform.h"
#include "main/formappli.h"
#include "main/machine.h"
#include "main/payout.h"
#include "main/sounds.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The real window on the offscreen platform, with time, sound, messages and
// the draw's seed in the test's hands.
struct WindowTest : ::testing::Test {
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

// The first tick count from `from` on whose draw pays `gain` ("" = none).
inline quint32 seedPaying(const QString& gain, quint32 from = 0)
{
    for (quint32 s = from;; ++s)
        if (payout::gainFor(payout::drawRanks(s)) == gain)
            return s;
}

// The first tick count from `from` on whose draw gives these ranks.
inline quint32 seedDrawing(const std::function<bool(const payout::Ranks&)>& wanted, quint32 from = 0)
{
    for (quint32 s = from;; ++s)
        if (wanted(payout::drawRanks(s)))
            return s;
}
