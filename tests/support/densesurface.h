#pragma once

#include "platform/picture.h"
#include "platform/surface.h"

#include <cmath>
#include <utility>

// A widget on a screen of the given density, as a window on a dense screen
// reports it, for tests and benchmarks on the offscreen platform.
template <class Widget>
class Dense : public Widget {
public:
    template <class... Args>
    explicit Dense(qreal dpr, Args&&... args)
        : Widget(std::forward<Args>(args)...)
        , dpr_(dpr)
    {
    }

protected:
    int metric(QPaintDevice::PaintDeviceMetric m) const override
    {
        if (m == QPaintDevice::PdmDevicePixelRatio)
            return int(std::ceil(dpr_));
        if (m == QPaintDevice::PdmDevicePixelRatioScaled)
            return int(dpr_ * QPaintDevice::devicePixelRatioFScale());
        return Widget::metric(m);
    }

private:
    qreal dpr_;
};

// The window's card layer, and a picture control, on such a screen.
class DenseSurface : public Dense<Surface> {
public:
    DenseSurface(QWidget* parent, QSize logicalSize, qreal dpr)
        : Dense<Surface>(dpr, parent, logicalSize)
    {
    }
};
using DenseImage = Dense<TImage>;
