#pragma once

#include "platform/Theme.h"

#include <QFont>

namespace theme {

//! Code set in a line of another style (a command in a caption, a path in a callout): that
//! style's font, its size in pixels and its weight, in the monospaced family.
inline QFont codeFont(TextStyle style)
{
    QFont f = font(style);
    f.setFamily(monospacedFamily());
    return f;
}

} // namespace theme
