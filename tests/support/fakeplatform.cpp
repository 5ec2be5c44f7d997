#include "fakeplatform.h"

#include "platform/surface.h"

#include <QPainter>

bool RecordingCards::cdtInit(int* width, int* height)
{
    ++inits;
    calls.push_back(QStringLiteral("init"));
    *width = 71;
    *height = 96;
    return true;
}

bool RecordingCards::cdtDrawExt(Surface& dc, int x, int y, int dx, int dy, int card, int mode,
                                quint32 background)
{
    paints.push_back({clock_.now(), x, y, dx, dy, card, mode, background});
    QPainter p(&dc.image());
    p.fillRect(QRect(x, y, dx, dy), QColor::fromRgb(background));
    p.end();
    dc.painted(QRect(x, y, dx, dy));
    return true;
}

void FakePlatform::showMessage(QWidget*, const QString& text)
{
    messages.push_back(text);
    if (whileMessageOpen)
        whileMessageOpen(text);
}
