#pragma once

#include <QColor>
#include <QStringView>

#include <optional>

//! The colour of a GitHub label's "color" text: exactly six hexadecimal digits, either case, no
//! number sign ("d73a4a" is red 215, green 58, blue 74, fully opaque). Anything else gives none,
//! and the caller falls back to its own colour.
std::optional<QColor> hexColor(QStringView text);
