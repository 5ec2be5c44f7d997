// A reel frame paints four cards. Once their faces are cached, that should
// cost about what copying the same pixels from memory costs. Then what the
// deck costs before its faces are cached: the first face from a cold
// library, its parse included, and the idle reels' first frame, painted a
// second after start while the deck was parsed in the background.
//
//   bench_cards [--deck=PATH]... [benchmark options]
//
// Each --deck (an SVG deck, plain or gzip'd, such as another deck of the
// card data package) is measured beside the built-in one, in the same run.
#include "cards/svgcardlibrary.h"
#include "densesurface.h"
#include "platform/surface.h"

#include <QApplication>
#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QSize kWindow(810, 512);
// The window's card layer covers the four reels' cards alone.
const QRect kReels(85, 175, 550, 150);
constexpr int kCardXs[] = {85, 235, 385, 535};
constexpr int kCardY = 175;
constexpr int kCardWidth = 100;
constexpr int kCardHeight = 150;
constexpr int kCodes[] = {0, 17, 38, 51};
// What the idle reels show: ace of clubs, two of diamonds, three of hearts,
// four of spades.
constexpr int kIdleCodes[] = {0, 5, 10, 15};
// The idle reels are first painted this long after the window is made.
constexpr int kIdleMs = 1000;

// Until the faces painted are on the surface, not their stand-ins.
void waitForFaces(SvgCardLibrary& cards)
{
    while (cards.awaitingFaces())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void paintFrame(SvgCardLibrary& cards, Surface& surface, const int (&codes)[4] = kCodes)
{
    for (int i = 0; i < 4; ++i)
        cards.cdtDrawExt(surface, kCardXs[i], kCardY, kCardWidth, kCardHeight, codes[i], 0, 0xFFFFFF);
    waitForFaces(cards);
}

double secondsSince(Clock::time_point begin)
{
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Argument: device pixel ratio.
void BM_PaintFrameFromCache(benchmark::State& state)
{
    QWidget parent;
    DenseSurface surface(&parent, kReels.size(), qreal(state.range(0)));
    surface.move(kReels.topLeft());
    SvgCardLibrary cards;
    paintFrame(cards, surface); // waits for the parse and fills the cache
    for (auto _ : state) {
        paintFrame(cards, surface);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_PaintFrameFromCache)->Arg(1)->Arg(2);

// The floor: four ready images drawn with one painter, no lookup, no card.
void BM_BlitFrame(benchmark::State& state)
{
    const int dpr = int(state.range(0));
    QImage target(kReels.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    target.fill(Qt::transparent);
    QImage faces[4];
    for (int i = 0; i < 4; ++i) {
        faces[i] = QImage(QSize(kCardWidth, kCardHeight) * dpr, QImage::Format_ARGB32_Premultiplied);
        faces[i].setDevicePixelRatio(dpr);
        faces[i].fill(QColor::fromHsv(i * 90, 200, 200));
    }
    for (auto _ : state) {
        QPainter p(&target);
        for (int i = 0; i < 4; ++i)
            p.drawImage(QPoint(kCardXs[i], kCardY) - kReels.topLeft(), faces[i]);
        p.end();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_BlitFrame)->Arg(1)->Arg(2);

// The built-in deck (no file), or one read from a file.
struct Deck {
    std::string name;
    std::optional<QByteArray> svg;

    std::unique_ptr<SvgCardLibrary> library() const
    {
        return svg ? std::make_unique<SvgCardLibrary>(*svg) : std::make_unique<SvgCardLibrary>();
    }
};

// The first face from a cold library: the wait for the deck's parse, begun
// by this very call, and the face's rendering.
void BM_FirstFace(benchmark::State& state, const Deck& deck)
{
    QWidget parent;
    Surface surface(&parent, kReels.size());
    surface.move(kReels.topLeft());
    for (auto _ : state) {
        const Clock::time_point begin = Clock::now();
        auto cards = deck.library();
        cards->cdtDrawExt(surface, kCardXs[0], kCardY, kCardWidth, kCardHeight, kIdleCodes[0], 0,
                          0xFFFFFF);
        waitForFaces(*cards);
        state.SetIterationTime(secondsSince(begin));
    }
}

// As in the game: the library is made, the window's first frame is painted,
// the event loop runs for a second, then the idle reels are painted. Timed is
// that paint, all of which makes the idle frame late.
void BM_FirstIdleFrame(benchmark::State& state, const Deck& deck)
{
    for (auto _ : state) {
        auto cards = deck.library();
        QWidget window;
        Surface surface(&window, kReels.size());
        surface.move(kReels.topLeft());
        window.resize(kWindow);
        window.grab();
        QEventLoop idle;
        QTimer::singleShot(kIdleMs, &idle, &QEventLoop::quit);
        idle.exec();

        const Clock::time_point begin = Clock::now();
        paintFrame(*cards, surface, kIdleCodes);
        state.SetIterationTime(secondsSince(begin));
    }
}

// Takes the --deck options out of the command line.
std::vector<Deck> decksToMeasure(int& argc, char** argv)
{
    std::vector<Deck> decks {{"built-in", std::nullopt}};
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--deck=", 7) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const QString path = QString::fromLocal8Bit(argv[i] + 7);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "bench_cards: cannot read %s\n", qPrintable(path));
            std::exit(2);
        }
        decks.push_back({QFileInfo(path).fileName().toStdString(), file.readAll()});
    }
    argc = kept;
    argv[argc] = nullptr;
    return decks;
}

} // namespace

int main(int argc, char** argv)
{
    for (const Deck& deck : decksToMeasure(argc, argv)) {
        benchmark::RegisterBenchmark(("BM_FirstFace/" + deck.name).c_str(),
                                     [deck](benchmark::State& state) { BM_FirstFace(state, deck); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
        benchmark::RegisterBenchmark(("BM_FirstIdleFrame/" + deck.name).c_str(),
                                     [deck](benchmark::State& state) { BM_FirstIdleFrame(state, deck); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
