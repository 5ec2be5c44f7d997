// How far each reel frame lands from its schedule, with the real timers, the
// real card deck and the real event loop: frame N of a spin is due N x 150 ms
// after the pull. The game runs on the test double of the platform with the
// system's timers, deck, sound and tick count behind it: the double records
// when each paint began and ended, and closes each win message after a
// moment as a player would.
//
//   bench_frames [--spins N] [--gap MS] [--verbose]
//
// Run it on a real display (Xvfb) or QT_QPA_PLATFORM=offscreen. Lines
// starting with "result" are for bench/report.sh.
#include "app/systemplatform.h"
#include "fakeplatform.h"
#include "main/formappli.h"
#include "platform/surface.h"
#include "platform/tickcount.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFramesPerSpin = 12;
constexpr int kFrameMs = 150;
constexpr int kCardsPerFrame = 4;
// A spin paints its twelve frames, then the four drawn cards.
constexpr int kPaintsPerSpin = (kFramesPerSpin + 1) * kCardsPerFrame;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A win message stays open this long, then is closed as a player would, so
// the run needs no one at the mouse.
constexpr int kMessageOpenMs = 300;

// When the window's card layer was painted on screen.
class ScreenPaints final : public QObject {
public:
    using QObject::QObject;
    std::vector<Clock::time_point> times;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            times.push_back(Clock::now());
        return false;
    }
};

struct Pull {
    Clock::time_point at;
    size_t firstPaint; // index into the recorded paints
};

