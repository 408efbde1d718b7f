#include "flow/IssueFlowChartViews.h"

#include "flow/IssueFlowTexts.h"
#include "ui/ChartView.h"
#include "ui/Kit.h"
#include "ui/LayoutFence.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {

ChartView *chartOf(int height, QWidget *parent)
{
    auto *view = new ChartView(parent);
    view->setFixedHeight(height);
    return view;
}

} // namespace

OpenClosedCharts::OpenClosedCharts(QWidget *parent)
    : QWidget(parent)
    , m_open(chartOf(150, this))
    , m_openedClosed(chartOf(170, this))
    , m_readout(kit::label(issueflow::bucketHint, TextStyle::Callout, ThemeColor::TextTertiary, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    const auto block = [&](const QString &title, ChartView *chart) {
        auto *column = new QVBoxLayout;
        column->setSpacing(8);
        column->addWidget(kit::label(title, TextStyle::Headline, ThemeColor::TextPrimary, this));
        column->addWidget(chart);
        layout->addLayout(column);
    };
    // The numbers change as the pointer crosses the periods: digits of one width keep them still.
    kit::useMonospacedDigits(m_readout);
    block(QStringLiteral("Open issues"), m_open);
    block(QStringLiteral("Opened and closed"), m_openedClosed);
    // The read-out changes at every bucket the pointer crosses: it lays out itself, not the page.
    layout->addWidget(new LayoutFence(m_readout, this));
    for (ChartView *chart : {m_open, m_openedClosed}) {
        chart->setPointerHandler([this](std::optional<double> at) {
            setHovered(at ? issuecharts::bucketAt(m_buckets, m_granularity, at) : std::nullopt);
        });
    }
}

void OpenClosedCharts::setBuckets(QList<IssueMetrics::Bucket> buckets, Granularity granularity)
{
    m_buckets = std::move(buckets);
    m_granularity = granularity;
    rebuild();
}

QFont OpenClosedCharts::readoutFont() const
{
    return m_readout->font();
}

QString OpenClosedCharts::readoutText() const
{
    return m_readout->text();
}

void OpenClosedCharts::setHovered(std::optional<QDateTime> hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = std::move(hovered);
    rebuild();
}

void OpenClosedCharts::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        rebuild();
    QWidget::changeEvent(event);
}

void OpenClosedCharts::rebuild()
{
    m_open->setChart(issuecharts::openIssuesChart(m_buckets, m_granularity, m_hovered));
    m_openedClosed->setChart(issuecharts::openedClosedChart(m_buckets, m_granularity, m_hovered));
    const IssueMetrics::Bucket *bucket = nullptr;
    for (const IssueMetrics::Bucket &b : m_buckets) {
        if (m_hovered && b.start == *m_hovered)
            bucket = &b;
    }
    if (bucket) {
        m_readout->setText(issueflow::bucketReadout(*bucket, m_granularity));
        m_readout->setColor(ThemeColor::TextSecondary);
    } else {
        m_readout->setText(issueflow::bucketHint);
        m_readout->setColor(ThemeColor::TextTertiary);
    }
}

WipChart::WipChart(QWidget *parent)
    : QWidget(parent)
    , m_chart(chartOf(180, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(kit::label(QStringLiteral("In progress per day"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    layout->addWidget(m_chart);
    layout->addWidget(kit::label(QStringLiteral("Issues in an in-progress status at midday."), TextStyle::Callout,
                                 ThemeColor::TextTertiary, this));
}

void WipChart::setDays(QList<IssueMetrics::DayCount> days)
{
    m_days = std::move(days);
    m_chart->setChart(issuecharts::wipChart(m_days));
}

void WipChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        m_chart->setChart(issuecharts::wipChart(m_days));
    QWidget::changeEvent(event);
}

void CycleScatter::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        rebuild();
    QWidget::changeEvent(event);
}

CycleScatter::CycleScatter(QWidget *parent)
    : QWidget(parent)
    , m_chart(chartOf(220, this))
    , m_readout(kit::label(issueflow::scatterHint, TextStyle::Callout, ThemeColor::TextTertiary, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_chart);
    // The read-out changes at every dot the pointer crosses: it lays out itself, not the page.
    layout->addWidget(new LayoutFence(m_readout, this));
    m_chart->setPositionHandler([this](std::optional<QPointF> position) {
        const IssueTiming *timing = position ? nearestIssue(*position) : nullptr;
        std::optional<QString> id = timing ? std::optional(timing->id()) : std::nullopt;
        if (id == m_hoveredId)
            return;
        m_hoveredId = std::move(id);
        rebuild();
    });
    m_chart->setPositionClickHandler([this](QPointF position) {
        if (const IssueTiming *timing = nearestIssue(position); timing && m_onOpen)
            m_onOpen(timing->record());
    });
}

void CycleScatter::setIssues(const QList<IssueTiming> *completed, std::optional<double> median)
{
    m_points = completed ? issuecharts::scatterPoints(*completed, QDateTime::currentDateTimeUtc())
                         : QList<issuecharts::ScatterPoint>{};
    m_median = median;
    m_hoveredId.reset();
    rebuild();
}

const IssueTiming *CycleScatter::nearestIssue(const QPointF &position) const
{
    const auto index = chart::nearestPoint(m_chart->chartLayout(), m_chart->chart().points, position);
    return index && *index < m_points.size() ? m_points[*index].timing : nullptr;
}

QString CycleScatter::readoutText() const
{
    return m_readout->text();
}

void CycleScatter::rebuild()
{
    m_chart->setChart(issuecharts::scatterChart(m_points, m_median, m_hoveredId));
    const IssueTiming *hovered = nullptr;
    for (const issuecharts::ScatterPoint &point : m_points) {
        if (m_hoveredId && point.timing->id() == *m_hoveredId)
            hovered = point.timing;
    }
    m_readout->setText(hovered ? issueflow::scatterReadout(*hovered) : issueflow::scatterHint);
    m_readout->setColor(hovered ? ThemeColor::TextSecondary : ThemeColor::TextTertiary);
}
