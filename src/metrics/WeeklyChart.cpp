/*
 * Drives a weekly chart from one refresh step: new weeks, a new zone, a locale or palette change
 * and a changed hover all end there. Refresh calls the two functions of the Shape, which read the
 * weeks, zone and hovered week back through the chart's accessors. State therefore has to be
 * stored before refresh runs.
 */
#include "metrics/WeeklyChart.h"

#include "foundation/IsoCalendar.h"
#include "ui/ChartView.h"
#include "ui/Kit.h"

#include <QEvent>
#include <QVBoxLayout>

const WeekMetrics *weekStartingAt(const QList<WeekMetrics> &weeks, const std::optional<QDateTime> &start)
{
    if (!start)
        return nullptr;
    for (const WeekMetrics &week : weeks) {
        if (week.start == *start)
            return &week;
    }
    return nullptr;
}

// The overlay dereferences m_view, so m_view must be declared before it. The closing refresh runs
// before a derived constructor's body, which works because the Shape's functions are plain
// pointers that take the base class.
WeeklyChart::WeeklyChart(Shape shape, QWidget *parent)
    : QWidget(parent)
    , m_shape(std::move(shape))
    , m_zone(IsoCalendar::shared().zone)
    , m_view(new ChartView(this))
    , m_captionLabel(new kit::Label(QString(), TextStyle::Callout, ThemeColor::TextTertiary, this))
    , m_overlay(*m_view, [this] { refresh(); })
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::spacing::standard);
    layout->addWidget(new kit::Label(m_shape.title, TextStyle::Headline, ThemeColor::TextPrimary, this));
    m_view->setFixedHeight(m_shape.chartHeight);
    layout->addWidget(m_view);
    layout->addWidget(m_captionLabel);
    refresh();
}

void WeeklyChart::setWeeks(QList<WeekMetrics> weeks)
{
    m_weeks = std::move(weeks);
    m_starts.clear();
    m_starts.reserve(m_weeks.size());
    for (const WeekMetrics &week : m_weeks)
        m_starts.append(week.start);
    // The starts feed both the overlay's lookup and weekAxisChart, so they are rebuilt in full
    // before the refresh that draws from them.
    m_overlay.setWeeks(m_starts);
    refresh();
}

void WeeklyChart::setOnSelectWeek(std::function<void(const QDateTime &)> onSelect)
{
    m_overlay.setOnSelect(std::move(onSelect));
}

void WeeklyChart::setTimeZone(const QTimeZone &zone)
{
    m_zone = zone;
    refresh();
}

chart::Chart WeeklyChart::weekAxisChart() const
{
    chart::Chart made;
    made.x = chart::weekScale(m_starts);
    made.timeLabels = chart::weekAxisLabels(m_starts, locale(), m_zone);
    return made;
}

void WeeklyChart::changeEvent(QEvent *event)
{
    // The labels follow the locale, and the marks' colours the appearance.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void WeeklyChart::refresh()
{
    m_view->setChart(m_shape.chart(*this));
    // The hovered week can be absent from m_weeks after setWeeks; the lookup then gives null and
    // the caption function answers as if nothing were hovered.
    m_caption = m_shape.caption(*this, weekStartingAt(m_weeks, hoveredWeek()));
    m_captionLabel->setText(m_caption.text);
    m_captionLabel->setColor(m_caption.isHint ? ThemeColor::TextTertiary : ThemeColor::TextSecondary);
    // A week's numbers keep their places as the pointer moves from week to week.
    const QFont callout = theme::font(TextStyle::Callout);
    m_captionLabel->setFont(m_caption.isHint ? callout : kit::withMonospacedDigits(callout));
}

QFont WeeklyChart::captionFont() const
{
    return m_captionLabel->font();
}
