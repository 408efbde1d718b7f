/*
 * Builds the widgets that pages about workflow runs are put together from: titled sections, rows
 * that open something, lists of runs and steps, charts with a read-out line, and shared menu
 * items. What leaves a widget goes through ActionsPageEnvironment, which holds the callbacks for
 * navigation, web links and the clock and copes with their absence. The interactive charts follow
 * one path: a handler on the ChartView turns the pointer's place into a period, run or job,
 * compares that with the one held, and redraws only on a change. The widgets take their data when
 * made, except StackedRunTimeChart and ChartBlock, which can be given new content later.
 */
#include "actions/views/ActionsPageParts.h"

#include "actions/ActionsCharts.h"

#include "actions/ActionsSelections.h"
#include "actions/views/ActionsPage.h"
#include "platform/Preferences.h"

#include "metrics/DurationFormat.h"
#include "overview/StatTileView.h"
#include "platform/OpenUrl.h"
#include "platform/Theme.h"
#include "ui/ChartView.h"
#include "ui/Kit.h"
#include "ui/OutsideName.h"
#include "ui/PathLabel.h"
#include "ui/RelativeDate.h"
#include "ui/ScrollBars.h"
#include "ui/SegmentedPicker.h"

#include <QContextMenuEvent>
#include <QPushButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

// Without a clock the current time in UTC stands in, so callers need no check of their own.
QDateTime ActionsPageEnvironment::now() const
{
    return clock ? clock() : QDateTime::currentDateTimeUtc();
}

// Without a navigate callback this does nothing, so a row still takes its click but leads nowhere.
void ActionsPageEnvironment::open(const DetailSelection &selection) const
{
    if (navigate)
        navigate(selection);
}

// The link has to pass onWebHost before any opener sees it. False means there was no link or it
// did not pass; otherwise the answer is the opener's own. An injected openUrl replaces the
// desktop's opener, but not the check.
bool ActionsPageEnvironment::openWeb(const std::optional<QUrl> &url) const
{
    const std::optional<QUrl> checked = actionslinks::onWebHost(url, webHost);
    if (!checked)
        return false;
    return openUrl ? openUrl(*checked) : desktop::openUrl(*checked);
}

void ActionsPageEnvironment::addOpenElsewhere(QMenu &menu, const DetailSelection &destination) const
{
    actionsparts::addOpenElsewhere(menu, openElsewhere, destination);
}

// The page is checked against webHost here to decide whether the menu offers it, and again in
// openWeb when the item is chosen. The callback keeps a pointer to this environment, so the
// environment has to live as long as the menu's actions can be triggered.
void ActionsPageEnvironment::addRowItems(QMenu &menu, const std::optional<QUrl> &page, const QString &repo) const
{
    actionsparts::addRowItems(menu, actionslinks::onWebHost(page, webHost), repo, [this](const QUrl &url) { openWeb(url); },
                              toggleExcludedRepo);
}

// The section takes the content over as its child, whatever parent it had before. A null content
// leaves a section of the heading alone.
ActionsSection::ActionsSection(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *heading = kit::label(title, TextStyle::Title3, ThemeColor::TextPrimary, this)->wrapping();
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    m_title = heading;
    column->addWidget(heading);
    if (content) {
        content->setParent(this);
        column->addWidget(content);
    }
}

QString ActionsSection::title() const
{
    return m_title->text();
}

// Shows the progress as it stood when the row was made; nothing here updates it, so newer counts
// need a new row.
JobProgressRow::JobProgressRow(const ActionsStore::JobProgress &progress, QWidget *parent)
    : QWidget(parent)
{
    auto *items = new QHBoxLayout(this);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(8);
    m_bar = new QProgressBar(this);
    m_bar->setFixedWidth(160);
    m_bar->setTextVisible(false);
    // A fetch of nothing yet still draws an empty bar, not a busy one.
    m_bar->setRange(0, int(std::max<qint64>(1, progress.of)));
    // The range has to be set first: QProgressBar ignores a value outside its range, which starts
    // as 0 to 100, so 150 of 200 set the other way round would be lost. With 0 of 0 the range is 0
    // to 1 and the value 0.
    m_bar->setValue(int(progress.done));
    items->addWidget(m_bar, 0, Qt::AlignVCenter);
    m_text = kit::label(workflowpage::progressText(progress), TextStyle::Callout, ThemeColor::TextSecondary, this);
    m_text->setObjectName(QStringLiteral("jobsText"));
    kit::useMonospacedDigits(m_text);
    items->addWidget(m_text, 0, Qt::AlignVCenter);
    items->addStretch(1);
}

