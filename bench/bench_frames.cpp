// How far each reel frame lands from its schedule, with the real timers, the
// real card deck and the real event loop: frame N of a spin is due N x 150 ms
// after the pull. The game runs on the system platform; only the card
// library is wrapped, to timestamp each paint, and win messages are closed
// after a moment as a player would.
//
//   bench_frames [--spins N] [--gap MS] [--verbose]
//
// Run it on a real display (Xvfb) or QT_QPA_PLATFORM=offscreen. Lines
// starting with "result" are for bench/report.sh.
#include "app/systemplatform.h"
#include "main/formappli.h"
#include "platform/cardlibrary.h"
#include "platform/platform.h"
#include "platform/surface.h"

#include <QApplication>
#include <QDialog>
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

// Forwards to the real card library, noting when each paint began and ended.
class TimedCards final : public CardLibrary {
public:
    struct Paint {
        Clock::time_point begin;
        Clock::time_point end;
    };

    explicit TimedCards(CardLibrary& real) : real_(real) {}

    bool cdtInit(int* width, int* height) override { return real_.cdtInit(width, height); }
    bool cdtDrawExt(Surface& dc, int x, int y, int dx, int dy, int card, int mode,
                    quint32 background) override
    {
        const Clock::time_point begin = Clock::now();
        const bool ok = real_.cdtDrawExt(dc, x, y, dx, dy, card, mode, background);
        paints.push_back({begin, Clock::now()});
        return ok;
    }
    void cdtTerm() override { real_.cdtTerm(); }

    std::vector<Paint> paints;

private:
    CardLibrary& real_;
};

// The system platform with the card library wrapped. A win message stays
// open for a moment and is then closed, so the run needs no one at the mouse.
class TimedPlatform final : public Platform {
public:
    TimerEngine& timers() override { return real_.timers(); }
    CardLibrary& cards() override { return cards_; }
    void showMessage(QWidget* parent, const QString& text) override
    {
        ++messages;
        QTimer::singleShot(kMessageOpenMs, qApp, [this] { closeMessage(); });
        real_.showMessage(parent, text);
    }
    void playSound(const QString& name) override { real_.playSound(name); }
    quint32 tickCount() override { return real_.tickCount(); }

    TimedCards& timedCards() { return cards_; }
    int messages = 0;

private:
    static constexpr int kMessageOpenMs = 300;
    SystemPlatform real_;
    TimedCards cards_ {real_.cards()};

    void closeMessage()
    {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            box->done(0);
        else
            QTimer::singleShot(20, qApp, [this] { closeMessage(); });
    }
};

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
    size_t firstPaint; // index into TimedCards::paints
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
    Driver(TFormAppli& form, TimedPlatform& platform, ScreenPaints& screen, Options options)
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
        auto& paints = platform_.timedCards().paints;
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
                const double late = msBetween(due, paints[last].end);
                painted.push_back(late);
                (s == 0 ? paintedCold : paintedWarm).push_back(late);
                byFrame[n].push_back(late);
                work.push_back(msBetween(paints[first].begin, paints[last].end));
                const auto shown = std::lower_bound(screen_.times.begin(), screen_.times.end(),
                                                    paints[last].end);
                if (shown != screen_.times.end())
                    onScreen.push_back(msBetween(due, *shown));
            }
        }
        std::printf("%zu spins x %d frames, %d win messages closed after 300 ms\n",
                    pulls_.size(), kFramesPerSpin, platform_.messages);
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
    TimedPlatform& platform_;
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
        pulls_.push_back({Clock::now(), platform_.timedCards().paints.size()});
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
        const size_t painted = platform_.timedCards().paints.size();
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
        TimedPlatform platform;
        TFormAppli form(platform);
        ScreenPaints screen;
        form.Canvas().installEventFilter(&screen);
        form.show();
        Driver driver(form, platform, screen, options);
        driver.start();
        rc = app.exec();
        form.Canvas().removeEventFilter(&screen);
    }
    return rc;
}
