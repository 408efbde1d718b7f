/*
 * Draws issues as points over the columns of a view's first dimension, with height for their age
 * in days, and lists those past the 85th percentile below. Each new set of inputs rebuilds points,
 * scale, rules and list together. The percentiles are cached under a scope number; they can be
 * worked out ahead on another thread, or on the spot when the inputs arrive first. Clicks on the
 * chart and the list go to the actions held in the latest inputs.
 */
#include "fieldviews/views/FieldLayoutViews.h"

#include "fieldviews/FieldViewModels.h"
#include "fieldviews/views/FieldOutline.h"
#include "platform/Theme.h"
#include "ui/ChartPalette.h"
#include "ui/ChartView.h"
#include "ui/Kit.h"
#include "ui/OutsideName.h"
#include "ui/PageScrollArea.h"

#include <QFutureWatcher>
#include <QtConcurrent>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

using fieldlayoutviews::noValueText;

// --- Aging ---------------------------------------------------------------------------------------

FieldAgingView::FieldAgingView(FieldAvatars avatars, QWidget *parent)
    : QWidget(parent)
    , m_axis(kit::label({}, TextStyle::Caption, ThemeColor::TextSecondary))
    , m_chart(new ChartView(this))
    , m_header(kit::label({}, TextStyle::Headline, ThemeColor::TextSecondary))
    , m_list(new QTreeView(this))
    , m_model(new FieldOutlineModel(this))
{
    pagescroll::reachEndsByKey(m_list);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_chart->setMinimumHeight(280);
    // The chart draws over its whole rectangle, so its padding is a frame around it, with the
    // y-axis title at the frame's top.
    auto *frame = new QWidget(this);
    auto *framed = new QVBoxLayout(frame);
    framed->setContentsMargins(16, 16, 16, 16);
    framed->setSpacing(4);
    m_axis->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    framed->addWidget(m_axis);
    framed->addWidget(m_chart, 1);
    // As tall as the chart it holds; the list below takes the rest of the page.
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(frame);
    column->addWidget(kit::divider());
    m_header->setContentsMargins(14, 6, 14, 6);
    column->addWidget(m_header);
    m_list->setModel(m_model);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(false);
    // The avatars are moved away here, so the parameter must not be used after this line.
    m_list->setItemDelegate(makeFieldRowDelegate(m_list, std::move(avatars)));
    m_list->setMinimumHeight(160);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(m_list, 1);
    m_chart->setPositionClickHandler([this](QPointF at) { clickAt(at); });
    // The handlers read m_in when they run, so they are connected once and still use the latest
    // actions. A position without an issue, or an unset action, does nothing.
    connect(m_list, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (const IssueRecord *issue = m_model->issueAt(index); issue && m_in.actions.open)
            m_in.actions.open(*issue);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const IssueRecord *issue = m_model->issueAt(m_list->indexAt(at));
        if (!issue || !m_in.actions.setMenu)
            return;
        if (QMenu *menu = m_in.actions.setMenu({*issue})) {
            // popup() returns at once while the menu is still open, so the menu deletes itself
            // when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(m_list->viewport()->mapToGlobal(at));
        }
    });
}

void FieldAgingView::prepare(const IssueHistory *history, const IssueWorkflow &workflow, const QDateTime &now,
                             quint64 scope)
{
    // Scope 0 stands for results that cannot be cached, so preparing them would be wasted. A scope
    // already worked out or under way is not started twice.
    if (!history || scope == 0 || m_percentilesScope == scope || m_preparing == scope)
        return;
    m_preparing = scope;
    // Being a child of this widget, the watcher goes with it, and a result that arrives after that
    // has no handler left to run.
    auto *watcher = new QFutureWatcher<std::pair<std::optional<double>, std::optional<double>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, scope] {
        watcher->deleteLater();
        // Worked out meanwhile (the chart was drawn first), or superseded by a newer scope.
        if (m_preparing != scope)
            return;
        m_preparing = 0;
        if (m_percentilesScope == scope)
            return;
        m_percentiles = watcher->result();
        m_percentilesScope = scope;
    });
    // The task captures copies of the history, workflow and time, so it does not depend on the
    // caller's objects living until it runs. The result is stored by the finished handler, on the
    // widget's thread.
    watcher->setFuture(QtConcurrent::run([copy = *history, workflow, now] {
        return fieldaging::agingPercentiles(&copy, workflow, now);
    }));
}