// A row that opens its destination as a whole. Callers lay their own labels out on top of it, and
// those must let the mouse through for the click to arrive here.
OpeningRow::OpeningRow(const ActionsPageEnvironment &environment, DetailSelection destination, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_destination(std::move(destination))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// Opens on release and only when the pointer is still over the row, so a press dragged off it is
// called off. The event is accepted in any case, which keeps it from going on to a parent that
// reacts to clicks itself.
void OpeningRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Listeners hear of the opening before the navigation happens. The row's members are read
        // right after the signal, so a slot must not delete the row directly.
        Q_EMIT opened();
        m_environment.open(m_destination);
    }
    event->accept();
}

void OpeningRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    m_environment.addOpenElsewhere(menu, m_destination);
    // With no way to open elsewhere the menu stays empty, and then none pops up. Since exec
    // returns only once the menu is closed, the menu can live on the stack.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

void OpeningRow::enterEvent(QEnterEvent *event)
{
    // The flag is what paintEvent goes by; update only asks for a repaint, so the flag and the
    // request belong together here and in leaveEvent.
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void OpeningRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// A parent paints before its children, so the fill lies behind the row's labels. Without hover
// nothing is painted and the page's background shows through.
void OpeningRow::paintEvent(QPaintEvent *)
{
    if (!m_hovered)
        return;
    QPainter painter(this);
    QColor fill = theme::color(ThemeColor::TextQuaternary);
    fill.setAlphaF(0.25);
    painter.fillRect(rect(), fill);
}

namespace {

//! A page's column in its scroll area, as tall as its parts are at the width it is given. Its least
//! size is its least width alone: the parts' least heights are theirs at their least widths (tiles
//! one under another), which the scroll area would keep as the page's height at any width and leave
//! a long blank under the page's end.
class PageColumn final : public QWidget
{
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }
};

} // namespace

namespace actionsparts {

QLabel *oneLine(const QString &text, Qt::TextElideMode mode, ThemeColor color, QWidget *parent)
{
    auto *label = new PathLabel(parent, mode);
    // Part of a row that takes the click: nothing in it is selected.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    kit::setTextStyle(label, TextStyle::Callout, color);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label->setText(text);
    return label;
}

// Tells whether two lists would give the same rows, place by place: the same items in another
// order count as different, two empty lists as the same. Of the runs only the latest
// latestRunsShown are handed over for comparison. A change in a field not compared here goes
// unnoticed, so a row that comes to show another field needs it added.
bool sameAttentionRows(const QList<ActionsAttention> &a, const QList<ActionsAttention> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const ActionsAttention &x = a[i];
        const ActionsAttention &y = b[i];
        if (x.kind != y.kind || x.message != y.message || x.workflow.id != y.workflow.id || x.workflow.name != y.workflow.name
            || x.workflow.repo != y.workflow.repo
            || !workflowgroups::sameLatestRuns(x.workflow.runs, y.workflow.runs, workflowgroups::latestRunsShown))
            return false;
    }
    return true;
}

QWidget *outcomeSymbol(RunOutcome outcome, int side, QWidget *parent)
{
    return new kit::SymbolView(outcomemarks::symbolName(outcome), outcomemarks::color(outcome), side, parent);
}

QWidget *tiles(const QList<StatTile> &tiles, QWidget *parent)
{
    auto *grid = new TileGrid(parent);
    grid->setTiles(tiles);
    return grid;
}

namespace {

// The picker's segments, in order: month, quarter and year are not offered on these pages.
constexpr std::array<Granularity, 2> kPickedGranularities{Granularity::Day, Granularity::Week};

// The place of a granularity in the picker: Day is 0, Week is 1, and one that is not offered, such
// as Month, gives -1.
int segmentOf(Granularity granularity)
{
    const auto *found = std::find(kPickedGranularities.cbegin(), kPickedGranularities.cend(), granularity);
    return found == kPickedGranularities.cend() ? -1 : int(found - kPickedGranularities.cbegin());
}

} // namespace

