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

//! Code at a size of its own rather than a text style's (diff rows, suggested code): `points` in
//! the same points as layout sizes, in the monospaced family.
inline QFont codeFont(int points)
{
    QFont f = codeFont(TextStyle::Body);
    f.setPixelSize(points);
    return f;
}

//! The size of code set apart from the text around it (a diff's rows, a suggestion).
inline constexpr int smallCodeSize = 11;

} // namespace theme