struct Options {
    int spins = 20;
    int gapMs = 400;
    bool verbose = false;
};

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    // Nearest rank.
    const size_t rank = size_t(std::ceil(q * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void printStats(const char* key, const char* label, const std::vector<double>& values)
{
    const double median = quantile(values, 0.5);
    const double p95 = quantile(values, 0.95);
    const double max = values.empty() ? NAN : *std::max_element(values.begin(), values.end());
    const double min = values.empty() ? NAN : *std::min_element(values.begin(), values.end());
    std::printf("%-44s n=%-4zu min %7.2f  median %7.2f  p95 %7.2f  max %7.2f ms\n", label,
                values.size(), min, median, p95, max);
    std::printf("result %s.median %.3f\nresult %s.p95 %.3f\nresult %s.max %.3f\n", key, median,
                key, p95, key, max);
}

class Driver final : public QObject {
public:
    Driver(TFormAppli& form, FakePlatform& platform, ScreenPaints& screen, Options options)
        : form_(form)
        , platform_(platform)
        , screen_(screen)
        , options_(options)
    {
    }

    void start()
    {
        // As a player would: read the rules for a moment (the idle reels
        // tick meanwhile), click Ok, then pull.
        QTimer::singleShot(1500, this, [this] {
            form_.BtnOk->click();
            QTimer::singleShot(500, this, [this] { pull(); });
        });
    }

    int finish()
    {
        const std::vector<Paint>& paints = platform_.cardLib.paints;
        std::vector<double> painted, paintedWarm, paintedCold, onScreen, work;
        std::vector<std::vector<double>> byFrame(kFramesPerSpin + 1);
        for (size_t s = 0; s < pulls_.size(); ++s) {
            const Pull& pull = pulls_[s];
            for (int n = 1; n <= kFramesPerSpin; ++n) {
                const size_t first = pull.firstPaint + size_t(n - 1) * kCardsPerFrame;
                const size_t last = first + kCardsPerFrame - 1;
                if (last >= paints.size()) {
                    std::fprintf(stderr, "spin %zu: frame %d was never painted\n", s + 1, n);
                    return 1;
                }
                const Clock::time_point due = pull.at + std::chrono::milliseconds(n * kFrameMs);
                // A frame counts as painted once its fourth card is in the
                // window's layer.
                const double late = msBetween(due, paints[last].ended);
                painted.push_back(late);
                (s == 0 ? paintedCold : paintedWarm).push_back(late);
                byFrame[n].push_back(late);
                work.push_back(msBetween(paints[first].began, paints[last].ended));
                const auto shown = std::lower_bound(screen_.times.begin(), screen_.times.end(),
                                                    paints[last].ended);
                if (shown != screen_.times.end())
                    onScreen.push_back(msBetween(due, *shown));
            }
        }
        std::printf("%zu spins x %d frames, %lld win messages closed after %d ms\n",
                    pulls_.size(), kFramesPerSpin, qlonglong(platform_.messages().size()),
                    kMessageOpenMs);
        std::printf("result spins %zu\n", pulls_.size());
        printStats("painted", "frame painted, late by (all spins)", painted);
        printStats("painted_cold", "  first spin (faces not yet cached)", paintedCold);
        printStats("painted_warm", "  later spins (faces cached)", paintedWarm);
        printStats("screen", "frame on screen, late by (all spins)", onScreen);
        printStats("work", "time to paint one frame's four cards", work);
        if (options_.verbose) {
            std::printf("median lateness by frame number:\n");
            for (int n = 1; n <= kFramesPerSpin; ++n)
                std::printf("  frame %2d  %7.2f ms  (max %7.2f)\n", n, quantile(byFrame[n], 0.5),
                            *std::max_element(byFrame[n].begin(), byFrame[n].end()));
            std::printf("lateness of frame 12 by spin:\n");
            for (size_t s = 0; s < pulls_.size(); ++s)
                std::printf("  spin %2zu  %7.2f ms\n", s + 1, byFrame[kFramesPerSpin][s]);
        }
        return 0;
    }

private:
    TFormAppli& form_;
    FakePlatform& platform_;
    ScreenPaints& screen_;
    Options options_;
    std::vector<Pull> pulls_;

    bool atRest() const
    {
        for (int n = 1; n <= kFramesPerSpin; ++n)
            if (form_.tempo(n)->enabled())
                return false;
        return !form_.drawing();
    }

    void pull()
    {
        if (form_.LblCred->text() == u"0")
            form_.BtnRejouerClick();
        pulls_.push_back({Clock::now(), platform_.cardLib.paints.size()});
        form_.ImgLev0MouseDown();
        form_.ImgLev0MouseUp();
        if (!form_.Tempo1->enabled()) {
            std::fprintf(stderr, "the pull took no credit\n");
            QCoreApplication::exit(1);
            return;
        }
        QTimer::singleShot(kFramesPerSpin * kFrameMs + 100, this, [this] { awaitRest(); });
    }

    void awaitRest()
    {
        const size_t painted = platform_.cardLib.paints.size();
        if (painted < pulls_.back().firstPaint + kPaintsPerSpin || !atRest()) {
            QTimer::singleShot(50, this, [this] { awaitRest(); });
            return;
        }
        if (int(pulls_.size()) == options_.spins) {
            QCoreApplication::exit(finish());
            return;
        }
        QTimer::singleShot(options_.gapMs, this, [this] { pull(); });
    }
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--spins") == 0 && i + 1 < argc)
            options.spins = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--gap") == 0 && i + 1 < argc)
            options.gapMs = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--verbose") == 0)
            options.verbose = true;
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    // As the program sets it up.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    int rc;
    {
        SystemPlatform system;
        FakePlatform::Options real;
        real.timers = &system.timers();
        real.cards = &system.cards();
        real.showMessagesMs = kMessageOpenMs;
        real.play = [&system](const QString& name) { system.playSound(name); };
        FakePlatform platform(real);
        platform.tick = systemTickCount;
        TFormAppli form(platform);
        ScreenPaints screen;
        form.canvas().installEventFilter(&screen);
        form.show();
        Driver driver(form, platform, screen, options);
        driver.start();
        rc = app.exec();
        form.canvas().removeEventFilter(&screen);
    }
    return rc;
}
