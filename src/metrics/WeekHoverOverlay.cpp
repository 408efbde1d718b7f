/*
 * Connects a chart view's pointer and click handlers to the week finder it holds, reporting a
 * hover only when pointAt returns true and a click only when a week is found.
 */
#include "metrics/WeekHoverOverlay.h"

#include "ui/ChartView.h"

WeekHoverOverlay::WeekHoverOverlay(ChartView &view, std::function<void()> hoveredChanged)
    : m_hoveredChanged(std::move(hoveredChanged))
{
    // Both handlers capture this, so the overlay must keep its address while the view can call
    // them.
    view.setPointerHandler([this](std::optional<double> at) {
        // Leaving, and a place without a time, both empty the hovered week.
        if (m_hover.pointAt(at) && m_hoveredChanged)
            m_hoveredChanged();
    });
    view.setClickHandler([this](std::optional<double> at) {
        const std::optional<QDateTime> week = m_hover.weekAt(at);
        if (week && m_onSelect)
            m_onSelect(*week);
    });
}

void WeekHoverOverlay::setWeeks(QList<QDateTime> weekStarts)
{
    m_hover.setWeeks(std::move(weekStarts));
}

void WeekHoverOverlay::setOnSelect(std::function<void(const QDateTime &)> onSelect)
{
    m_onSelect = std::move(onSelect);
}