// Labels are added in the order of kPickedGranularities, and the handler reads a chosen index back
// through the same array, so a choice added there appears in both.
SegmentedPicker *granularityPicker(QWidget *owner, QHBoxLayout *row, Granularity current,
                                   std::function<void(Granularity)> choose)
{
    auto *picker = new SegmentedPicker(QStringLiteral("Per"), owner);
    // In the body font, not the font of the header band it may stand on.
    picker->setFont(theme::font(TextStyle::Body));
    QStringList labels;
    for (const Granularity choice : kPickedGranularities)
        labels.append(granularity::rawValue(choice));
    picker->setLabels(labels);
    picker->setCurrentIndex(segmentOf(current));
    // Connected after the current segment is set, so building the picker never calls choose. With
    // the owner as context the connection ends when the owner is destroyed, which matters when
    // choose captures it.
    QObject::connect(picker, &SegmentedPicker::chosen, owner, [choose = std::move(choose)](int index) {
        // Checked before the cast: -1 as a size_t would be a huge index, far beyond the array.
        if (index >= 0 && index < int(kPickedGranularities.size()))
            choose(kPickedGranularities[std::size_t(index)]);
    });
    row->addWidget(picker);
    return picker;
}

// The two items are independent, and each is left out when its callback is missing; the first also
// needs a page. The lambdas hold copies of the link, the name and the callbacks, because the
// references passed in may be gone by the time an item is chosen.
void addRowItems(QMenu &menu, const std::optional<QUrl> &page, const QString &repo, const std::function<void(const QUrl &)> &open,
                 const std::function<void(const QString &)> &toggleExcluded)
{
    if (page && open)
        menu.addAction(QStringLiteral("Open on GitHub"), &menu, [open, url = *page] { open(url); });
    if (toggleExcluded)
        menu.addAction(QStringLiteral("Exclude ") + repo + QStringLiteral(" from Stats"), &menu,
                       [toggleExcluded, repo] { toggleExcluded(repo); });
}

// Adds both items or neither; an action whose callback is empty counts as no action.
void addOpenElsewhere(QMenu &menu, const std::optional<OpenElsewhereAction> &action, const DetailSelection &destination)
{
    if (!action || !action->open)
        return;
    // Copied out so that the items do not depend on the caller's optional staying alive.
    const auto open = action->open;
    QObject::connect(menu.addAction(QStringLiteral("Open in New Tab")), &QAction::triggered, &menu,
                     [open, destination] { open(destination, OpenPlacement::Tab); });
    QObject::connect(menu.addAction(QStringLiteral("Open in New Window")), &QAction::triggered, &menu,
                     [open, destination] { open(destination, OpenPlacement::Window); });
    // Parts these items from those the caller adds next, so this is to be called before them. With
    // nothing after it, as in OpeningRow, QMenu by default hides the trailing separator.
    menu.addSeparator();
}

// Saves the choice as its raw text and moves the picker to match. A granularity the picker does
// not offer is saved all the same, with segment -1 passed to the picker.
void keepGranularity(Preferences &preferences, SegmentedPicker *picker, Granularity granularity)
{
    preferences.setValue(actionsGranularityKey(), granularity::rawValue(granularity));
    picker->setCurrentIndex(segmentOf(granularity));
}

// Sets the scroll area up and returns the empty layout for the caller to fill. The scroll area
// owns the column, and the column owns the layout.
QVBoxLayout *pageColumn(QScrollArea *page)
{
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    kit::flatScrollBars(page);
    auto *column = new PageColumn(page);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(26);
    // In a viewport taller than the content the parts stay together at the top instead of being
    // spread over the height.
    layout->setAlignment(Qt::AlignTop);
    // Comes after the layout is in place: QScrollArea requires the widget's layout to be set
    // before setWidget, or the widget may not be shown.
    page->setWidget(column);
    return layout;
}

} // namespace actionsparts

namespace {

QLabel *secondary(const QString &text, QWidget *parent, TextStyle style = TextStyle::Callout)
{
    return kit::label(text, style, ThemeColor::TextSecondary, parent);
}

//! A figure in a column of lines: digits of one width, so that numbers and durations line up.
QLabel *digits(const QString &text, QWidget *parent, ThemeColor color = ThemeColor::TextPrimary)
{
    auto *label = kit::label(text, TextStyle::Callout, color, parent);
    kit::useMonospacedDigits(label);
    return label;
}

} // namespace