void FieldAgingView::setInputs(Inputs inputs, FieldContext &context)
{
    m_in = std::move(inputs);
    // The view must have at least one dimension; at() does not allow an index outside the list.
    const FieldKey key = m_in.view.dimensions.at(0);
    const QList<FieldValue> columns = fieldviewmodels::orderedFieldValues(key, m_in.issues, context);
    m_points = fieldaging::agingPoints(m_in.issues, key, columns, context);
    // Scope 0 is recomputed on each call, and another scope only when it differs from the cached
    // one. This runs on the calling thread, so the chart never waits for a task under way.
    if (m_in.scope == 0 || m_in.scope != m_percentilesScope) {
        m_percentiles = fieldaging::agingPercentiles(m_in.history, m_in.workflow, context.now());
        m_percentilesScope = m_in.scope;
        // Clearing the mark makes the finished handler drop its late result for this scope.
        if (m_preparing == m_in.scope)
            m_preparing = 0;
    }
    const auto [p50, p85] = m_percentiles;
    m_past = fieldaging::pastPoints(m_points, p85);

    chart::Chart chart;
    // Columns sit at whole numbers with half a column of room on each side: three columns span
    // -0.5 to 2.5. Without columns the range is still one wide, -0.5 to 0.5, rather than empty.
    chart.x = {-0.5, double(std::max<qsizetype>(columns.size(), 1)) - 0.5};
    double top = 1;
    for (const fieldaging::Point &point : std::as_const(m_points)) {
        chart.points.append({fieldaging::agingX(point), point.days, 44,
                             statusColor(fieldaging::agingPointTone(p50, p85, point.days)), 1, chart::PointShape::Circle});
        top = std::max(top, point.days);
    }
    // Takes the 85% rule into the scale, so it stays in sight when the points all lie below it.
    if (p85)
        top = std::max(top, *p85);
    // The chart's own scale: from nothing to a little over the oldest, on whole steps.
    const double step = top <= 5 ? 1 : top <= 20 ? 5 : top <= 60 ? 10 : std::pow(10, std::floor(std::log10(top)));
    // With the oldest at 23 days the step is 10, and 25.3 rounds up to 30, giving ticks at 0, 10,
    // 20 and 30. At 250 days the step is 100 and the top 300. Since top starts at 1, an empty
    // chart still runs from 0 to 2.
    chart.y = {0, std::ceil(top * 1.1 / step) * step};
    // The small allowance keeps the top tick if adding up the steps lands a hair above the upper
    // end.
    for (double at = 0; at <= chart.y.upper + 1e-9; at += step)
        chart.valueTicks.append({at, QString::number(at)});
    for (qsizetype c = 0; c < columns.size(); ++c)
        chart.timeLabels.append({double(c), kit::outsideName(columns.at(c).name.value_or(noValueText))});
    if (p50)
        chart.valueRules.append({*p50, theme::color(ThemeColor::TextSecondary), 1, {4, 3},
                                 QStringLiteral("Half of completed issues took ") + fieldaging::agingDaysText(*p50)
                                     + QStringLiteral(" in progress"),
                                 true, std::nullopt});
    if (p85)
        chart.valueRules.append({*p85, chart::red(), 1, {4, 3}, QStringLiteral("85% took up to ") + fieldaging::agingDaysText(*p85),
                                 true, chart::red()});
    m_chart->setChart(std::move(chart));
    m_axis->setText(kit::outsideName(fieldaging::yAxisTitle(key), outside::wholeName));

    m_header->setText(listHeader());
    QList<IssueRecord> past;
    for (const fieldaging::Point &point : std::as_const(m_past))
        past.append(point.issue);
    // The list gets the past issues in the order of m_past, which its header text describes as
    // oldest first.
    m_model->setInputs({past, {}, {}, {}, FieldMeasure::count, nullptr}, context);
}

QString FieldAgingView::listHeader() const
{
    return m_past.isEmpty() ? QStringLiteral("Nothing past the 85th percentile")
                            : QStringLiteral("Past the 85th percentile, oldest first");
}

QString FieldAgingView::axisTitle() const
{
    return m_axis->text();
}

void FieldAgingView::clickAt(const QPointF &at)
{
    const chart::ChartLayout layout = m_chart->chartLayout();
    // An empty plot area gives no positions to compare the click with.
    if (layout.plot().isEmpty())
        return;
    // One entry per point, also where the layout gives no position, so the index that
    // nearestPoint() returns fits m_points as well.
    QList<std::optional<QPointF>> positions;
    for (const fieldaging::Point &point : std::as_const(m_points))
        positions.append(layout.position(fieldaging::agingX(point), point.days));
    if (const std::optional<qsizetype> kept = fieldaging::nearestPoint(positions, at); kept && m_in.actions.open)
        m_in.actions.open(m_points.at(*kept).issue);
}
