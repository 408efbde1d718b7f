#pragma once

#include <QColor>
#include <QStringView>

#include <optional>

//! The colour of a GitHub label's "color" text: exactly six hexadecimal digits, either case, no
//! number sign ("d73a4a" is red 215, green 58, blue 74, fully opaque). Anything else gives none,
//! and the caller falls back to its own colour.
std::optional<QColor> hexColor(QStringView text);

//! The text colour of a label chip filled with `labelColor`: black on a light colour, white on a
//! dark one, switching where GitHub's own labels do (perceived lightness, the sRGB components
//! weighted 0.2126, 0.7152 and 0.0722, at 0.453). The chip is filled with the label's own colour in
//! both appearances, so the rule is the same in both.
QColor labelTextColor(const QColor &labelColor);