// One row per run, in the order given, each opening its run by id. The texts come from RunLine,
// but the age is made from createdAt by its own widget.
RunList::RunList(const QList<WorkflowRun> &runs, const ActionsPageEnvironment &environment, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    for (const WorkflowRun &run : runs) {
        const RunLine line = RunLine::of(run);
        auto *row = new OpeningRow(environment, WorkflowRunSelection{run.id}, this);
        row->setObjectName(QStringLiteral("runLine"));
        auto *items = new QHBoxLayout(row);
        items->setContentsMargins(0, 3, 0, 3);
        items->setSpacing(8);
        auto *symbol = new kit::SymbolView(line.symbol, line.color, 14, row);
        symbol->setToolTip(line.symbolTip);
        symbol->setFixedWidth(16);
        items->addWidget(symbol);
        items->addWidget(digits(line.number, row));
        items->addWidget(actionsparts::oneLine(line.branch, Qt::ElideRight, ThemeColor::TextPrimary, row));
        if (line.attempt)
            items->addWidget(secondary(*line.attempt, row));
        items->addWidget(actionsparts::oneLine(line.trigger, Qt::ElideRight, ThemeColor::TextSecondary, row));
        // Takes the room left over, so the duration and age stand at the right edge however long
        // the branch is.
        items->addStretch(1);
        items->addSpacing(8);
        auto *duration = digits(line.duration, row);
        // Each row has a layout of its own, so nothing but this least width and the right
        // alignment lines the durations up from row to row; the age below does the same with 90.
        duration->setMinimumWidth(44);
        duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items->addWidget(duration);
        auto *age = new RelativeDate(run.createdAt, row);
        kit::setTextStyle(age, TextStyle::Callout, ThemeColor::TextSecondary);
        age->setMinimumWidth(90);
        age->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items->addWidget(age);
        column->addWidget(row);
        m_rows.append(row);
    }
}

// An empty title is hidden rather than left as a blank line, so it takes no room or spacing above
// the chart. setTitle keeps to the same rule.
ChartBlock::ChartBlock(const QString &title, int height, QWidget *parent, int spacing)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    m_title = kit::label(title, TextStyle::Headline, ThemeColor::TextPrimary, this);
    m_title->setVisible(!title.isEmpty());
    column->addWidget(m_title);
    m_chart = new ChartView(this);
    m_chart->setFixedHeight(height);
    column->addWidget(m_chart);
    m_caption = kit::label({}, TextStyle::Callout, ThemeColor::TextTertiary, this);
    column->addWidget(m_caption);
}

void ChartBlock::setCaption(const chart::Caption &caption)
{
    // One line: a readout longer than the chart is cut with "…" and shown whole on hover, and
    // its numbers keep their places as the pointer moves from period to period.
    m_caption->setName(caption.text);
    // Starts from the theme's font each time, not from the label's present one, so a hint that
    // follows a read-out does not keep its monospaced digits.
    const QFont callout = theme::font(TextStyle::Callout);
    m_caption->setFont(caption.isHint ? callout : kit::withMonospacedDigits(callout));
    m_caption->setColor(caption.isHint ? ThemeColor::TextTertiary : ThemeColor::TextSecondary);
}

void ChartBlock::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

QString ChartBlock::title() const
{
    return m_title->text();
}

// The whole caption, even when the line on screen is cut; the label's own text stands in when no
// name has been set.
QString ChartBlock::caption() const
{
    return m_caption->name().value_or(m_caption->text());
}

StackedRunTimeChart::StackedRunTimeChart(const QString &title, int height, QWidget *parent)
    : QWidget(parent)
    , m_block(new ChartBlock(title, height, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_block);
    // The handler hands on an empty value as well as a position, and hover treats both alike: the
    // value becomes a period or none.
    m_block->chart()->setPointerHandler([this](std::optional<double> at) { hover(at); });
    redraw();
}

// Replaces the figures and their span together and redraws once. A hovered period that the new
// data still has stays marked, so the read-out carries on with new numbers.
void StackedRunTimeChart::setData(StackedRunTime data, Granularity granularity, QDateTime from, QDateTime through)
{
    m_data = std::move(data);
    m_granularity = granularity;
    m_from = std::move(from);
    m_through = std::move(through);
    // A hovered period the new data no longer has is gone.
    if (m_hovered && !actionscharts::periodStarts(m_data).contains(*m_hovered))
        m_hovered.reset();
    redraw();
}

// The position becomes a period's start before it is compared, so moves within one period end here
// and the chart is not built again for each pixel.
void StackedRunTimeChart::hover(std::optional<double> at)
{
    const std::optional<QDateTime> hovered = actionscharts::latestStartAtOrBefore(actionscharts::periodStarts(m_data), at);
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    redraw();
}

