#pragma once

#include "platform/surface.h"

#include <cmath>

// A surface on a screen of the given density, as a window on a dense screen
// reports it, for tests and benchmarks on the offscreen platform.
class DenseSurface : public Surface {
public:
    DenseSurface(QWidget* parent, QSize logicalSize, qreal dpr)
        : Surface(parent, logicalSize)
        , dpr_(dpr)
    {
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        if (m == PdmDevicePixelRatio)
            return int(std::ceil(dpr_));
        if (m == PdmDevicePixelRatioScaled)
            return int(dpr_ * devicePixelRatioFScale());
        return Surface::metric(m);
    }

private:
    qreal dpr_;
};
