// The mute: the M key turns the game's sound off and on again, and the
// choice is kept for the next run. While the sound is off, a small mark in
// the table's top left corner says so; while it is on, the window looks as
// it always has. Screen readers read the mark's name, « Son coupé » or
// « Son activé », and hear of each change.
#include "main/formappli.h"

#include "main/places.h"
#include "main/settings.h"
#include "main/statistics.h"
#include "platform/keyrepeat.h"
#include "platform/platform.h"
#include "resources/art/palette.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QApplication>
#include <QKeyEvent>

#include <functional>

namespace {


// Paints a crossed-out loudspeaker while the sound is off, nothing while it
// is on: then it lets the mouse through and the table shows as before.
class MuteMark final : public QLabel {
public:
    explicit MuteMark(QWidget* parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("ImgSonCoupe"));
        setGeometry(place::ImgSonCoupe);
        setFocusPolicy(Qt::NoFocus);
        setMuted(false);
    }

    void setMuted(bool muted)
    {
        muted_ = muted;
        setAttribute(Qt::WA_TransparentForMouseEvents, !muted);
        setToolTip(muted ? QStringLiteral("Son coupé") : QString());
        // Each change of name tells the screen reader.
        setAccessibleName(muted ? QStringLiteral("Son coupé") : QStringLiteral("Son activé"));
        setAccessibleDescription(muted ? QStringLiteral("Touche M : rétablir le son")
                                       : QStringLiteral("Touche M : couper le son"));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!muted_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Drawn in the mark's size at 100 %, scaled with the window.
        const QSizeF unit = QSizeF(place::ImgSonCoupe.size());
        p.scale(width() / unit.width(), height() / unit.height());
        // A dark badge keeps the white glyph legible on the green felt.
        p.setPen(Qt::NoPen);
        p.setBrush(art::kMuteBadge);
        p.drawRoundedRect(QRectF(QPointF(0, 0), unit), 6, 6);

        const qreal h = unit.height();
        QPainterPath speaker;
        speaker.moveTo(6, h * 0.38);
        speaker.lineTo(10, h * 0.38);
        speaker.lineTo(16, h * 0.18);
        speaker.lineTo(16, h * 0.82);
        speaker.lineTo(10, h * 0.62);
        speaker.lineTo(6, h * 0.62);
        speaker.closeSubpath();
        p.setBrush(art::kWhite);
        p.drawPath(speaker);

        QPen cross(art::kMuteCross, 2.5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(cross);
        const QPointF centre(unit.width() - 10.5, h / 2);
        const qreal r = 5;
        p.drawLine(centre + QPointF(-r, -r), centre + QPointF(r, r));
        p.drawLine(centre + QPointF(-r, r), centre + QPointF(r, -r));
    }

private:
    bool muted_ = false;
};

// The M key, whatever has the focus, in any of the game's windows: the win
// sound can be stopped while its message is open, which a shortcut of the
// window, blocked by the modal message, could not do. Watched where keys
// first arrive, each window system window, so each press counts once.
class MuteKey final : public QObject {
public:
    MuteKey(QObject* owner, std::function<void()> toggle)
        : QObject(owner)
        , toggle_(std::move(toggle))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWindowType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_M || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // M held down repeats, marked or not: one press, one toggle.
        if (KeyReleases::instance().freshPress(*key))
            toggle_();
        return true;
    }

private:
    std::function<void()> toggle_;
};

} // namespace

void TFormAppli::createMute()
{
    auto* mark = new MuteMark(this);
    // Above the table and the card layer, in a corner nothing else uses.
    mark->raise();
    ImgSonCoupe = mark;

    new MuteKey(this, [this] { toggleSound(); });

    soundMuted_ = settings::open().value(QLatin1String(settings::kMuted), false).toBool();
    mark->setMuted(soundMuted_);
    platform_.setSoundMuted(soundMuted_);
}

void TFormAppli::toggleSound()
{
    soundMuted_ = !soundMuted_;
    platform_.setSoundMuted(soundMuted_);
    static_cast<MuteMark*>(ImgSonCoupe)->setMuted(soundMuted_);
    stats_->keepSetting(settings::kMuted, soundMuted_);
    announce(soundMuted_ ? QStringLiteral("Son coupé") : QStringLiteral("Son rétabli"));
}
