#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The geometry of the overview's wrapping legend, its tile grids and its stage bar, apart from any
// widget so that the rules are tested as numbers.
namespace flowgeometry {

//! The gap between two lines of a flow, whatever the spacing between items.
inline constexpr double lineGap = 6;

//! The size a flow of items (at their ideal sizes) takes when offered `width` (none: unbounded):
//! the offered width whenever one is given, else the widest line; the height of all lines.
QSizeF fittingSize(const QList<QSizeF> &items, std::optional<double> width, double spacing);
//! Where each item goes in `bounds`: side by side from the leading edge, a new line when the next
//! one would cross the trailing edge (never for the first of a line), tops aligned.
QList<QRectF> place(const QList<QSizeF> &items, const QRectF &bounds, double spacing);

//! The tile grid's columns: as many as fit at `minimum` wide with `spacing` between them, at least
//! one.
int columnCount(double width, double minimum = 190, double spacing = 12);

//! The widths of the stage bar's segments: the width left after the gaps between all segments,
//! shared by each median's part of their total (never below 1); none below zero.
QList<double> segmentWidths(const QList<double> &medians, double width, double gap = 2);

} // namespace flowgeometry
