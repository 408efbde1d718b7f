#pragma once

#include "metrics/MetricStats.h"
#include "metrics/WeekHoverOverlay.h"
#include "ui/ChartModel.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <optional>

class ChartView;
namespace kit {
class Label;
}

//! The first week of `weeks` that begins at `start`; none without a start or when no week begins
//! there.
const WeekMetrics *weekStartingAt(const QList<WeekMetrics> &weeks, const std::optional<QDateTime> &start);

//! What the weekly charts share: a title, a chart with a bar or point per calendar week of the
//! window, and a caption line under it; the pointer hovers the nearest week (dimming the others and
//! filling the caption) and a click picks it. The page turns the picked week into its drill-down.
//! What differs between the charts is a Shape value, so each one is only its constructor.
class WeeklyChart : public QWidget
{
    Q_OBJECT
public:
    struct Shape
    {
        QString title;
        int chartHeight = 0;
        //! The chart to paint for the weeks and the hovered week.
        chart::Chart (*chart)(const WeeklyChart &weekly) = nullptr;
        //! The caption while `week` (or nothing) is hovered.
        chart::Caption (*caption)(const WeeklyChart &weekly, const WeekMetrics *week) = nullptr;
    };

    //! The weeks to plot, oldest first. The hovered week is kept.
    void setWeeks(QList<WeekMetrics> weeks);
    const QList<WeekMetrics> &weeks() const { return m_weeks; }

    //! Called with the start of the week clicked.
    void setOnSelectWeek(std::function<void(const QDateTime &)> onSelect);

    //! The zone of the week labels (the application calendar's by default); their words follow the
    //! widget's locale.
    void setTimeZone(const QTimeZone &zone);

    const std::optional<QDateTime> &hoveredWeek() const { return m_overlay.hovered(); }
    const chart::Caption &caption() const { return m_caption; }
    //! The font the caption is drawn in.
    QFont captionFont() const;
    ChartView *chartView() const { return m_view; }

    const QTimeZone &timeZone() const { return m_zone; }
    //! Both weekly charts' horizontal axis: one bin per week, labelled at their stride.
    chart::Chart weekAxisChart() const;

protected:
    WeeklyChart(Shape shape, QWidget *parent);

    void changeEvent(QEvent *event) override;

private:
    //! Builds the chart and the caption again.
    void refresh();

    Shape m_shape;
    QList<WeekMetrics> m_weeks;
    QList<QDateTime> m_starts;
    QTimeZone m_zone;
    ChartView *m_view;
    kit::Label *m_captionLabel;
    WeekHoverOverlay m_overlay;
    chart::Caption m_caption;
};
