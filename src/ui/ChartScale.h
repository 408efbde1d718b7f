#pragma once

#include <QList>

#include <optional>

//! The scales of a chart: a linear value scale with "nice" bounds and marks, and a time scale that
//! turns instants into fractions of the plot's width and back. Times are seconds since 1970 as
//! real numbers, so a pointer between two whole seconds keeps its place.
namespace chart {

//! A value's place between `lower` (0) and `upper` (1).
struct LinearScale
{
    double lower = 0;
    double upper = 1;

    friend bool operator==(const LinearScale &, const LinearScale &) = default;

    //! 0 at `lower`, 1 at `upper`; 0 for every value of an empty scale.
    double fraction(double value) const;
};

//! An instant's place between `start` (0) and `end` (1).
struct TimeScale
{
    double start = 0;
    double end = 0;

    friend bool operator==(const TimeScale &, const TimeScale &) = default;

    bool isEmpty() const { return !(end > start); }
    double fraction(double seconds) const;
    //! The instant at a fraction of the width (outside 0…1 too); none for an empty scale or a
    //! fraction that is not a number.
    std::optional<double> timeAt(double fraction) const;
};

//! The step between marks that splits `span` into about `desiredCount` parts: 1, 2 or 5 times a
//! power of ten, whichever comes closest. 0 for an empty span or a count below 1.
double niceStep(double span, int desiredCount);

//! The top of an automatic scale from 0 for a largest value of `largest`: the first multiple of the
//! nice step at or above it, never a step below `minimumStep` (1 for counts, so a chart of ones is
//! not marked in fifths). A largest value of 0 or less gives one step of at least `minimumStep`,
//! or 1.
double niceTop(double largest, int desiredCount = 5, double minimumStep = 0);
//! Every how many of `count` periods an axis label goes, for about `desired` labels (at least 1).
qsizetype labelStride(qsizetype count, qsizetype desired);

//! The values to mark on `scale`: the multiples of its nice step (at least `minimumStep`) that lie
//! inside it, ascending. Bounds are not rounded outwards: a fixed domain keeps its top unmarked
//! when the top is not a multiple of the step.
QList<double> ticks(const LinearScale &scale, int desiredCount, double minimumStep = 0);

//! A fixed top that leaves headroom over the largest value: `headroom` × the larger of `floor` and
//! `largest`; a largest value that is not a number counts as the floor.
double headroomTop(double largest, double floor, double headroom);

} // namespace chart
