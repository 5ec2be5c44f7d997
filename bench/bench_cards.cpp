// A reel frame paints four cards. Once their faces are cached, that should
// cost about what copying the same pixels from memory costs.
#include "cards/svgcardlibrary.h"
#include "densesurface.h"
#include "platform/surface.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

const QSize kWindow(810, 512);
constexpr int kCardXs[] = {85, 235, 385, 535};
constexpr int kCardY = 175;
constexpr int kCardWidth = 100;
constexpr int kCardHeight = 150;
constexpr int kCodes[] = {0, 17, 38, 51};

void paintFrame(SvgCardLibrary& cards, Surface& surface)
{
    for (int i = 0; i < 4; ++i)
        cards.cdtDrawExt(surface, kCardXs[i], kCardY, kCardWidth, kCardHeight, kCodes[i], 0, 0xFFFFFF);
}

// Argument: device pixel ratio.
void BM_PaintFrameFromCache(benchmark::State& state)
{
    QWidget parent;
    DenseSurface surface(&parent, kWindow, qreal(state.range(0)));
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
    QImage target(kWindow * dpr, QImage::Format_ARGB32_Premultiplied);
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
            p.drawImage(QPoint(kCardXs[i], kCardY), faces[i]);
        p.end();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_BlitFrame)->Arg(1)->Arg(2);

} // namespace

int main(int argc, char** argv)
{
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
