#include "cards/svgcardlibrary.h"

#include "cardslog.h"
#include "freememory.h"
#include "svgfaces.h"

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QResource>
#include <QSvgRenderer>

#include <memory>
#include <optional>
#include <utility>

namespace {

// The parsed deck, the worker's own: only its jobs touch it, one at a time.
// It is large (its portraits are detailed paths), so it is kept only while
// there are faces to make, and read again when more are wanted.
class SvgDeck final : public FaceSource {
public:
    explicit SvgDeck(std::optional<QByteArray> given)
        : given_(std::move(given))
    {
    }

    void ready() override { parsed(); }

    QImage make(int code, QSize size, quint32 background, bool& lacking) override
    {
        QSvgRenderer* svg = parsed();
        lacking = svg && !deckHasFace(*svg, code);
        return renderSvgFace(lacking ? nullptr : svg, code, size, QColor::fromRgb(background));
    }

    // On the thread that parsed it, whose allocator pool holds its pages.
    void letGo() override
    {
        if (!svg_ || !svg_->isValid())
            return;
        svg_.reset();
        giveBackFreeMemory();
        qCDebug(lcCards) << "Card deck let go until another size is wanted";
    }

private:
    // The deck, parsed now if it is not; null when it cannot be read.
    QSvgRenderer* parsed()
    {
        if (!svg_) {
            if (!read_)
                qCDebug(lcCards) << "Parsing the card deck";
            QElapsedTimer clock;
            clock.start();
            parse();
            qCDebug(lcCards).noquote() << (read_ ? "Card deck read again in" : "Card deck parsed in")
                                       << clock.elapsed() << "ms";
            if (!read_ && !svg_->isValid())
                qCWarning(lcCards) << "The card deck could not be read; cards are drawn as placeholders";
            read_ = true;
        }
        return svg_->isValid() ? &*svg_ : nullptr;
    }

    // The deck given, or the built-in one where the program holds it, not a
    // copy: rcc stores the gzip'd file as it is, and the parser, given it
    // in memory, tells gzip'd from plain.
    void parse()
    {
        if (given_) {
            svg_.emplace(*given_);
            return;
        }
        const QResource builtIn(QStringLiteral(":/cards/deck"));
        if (builtIn.compressionAlgorithm() != QResource::NoCompression) {
            svg_.emplace(builtIn.uncompressedData());
            return;
        }
        svg_.emplace(QByteArray::fromRawData(reinterpret_cast<const char*>(builtIn.data()),
                                             qsizetype(builtIn.size())));
        // Read through, it is not needed again until the deck is.
        forgetReadPages(builtIn.data(), std::size_t(builtIn.size()));
    }

    std::optional<QByteArray> given_;
    std::optional<QSvgRenderer> svg_;
    bool read_ = false;
};

} // namespace

SvgCardLibrary::SvgCardLibrary()
    : SvgCardLibrary(Options{})
{
}

SvgCardLibrary::SvgCardLibrary(const QByteArray& deckSvg)
    : SvgCardLibrary(Options{deckSvg, nullptr})
{
}

SvgCardLibrary::SvgCardLibrary(Options options)
    : FaceCardLibrary(std::make_unique<SvgDeck>(std::move(options.deck)),
                      std::move(options.beforeEachFace))
{
}
