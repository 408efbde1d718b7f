#pragma once

#include "ui/ChartScale.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

//! What every chart with a bar or point per calendar week shares: its time axis, the labels under
//! it, which week the pointer is nearest and the hovered week it leads to.
namespace chart {

inline constexpr double kWeekSeconds = 7 * 86400;
//! From a week's start to its middle, where its bars and points stand.
inline constexpr double kHalfWeekSeconds = kWeekSeconds / 2;
//! How far from a week's middle the pointer still picks that week: a little past the half week,
//! so the gap between two weeks' bars still belongs to one of them, and not much further than the
//! first and last week.
inline constexpr double kWeekReachSeconds = 4.2 * 86400;

inline double seconds(const QDateTime &instant)
{
    return static_cast<double>(instant.toMSecsSinceEpoch()) / 1000.0;
}

//! The span the weeks cover: from the first start to a week after the last; empty without weeks.
TimeScale weekScale(const QList<QDateTime> &weekStarts);

//! Label every week when there are few enough to fit, else every second one.
int weekLabelStride(qsizetype weekCount);

//! The day number and the abbreviated month of `instant` in `zone`, in `locale`'s words and order
//! ("3 Mar", "Mar 3").
QString dayMonthText(const QDateTime &instant, const QLocale &locale, const QTimeZone &zone);

//! The title of a week's drill-down and the start of its caption: "Week of 3 Mar".
QString weekOfText(const QDateTime &weekStart, const QLocale &locale, const QTimeZone &zone);

struct AxisLabel
{
    double at = 0; //!< seconds; the label is centred under it
    QString text;

    friend bool operator==(const AxisLabel &, const AxisLabel &) = default;
};

//! The labels under a weekly chart: the labelled weeks (every `weekLabelStride`-th from the first),
//! each under the middle of its week.
QList<AxisLabel> weekAxisLabels(const QList<QDateTime> &weekStarts, const QLocale &locale, const QTimeZone &zone);

//! The index of the week whose middle is nearest `at` (seconds), if that middle is within
//! kWeekReachSeconds; of two equally near, the earlier in the list. None for a time that is not a
//! number.
std::optional<qsizetype> nearestWeek(const QList<QDateTime> &weekStarts, double at);

//! The hovered week of one chart: set from the pointer's time, emptied when it leaves, and the week
//! a click picks. Each chart keeps its own.
class WeekHover
{
public:
    void setWeeks(QList<QDateTime> weekStarts);
    const QList<QDateTime> &weeks() const { return m_weeks; }

    //! The start of the hovered week.
    const std::optional<QDateTime> &hovered() const { return m_hovered; }

    //! The pointer is at time `at` (none: at a place that has no time); returns whether the
    //! hovered week changed.
    bool pointAt(std::optional<double> at);
    //! The pointer left; returns whether the hovered week changed.
    bool leave();
    //! The week start a click at `at` picks; none where no week is near.
    std::optional<QDateTime> weekAt(std::optional<double> at) const;

private:
    bool set(std::optional<QDateTime> week);

    QList<QDateTime> m_weeks;
    std::optional<QDateTime> m_hovered;
};

} // namespace chart