void StackedRunTimeChart::redraw()
{
    // Until setData brings a valid start there is no span to draw, so the call from the
    // constructor sets the caption alone.
    if (m_from.isValid())
        m_block->chart()->setChart(actionscharts::runTimeChart(m_data, m_granularity, m_from, m_through, m_hovered));
    m_block->setCaption(actionscharts::runTimeCaption(m_data, m_granularity, m_hovered));
}

// Keeps the points that durationscatter::points makes of the runs. The indexes runAt gives are
// used on m_points, not on the list passed in, so the chart has to be made from m_points too.
DurationScatter::DurationScatter(QList<WorkflowRun> runs, std::optional<double> median,
                                 std::function<void(const WorkflowRun &)> onOpen, QWidget *parent)
    : QWidget(parent)
    , m_points(durationscatter::points(runs))
    , m_median(median)
    , m_onOpen(std::move(onOpen))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Untitled: the chart and its read-out sit closer than a titled chart's parts.
    m_block = new ChartBlock({}, 180, this, 6);
    column->addWidget(m_block);
    m_block->chart()->setPositionHandler([this](std::optional<QPointF> position) { hover(position); });
    m_block->chart()->setPositionClickHandler([this](QPointF position) {
        // The hit test uses the layout and chart now on display, so it matches what the user sees.
        // A click that meets no point does nothing.
        const std::optional<qsizetype> index
            = durationscatter::runAt(chart()->chartLayout(), chart()->chart(), position);
        if (index && m_onOpen)
            m_onOpen(m_points[*index]);
    });
    redraw();
}

// Remembers the run's id, not its index. Moving off the points clears it, and moving about on the
// same point changes nothing and skips the redraw.
void DurationScatter::hover(std::optional<QPointF> position)
{
    std::optional<qint64> now;
    if (position)
        if (const auto index = durationscatter::runAt(chart()->chartLayout(), chart()->chart(), *position))
            now = m_points[*index].id;
    if (now == m_hovered)
        return;
    m_hovered = now;
    redraw();
}

// The chart and the caption are made from the same m_hovered, so the marked point and the read-out
// agree. With nothing hovered the caption gets no run.
void DurationScatter::redraw()
{
    m_block->chart()->setChart(durationscatter::chart(m_points, m_median, m_hovered));
    std::optional<WorkflowRun> run;
    for (const WorkflowRun &point : std::as_const(m_points))
        if (m_hovered && point.id == *m_hovered)
            run = point;
    m_block->setCaption(durationscatter::caption(run));
}

// The current time is taken once and reused for each redraw, so the timeline does not move on by
// itself; a later time needs a new widget. The height too is fixed from the number of jobs at the
// start.
JobTimeline::JobTimeline(QList<WorkflowJob> jobs, std::optional<qint64> selected, QDateTime now, QWidget *parent)
    : QWidget(parent)
    , m_jobs(std::move(jobs))
    , m_selected(selected)
    , m_now(std::move(now))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_chart = new ChartView(this);
    m_chart->setFixedHeight(jobtimeline::height(m_jobs.size()));
    m_chart->setChart(jobtimeline::chart(m_jobs, m_selected, m_now));
    column->addWidget(m_chart);
    column->addWidget(kit::label(jobtimeline::caption, TextStyle::Callout, ThemeColor::TextTertiary, this));
    m_chart->setPositionClickHandler([this](QPointF position) {
        // The clicked helper gets the present selection as well as the position and returns the
        // selection to have next, so that rule lives there; an unchanged answer neither redraws
        // nor signals.
        const std::optional<qint64> next = jobtimeline::clicked(m_chart->chartLayout(), m_jobs, m_selected, position);
        if (next == m_selected)
            return;
        // The selection is stored and drawn before the signal goes out, so listeners find the
        // timeline already in its new state.
        m_selected = next;
        m_chart->setChart(jobtimeline::chart(m_jobs, m_selected, m_now));
        Q_EMIT selectionChanged(m_selected);
    });
}

