#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

//! The tiny charts of a table cell, without axes, as shapes: bars standing on the cell's bottom
//! (a histogram of counts, or a value per week) and a line through values with a dot at each and a
//! gap where one is missing. Painting them is the table's; the shapes are worked out here so that
//! they are the same wherever a cell shows one.
namespace spark {

inline constexpr double kHeight = 22;
inline constexpr double kLineWidth = 100;
inline constexpr double kBarGap = 2;
inline constexpr double kHistogramBarWidth = 12;
inline constexpr double kBarWidth = 7;

struct Bar
{
    //! In a frame `kHeight` tall whose top-left is (0, 0).
    QRectF rect;
    //! A value of 0: a flat mark in the faintest colour rather than the chart's.
    bool empty = false;

    friend bool operator==(const Bar &, const Bar &) = default;
};

//! Counts per bucket: the tallest bar for the largest count (at least 1), each bar 12 wide.
QList<Bar> histogramBars(const QList<double> &counts);
//! A bar per value, 7 wide, the tallest for the largest value (at least 0.0001).
QList<Bar> bars(const QList<double> &values);
//! The width the bars take, gaps included.
double barsWidth(const QList<Bar> &bars);

//! A tick per value, `width` wide and as many points tall as its value, 2 apart, standing on the
//! bottom of a frame as tall as the tallest (a strip of run outcomes).
QList<QRectF> ticks(const QList<double> &heights, double width);

struct Line
{
    //! Runs of neighbouring values, each of two points or more; a lone value draws no segment.
    QList<QList<QPointF>> segments;
    //! A dot at every value.
    QList<QPointF> dots;

    friend bool operator==(const Line &, const Line &) = default;
};

//! A line across a canvas `kLineWidth` by `kHeight`: the largest value 2 points below the top,
//! 0 two points above the bottom; nothing with fewer than two entries.
Line line(const QList<std::optional<double>> &values);

} // namespace spark
