#pragma once

#include <QFont>

#include <algorithm>
#include <cmath>

namespace theme {

//! `font` made `factor` times as large, in pixels or in points, whichever it is set in. The
//! application's fonts are set in pixels, where a point size reads -1 and cannot be scaled.
inline QFont scaled(QFont font, double factor)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

} // namespace theme