// A line of facts about the job, then a grid with one line per step. Each step's figures are first
// put in a Row, which feeds the duration and bar cells and is kept in m_rows in step order.
StepList::StepList(const WorkflowJob &job, const ActionsPageEnvironment &environment, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *summary = new QWidget(this);
    auto *items = new QHBoxLayout(summary);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(14);
    for (const QString &item : steplist::summary(job))
        items->addWidget(secondary(item, summary));
    // The link is made only when the job's address passes the host check; otherwise m_logs is not
    // assigned here.
    if (const std::optional<QUrl> logs = actionslinks::onWebHost(job.url, environment.webHost)) {
        auto *link = new kit::LinkButton(QStringLiteral("Logs on GitHub"), summary);
        // Captures the environment by value, so the link works after the caller's reference is
        // gone.
        QObject::connect(link, &QPushButton::clicked, link, [environment, url = *logs] { environment.openWeb(url); });
        items->addWidget(link);
        m_logs = link;
    }
    items->addStretch(1);
    column->addWidget(summary);

    auto *table = new QWidget(this);
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(5);
    grid->setAlignment(Qt::AlignTop);
    // Worked out once over the job's steps, so the bars share one scale and can be compared
    // between lines.
    const double longest = steplist::longest(job.steps);
    int line = 0;
    for (const WorkflowStep &step : job.steps) {
        const outcomemarks::StepMark mark = outcomemarks::stepMark(step.conclusion);
        // A step without a duration shows "-", and barWidth is told there is none instead of being
        // given a zero.
        const std::optional<double> duration = step.duration();
        const Row row{mark.symbol, step.name, duration ? formatDuration(*duration) : QStringLiteral("-"),
                      steplist::barWidth(duration, longest)};
        grid->addWidget(new kit::SymbolView(mark.symbol, mark.color, 14, table), line, 0);
        // On one line: a long name is cut with "…" (whole on hover) rather than widen the page,
        // and takes no more room than it needs to show whole.
        auto *name = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, table);
        name->setName(step.name);
        name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The width of the whole name plus the label's margins, and one pixel to spare: a name 120
        // pixels wide with no margins may grow to 121.
        name->setMaximumWidth(name->fontMetrics().horizontalAdvance(kit::outsideName(step.name, kit::wholeName))
                              + name->contentsMargins().left() + name->contentsMargins().right() + 1);
        grid->addWidget(name, line, 1);
        grid->addWidget(digits(row.duration, table, ThemeColor::TextSecondary), line, 2);
        // The slot has one fixed size for each step, so the column stays as wide when a bar is
        // short or empty. The bar is in no layout, so its geometry holds: 6 high from 1, centred
        // in the 8.
        auto *slot = new QWidget(table);
        slot->setFixedSize(200, 8);
        auto *bar = new QWidget(slot);
        QColor fill = mark.color;
        fill.setAlphaF(0.8);
        // HexArgb keeps the alpha: 0.8 is 204 of 255, so the colour begins with "#cc". The plain
        // hex name would drop it and paint the bar solid.
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(fill.name(QColor::HexArgb)));
        bar->setGeometry(0, 1, int(std::lround(row.barWidth)), 6);
        grid->addWidget(slot, line, 3);
        m_rows.append(row);
        ++line;
    }
    // The names take the room over up to their whole width; what is left stands after the bars.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    grid->setColumnStretch(1, 1);
    column->addWidget(table);
}

OutcomeStrip::OutcomeStrip(const QList<WorkflowRun> &runs, double tick, QWidget *parent)
    : QWidget(parent)
    , m_tick(tick)
{
    // Read from the back, so runs given newest first become ticks with the oldest at the left. The
    // tooltip's summary gets the list in its given order.
    for (auto it = runs.crbegin(); it != runs.crend(); ++it)
        m_ticks.append(it->outcome());
    setToolTip(outcomestrip::summary(runs));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Each tick takes its width plus a gap of 2, less the gap after the last: 10 ticks of 4 give 58,
// and 3 of 3.5 give 14.5, rounded up to 15 so the last is not cut. No ticks are handled apart, as
// the sum would give -2.
QSize OutcomeStrip::sizeHint() const
{
    const double width = m_ticks.isEmpty() ? 0 : double(m_ticks.size()) * (m_tick + 2) - 2;
    return {int(std::ceil(width)), 16};
}

void OutcomeStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    double x = 0;
    for (const RunOutcome outcome : std::as_const(m_ticks)) {
        const double tall = outcomestrip::tickHeight(outcome);
        painter.setBrush(outcomemarks::color(outcome));
        // Ticks stand on the bottom edge: in a height of 16, one 10 tall starts at 6.
        painter.drawRoundedRect(QRectF(x, height() - tall, m_tick, tall), 1, 1);
        // The same step as in sizeHint; changing the gap in one place alone would cut the last
        // ticks or leave a blank.
        x += m_tick + 2;
    }
}
