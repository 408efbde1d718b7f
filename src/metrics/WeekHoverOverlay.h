#pragma once

#include "ui/ChartWeeks.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

class ChartView;

//! Turns the pointer over a weekly chart into its hovered week, and a click into the week picked:
//! the nearest week to the pointer's time, or none where no week is near. It covers the whole
//! chart view, keeps the hovered week of that one chart, and says when it changed.
class WeekHoverOverlay final
{
public:
    WeekHoverOverlay(ChartView &view, std::function<void()> hoveredChanged);

    //! The week starts that can be hovered and picked, in the chart's order. The hovered week
    //! stays as it is; a chart that no longer has it shows nothing for it.
    void setWeeks(QList<QDateTime> weekStarts);
    const std::optional<QDateTime> &hovered() const { return m_hover.hovered(); }

    //! Called with the start of a week that was clicked.
    void setOnSelect(std::function<void(const QDateTime &)> onSelect);

private:
    chart::WeekHover m_hover;
    std::function<void()> m_hoveredChanged;
    std::function<void(const QDateTime &)> m_onSelect;
};
