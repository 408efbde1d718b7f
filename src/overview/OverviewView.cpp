/*
 * Shows the overview as one scrolling page, built either as the dashboard or as the more detailed
 * delivery page. The constructor builds the widgets of the chosen part, fills them once and then
 * follows the model: new content goes through apply(), a new window through the cards and the
 * investments sync. Widgets that belong to the other part stay null, so the shared code tests for
 * them before use. Clicks leave through the callbacks of the environment, which may be unset, and
 * the selection comes back the same way to mark the tiles. Section headers stay pinned to the top
 * while their section scrolls by. At the end, both pages are registered with the shell.
 */
#include "overview/OverviewView.h"

#include "issues/ItemSelections.h"
#include "overview/InsightSections.h"

#include "actions/ActionsSelections.h"
#include "shell/Shell.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "metrics/MetricsStore.h"
#include "workload/WorkloadCache.h"
#include "metrics/WeeklyCycleTimeChart.h"
#include "metrics/WeeklyThroughputChart.h"
#include "org/SnapshotFetch.h"
#include "org/SnapshotQueries.h"
#include "ui/ChartPalette.h"
#include "overview/OverviewSections.h"
#include "overview/StageBlock.h"
#include "overview/DeliveryTiles.h"
#include "overview/StatTileView.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Banner.h"
#include "ui/Kit.h"
#include "ui/LayoutFence.h"
#include "ui/ScrollBars.h"
#include "ui/ShownRebuild.h"
#include "ui/Spinner.h"

#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

class HiddenStore;
class MetricsStore;
class OrgConfigStore;
class OrgStore;
class Preferences;

namespace {

// Dims the numbers of the delivery part while they sync, so that they stay readable but look
// provisional.
constexpr double syncingOpacity = 0.5;

QVBoxLayout *column(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

//! The page's stack. Its wrapped texts would make it, at its narrowest, far taller than at the
//! width it is given, and the scroll area keeps it at least that tall: the height it needs comes
//! from its width alone.
class PageBody final : public QWidget
{
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }
};

} // namespace

// The order matters: the widgets must exist before apply() first runs, since it uses the shared
// ones without a test, and the model is moved in before the parts read its calendar.
OverviewView::OverviewView(std::unique_ptr<OverviewModel> model, OverviewPart part, Environment environment,
                           QWidget *parent)
    : QScrollArea(parent)
    , m_model(std::move(model))
    , m_part(part)
    , m_environment(std::move(environment))
{
    setObjectName(part == OverviewPart::Overview ? QStringLiteral("overviewPage") : QStringLiteral("deliveryPage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page scrolls down only; its rows wrap or cut their text instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::flatScrollBars(this);
    // Both are made before the parts are built, because buildOverviewPart() registers a callback
    // that uses m_investmentsRebuild.
    m_actionsRebuild = new ShownRebuild(this, [this] { applyActionsCard(); });
    m_investmentsRebuild = new ShownRebuild(this, [this] { applyInvestmentsCard(); });
    auto *body = new PageBody(this);
    QVBoxLayout *stack = column(body, 0);
    if (part == OverviewPart::Overview)
        buildOverviewPart(stack);
    else
        buildDeliveryPart(stack);
    // Takes up spare height at the bottom, so a short page keeps its sections together at the top.
    stack->addStretch(1);

    // The cards read their contents for the window themselves rather than from the model's
    // content, so a new window has to reach them separately from apply().
    connect(m_model.get(), &OverviewModel::windowChanged, this, &OverviewView::applyCards);
    connect(m_model.get(), &OverviewModel::windowChanged, this, &OverviewView::syncInvestments);
    if (m_environment.reads.watchActions)
        m_environment.reads.watchActions(this, [this](const QString &org) {
            // News about another organisation leaves this page's card as it is.
            if (org == m_model->org())
                m_actionsRebuild->request();
        });
    connect(m_model.get(), &OverviewModel::contentChanged, this, &OverviewView::apply);
    apply();
    applyCards();
    if (m_environment.followSelection)
        m_environment.followSelection(this, [this](const std::optional<DetailSelection> &selection) {
            // No selection, or one of another kind, passes on no drill, which clears the marks on
            // the tiles.
            const MetricDrillSelection *metric = selection ? selection->as<MetricDrillSelection>() : nullptr;
            showSelected(metric ? std::optional(metric->drill) : std::nullopt);
        });
    // Set once filled: the scroll area measures the page when it is set, and a page measured with
    // its first texts was measured again with these.
    setWidget(body);
    // Headers are pinned: moved after every scroll and every layout of the page, which puts them
    // back where the stack has them.
    body->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &OverviewView::pinHeaders);
}

bool OverviewView::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the page body handles it. Queuing the call lets the layout
    // put the headers back first; pinning them at once would be undone by it.
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(this, &OverviewView::pinHeaders, Qt::QueuedConnection);
    // The event is passed on, not consumed: the scroll area relies on its own filter to follow the
    // size of its widget.
    return QScrollArea::eventFilter(watched, event);
}

// Moves each visible header to its place for the current scroll position. Take headers 40 high,
// the first section's body at y 40 and the second header's natural place at 540. Scrolled to 300,
// the first header sits at 300. Scrolled to 520, it is held at 540 - 40 = 500, so the second
// header has pushed 20 of it out of view.
void OverviewView::pinHeaders()
{
    // Where the stack puts a header: just above its section's content, which is never moved.
    const auto natural = [this](qsizetype i) { return m_sectionBodies.at(i)->y() - m_headers.at(i)->height(); };
    // The scroll value is the body's y coordinate at the top edge of the view, so it compares
    // directly with the headers' positions.
    const int top = verticalScrollBar()->value();
    for (qsizetype i = 0; i < m_headers.size(); ++i) {
        OverviewSectionHeader *header = m_headers.at(i);
        // isHidden() tells of a header hidden on its own account, so headers are still placed
        // while the page as a whole is not shown.
        if (header->isHidden())
            continue;
        qsizetype next = i + 1;
        // A hidden header must not push anything, so the limit comes from the next one that is not
        // hidden.
        while (next < m_headers.size() && m_headers.at(next)->isHidden())
            ++next;
        // The last section ends with its own body. QRect::bottom() is the last row inside the
        // rectangle, hence the 1 added.
        const int end = next < m_headers.size() ? natural(next) : m_sectionBodies.at(i)->geometry().bottom() + 1;
        // The header of the section being scrolled stays at the top until the next one pushes it.
        const int y = top > natural(i) ? std::max(natural(i), std::min(top, end - header->height())) : natural(i);
        // Leaves a header alone that is already in place, since this runs on every scroll step and
        // layout.
        if (header->y() != y)
            header->move(header->x(), y);
        // A pinned header overlaps its section's body, which is a sibling widget, and would
        // otherwise be drawn beneath it.
        header->raise();
    }
}

// A sync still running must not outlive the page that asked for it.
OverviewView::~OverviewView()
{
    stopInvestmentsSync();
}

// Qt marks a widget visible before it sends this event, so the visibility test in
// syncInvestments() passes here. Coming back from a minimised window finds the sync still in place
// and starts nothing.
void OverviewView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    syncInvestments();
}

void OverviewView::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    // A window minimised still has its page; one the page stack or tab hid does not show it.
    if (!event->spontaneous())
        stopInvestmentsSync();
}

// Starts the investments sync for the current organisation and window, at most one at a time. Does
// nothing on the delivery part, which has no such card, without a sync callback or while the page
// is not visible; showEvent() then makes up for it.
void OverviewView::syncInvestments()
{
    if (!m_investments || !m_environment.reads.syncInvestments || !isVisible())
        return;
    const MetricsWindow window = m_model->window();
    const QString key = m_model->org() + u' ' + QString::number(window.code);
    // The token stays set after the sync is asked for, so the same organisation and window are not
    // asked for again until the page is hidden or the window changes.
    if (m_investmentsSync && key == m_investmentsSyncKey)
        return;
    // Cancels the sync of the former window before the key and token are replaced; afterwards its
    // token could no longer be reached.
    stopInvestmentsSync();
    m_investmentsSyncKey = key;
    m_investmentsSync = CancellationToken();
    m_environment.reads.syncInvestments(m_model->org(), window, *m_investmentsSync);
}

// Can be called at any time, also twice in a row: without a token it does nothing.
void OverviewView::stopInvestmentsSync()
{
    // The member is emptied before the cancellation runs, so code that reacts to it already finds
    // no sync in place.
    if (m_investmentsSync)
        std::exchange(m_investmentsSync, std::nullopt)->cancel();
}

// Adds a header and its body to the stack. The two lists are filled together and share their
// index, which pinHeaders() relies on: header i belongs to body i.
OverviewSectionHeader *OverviewView::addSection(QVBoxLayout *stack, const QString &title, QWidget *content)
{
    auto *header = new OverviewSectionHeader(title, stack->parentWidget());
    stack->addWidget(header);
    m_headers.append(header);
    // A change inside one section (a card's figures, a tile's text) lays out that section alone
    // unless its height moves.
    auto *fence = new LayoutFence(content, stack->parentWidget());
    // The padding lies inside the fence and the stack has no spacing, so a body starts exactly
    // where its header ends. pinHeaders() works out a header's natural place from that.
    fence->setContentsMargins(20, 14, 20, 28);
    stack->addWidget(fence);
    m_sectionBodies.append(fence);
    return header;
}

void OverviewView::linkHeader(OverviewSectionHeader *header, const QString &link, const PageId &page)
{
    if (!m_environment.showSidebarItem)
        return;
    // The link holds its own copies of the callback and the page, so it does not depend on this
    // view.
    header->setLink(link, [show = m_environment.showSidebarItem, page] { show(SidebarItem::forPage(page)); });
}

// The notes start out empty; applyNotes() fills and shows them and inserts the error banner above
// them. The column is kept as a member for that.
QWidget *OverviewView::makeNotes(QWidget *parent)
{
    m_notes = new QWidget(parent);
    m_notesColumn = column(m_notes, 6);
    m_scopeNote = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, m_notes)->wrapping();
    m_scopeNote->setObjectName(QStringLiteral("scopeNote"));
    m_notesColumn->addWidget(m_scopeNote);
    m_coverageNote = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, m_notes)->wrapping();
    m_coverageNote->setObjectName(QStringLiteral("coverageNote"));
    m_notesColumn->addWidget(m_coverageNote);
    return m_notes;
}

QWidget *OverviewView::makeFetching(QWidget *parent)
{
    m_fetching = new QWidget(parent);
    auto *row = new QHBoxLayout(m_fetching);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new Spinner(16, m_fetching));
    m_fetchingText = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, m_fetching)->wrapping();
    // The stretch gives the text all the width the spinner leaves, so it wraps as late as
    // possible.
    row->addWidget(m_fetchingText, 1);
    return m_fetching;
}

// Builds what both parts share into m_body and returns its column, so that the delivery part can
// append its own sections. The caller still has to add m_body to a layout. Since both parts call
// this, the rest of the view uses the tiles, the goals row and the goals section without testing
// for null.
QVBoxLayout *OverviewView::makeBody(QWidget *parent, int spacing, const QString &tilesName)
{
    m_body = new QWidget(parent);
    QVBoxLayout *body = column(m_body, spacing);
    m_delivery = new TileGrid(m_body);
    m_delivery->setObjectName(tilesName);
    connect(m_delivery, &TileGrid::activated, this, &OverviewView::open);
    m_delivery->setAddOpenElsewhere(m_environment.addOpenElsewhere);
    body->addWidget(m_delivery);
    m_goalsRow = new QWidget(m_body);
    auto *goals = new QHBoxLayout(m_goalsRow);
    goals->setContentsMargins(0, 0, 0, 0);
    goals->setSpacing(6);
    m_goalsIcon = new QLabel(m_goalsRow);
    goals->addWidget(m_goalsIcon);
    m_goals = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, m_goalsRow);
    m_goals->setObjectName(QStringLiteral("goalsLine"));
    goals->addWidget(m_goals);
    goals->addStretch(1);
    body->addWidget(m_goalsRow);
    m_goalsSection = new GoalsSection(m_body);
    // A goal's drill is turned into a metric drill first, so it takes the same way out as a
    // clicked tile.
    connect(m_goalsSection, &GoalsSection::drillRequested, this,
            [this](GoalDrill drill) { open(deliverytiles::goalDrill(drill)); });
    body->addWidget(m_goalsSection);
    return body;
}

// Stacks four sections: what needs attention now, delivery, investments and CI. The last three are
// added without a title, because theirs depend on the content and are set in apply().
void OverviewView::buildOverviewPart(QVBoxLayout *stack)
{
    QWidget *page = stack->parentWidget();

    auto *rightNow = new QWidget(page);
    QVBoxLayout *rightNowColumn = column(rightNow, 10);
    // Stays an empty layout until apply() adds a banner for each shortfall, which places them
    // above the attention tiles.
    m_shortfalls = new QVBoxLayout;
    m_shortfalls->setSpacing(6);
    rightNowColumn->addLayout(m_shortfalls);
    m_attention = new TileGrid(rightNow);
    m_attention->setObjectName(QStringLiteral("attentionTiles"));
    connect(m_attention, &TileGrid::activated, this, &OverviewView::open);
    m_attention->setAddOpenElsewhere(m_environment.addOpenElsewhere);
    rightNowColumn->addWidget(m_attention);
    addSection(stack, QStringLiteral("Right now"), rightNow);

    auto *delivery = new QWidget(page);
    QVBoxLayout *deliveryColumn = column(delivery, 16);
    // Notes, body, the fetching row and the waiting text share one column; apply() decides by
    // visibility which of them take up room.
    deliveryColumn->addWidget(makeNotes(delivery));
    makeBody(delivery, 12, QStringLiteral("deliveryTiles"));
    deliveryColumn->addWidget(m_body);
    deliveryColumn->addWidget(makeFetching(delivery));
    // Without numbers the section says what it waits for, never nothing at all.
    m_waiting = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, delivery)->wrapping();
    m_waiting->setObjectName(QStringLiteral("deliveryWaiting"));
    deliveryColumn->addWidget(m_waiting);
    m_deliveryHeader = addSection(stack, QString(), delivery);
    linkHeader(m_deliveryHeader, QStringLiteral("PR flow"), overview::deliveryPage);

    m_investments = new InvestmentsSummaryCard(page);
    connect(m_investments, &InvestmentsSummaryCard::drillChosen, this, &OverviewView::open);
    m_investments->setAddOpenElsewhere(m_environment.addOpenElsewhere);
    // The organisation is read from the model when the retry is clicked, not when the card is
    // built.
    connect(m_investments, &InvestmentsSummaryCard::retryRequested, this, [this] {
        if (m_environment.reads.retryInvestments)
            m_environment.reads.retryInvestments(m_model->org());
    });
    // Unlike the Actions watcher, this one names no organisation, so each notice asks for a
    // rebuild.
    if (m_environment.reads.watchInvestments)
        m_environment.reads.watchInvestments(this, [this] { m_investmentsRebuild->request(); });
    m_investmentsHeader = addSection(stack, QString(), m_investments);
    linkHeader(m_investmentsHeader, QStringLiteral("Investments"), PageId(QStringLiteral("Investments")));

    m_actions = new ActionsSummaryCard(page);
    connect(m_actions, &ActionsSummaryCard::workflowChosen, this, [this](const QString &id) {
        if (m_environment.navigate)
            m_environment.navigate(WorkflowSelection{id});
    });
    // Asks again for the window chosen at the time of the click, which may differ from the one the
    // page opened with.
    connect(m_actions, &ActionsSummaryCard::retryRequested, this, [this] {
        if (m_environment.reads.retryActions)
            m_environment.reads.retryActions(m_model->org(), m_model->window());
    });
    m_ciHeader = addSection(stack, QString(), m_actions);
    linkHeader(m_ciHeader, QStringLiteral("CI"), actionsPage);
}

// Puts everything into a single section whose header also carries the sync state, the comparison
// caption and the digest button.
void OverviewView::buildDeliveryPart(QVBoxLayout *stack)
{
    QWidget *page = stack->parentWidget();
    auto *content = new QWidget(page);
    QVBoxLayout *contentColumn = column(content, 28);
    // The notes stay outside m_body: they remain visible when it is hidden for want of metrics,
    // and at full strength when it is faded during a sync.
    contentColumn->addWidget(makeNotes(content));

    // Only the delivery part explains the change and breaks the window down; the dashboard keeps
    // to its tiles and goals line.
    QVBoxLayout *body = makeBody(content, 28, QStringLiteral("flowTiles"));
    m_whatChanged = new WhatChangedSection(m_body);
    body->addWidget(m_whatChanged);
    m_stages = new StageBlock(m_body);
    connect(m_stages, &StageBlock::activated, this, &OverviewView::open);
    body->addWidget(m_stages);
    m_sizeRisk = new SizeRiskSection(m_body);
    connect(m_sizeRisk, &SizeRiskSection::pullRequestRequested, this, [this](const MetricPullRequest &pr) {
        if (!m_environment.navigate)
            return;
        // The page navigated to gets a reference built from the metrics' own fields; the owner is
        // derived from the repository name.
        m_environment.navigate(PullRequestReferenceSelection{
            PullRequestReference{insights::repoOwner(pr.repo), pr.id, pr.number, pr.title, pr.repo, pr.url.toUrl()}});
    });
    body->addWidget(m_sizeRisk);
    // The weekly charts, throughput above cycle time; a week clicked opens its merged pull requests.
    m_chartsSlot = new QWidget(m_body);
    m_chartsSlot->setObjectName(QStringLiteral("weeklyChartsSlot"));
    QVBoxLayout *charts = column(m_chartsSlot, 20);
    m_throughput = new WeeklyThroughputChart(m_chartsSlot);
    m_cycleTime = new WeeklyCycleTimeChart(m_chartsSlot);
    // The list type is spelled out because the two charts are pointers to different classes, from
    // which no common type would be deduced.
    for (WeeklyChart *chart : std::initializer_list<WeeklyChart *>{m_throughput, m_cycleTime}) {
        // Set once, from the model's calendar.
        chart->setTimeZone(m_model->calendar().zone);
        chart->setOnSelectWeek([this](const QDateTime &start) {
            open(overviewtiles::weekDrill(start));
        });
        charts->addWidget(chart);
    }
    body->addWidget(m_chartsSlot);
    // Fades m_body alone. The dashboard has no such fade, so apply() and bodyOpacity() test for
    // it.
    m_fade = std::make_unique<kit::AnimatedFade>(m_body);
    contentColumn->addWidget(m_body);
    contentColumn->addWidget(makeFetching(content));
    m_noMetrics = kit::label(QStringLiteral("No metrics yet."), TextStyle::Body, ThemeColor::TextSecondary, content);
    m_noMetrics->setObjectName(QStringLiteral("noMetricsYet"));
    contentColumn->addWidget(m_noMetrics);

    // The title is left empty here and set by apply(), which the constructor calls after building.
    m_deliveryHeader = addSection(stack, QString(), content);
    QHBoxLayout *row = m_deliveryHeader->row();
    m_updating = new QWidget(m_deliveryHeader);
    auto *updating = new QHBoxLayout(m_updating);
    updating->setContentsMargins(0, 0, 0, 0);
    updating->setSpacing(6);
    updating->addWidget(new Spinner(10, m_updating));
    updating->addWidget(kit::label(QStringLiteral("Updating"), TextStyle::Callout, ThemeColor::TextSecondary, m_updating));
    // After the title, before the stretch.
    row->insertWidget(1, m_updating);
    m_caption = kit::label(QString(), TextStyle::Callout, ThemeColor::TextSecondary, m_deliveryHeader);
    m_caption->setObjectName(QStringLiteral("comparisonCaption"));
    row->addWidget(m_caption);
    auto *digest = new QPushButton(QStringLiteral("Weekly Digest"), m_deliveryHeader);
    digest->setObjectName(QStringLiteral("weeklyDigest"));
    m_digest = digest;
    // Decided once, when the page is built: without an opener the button stays visible but
    // disabled.
    digest->setEnabled(static_cast<bool>(m_environment.digest.open));
    connect(digest, &QPushButton::clicked, this, [this] {
        // The team is read at the click, while the organisation is the one the page was opened
        // for.
        if (m_environment.digest.open)
            m_environment.digest.open(this, m_environment.org, m_model->team());
    });
    digest->setToolTip(QStringLiteral("The week in a page: delivery, what shipped, CI and who's off next, to copy or "
                                      "commit to the harness"));
    row->addWidget(digest);
}

// Brings the widgets in line with the model's content. It runs on every change of the content, so
// it may be called repeatedly, and the parts that are costly to rebuild are compared with what is
// shown first.
void OverviewView::apply()
{
    const OverviewContent &content = m_model->content();
    // Used without a test because both parts set this header; the investments and CI headers exist
    // on the dashboard only.
    m_deliveryHeader->setTitle(content.deliveryTitle);
    if (m_investmentsHeader)
        m_investmentsHeader->setTitle(content.investmentsTitle);
    if (m_ciHeader)
        m_ciHeader->setTitle(content.ciTitle);
    if (m_caption)
        m_caption->setText(content.comparisonCaption);
    if (m_updating)
        m_updating->setVisible(content.syncing);

    if (m_shortfalls && content.shortfalls != m_shownShortfalls) {
        // A handful at most, and only with a new snapshot: made again each time.
        while (QLayoutItem *item = m_shortfalls->takeAt(0)) {
            // Taking an item from a layout leaves its widget alive and on screen, so the widget is
            // deleted first and then the item.
            delete item->widget();
            delete item;
        }
        for (const QString &shortfall : content.shortfalls) {
            // m_attention is made together with m_shortfalls, so it is set here, and its parent is
            // the widget that holds both.
            auto *banner = new Banner(searchLimitNotice(shortfall), QStringLiteral("exclamationmark.triangle.fill"),
                                      theme::color(ThemeColor::Orange), {}, m_attention->parentWidget());
            banner->setObjectName(QStringLiteral("snapshotShortfall"));
            m_shortfalls->addWidget(banner);
        }
        // Remembered for the comparison above, so that unchanged shortfalls keep their banners.
        m_shownShortfalls = content.shortfalls;
    }
    if (m_attention)
        m_attention->setTiles(content.attention);

    applyNotes(content);
    // Without metrics the whole body goes, and with it its tiles, goals and charts, whatever their
    // own visibility is set to below.
    m_body->setVisible(content.hasMetrics);
    m_delivery->setTiles(m_part == OverviewPart::Overview ? content.summaryTiles : content.flowTiles);
    // The dashboard counts the goals on track under its tiles; the delivery part lists them.
    const bool dashboard = m_part == OverviewPart::Overview;
    // At most one of the goals row and the goals section is shown, depending on the part.
    m_goalsRow->setVisible(dashboard && content.goalsLine.has_value());
    m_goalsSection->setVisible(!dashboard && !content.goalResults.isEmpty());
    m_goalsSection->setResults(content.goalResults);
    // Null while there are no metrics, which the two sections below handle by hiding.
    const OrgMetrics *metrics = m_model->metrics();
    if (m_whatChanged) {
        // An explanation compares two periods, so the section also hides when the metrics have no
        // previous one.
        m_whatChanged->setVisible(metrics && metrics->previous);
        if (metrics && metrics->previous) {
            // Named after the window the numbers were counted in, which trails the chosen one
            // while they are worked out again.
            m_whatChanged->setExplanation(
                DeliveryExplanation::explain(metrics->summary(), *metrics->previous, m_model->explanationPeople()),
                metrics->window.comparisonTitle());
        }
    }
    if (m_sizeRisk) {
        // When hidden, the section keeps its old figures; they are replaced before it is shown
        // again with metrics.
        m_sizeRisk->setVisible(metrics != nullptr);
        if (metrics)
            m_sizeRisk->setMetrics(*metrics);
    }
    // Without a goals line the row is already hidden above, and its old text and icon stay unseen.
    if (content.goalsLine) {
        m_goals->setText(content.goalsLine->text);
        const bool met = content.goalsLine->allOnTrack;
        const QColor tint = met ? chart::green() : chart::amber();
        const int size = theme::textSize(TextStyle::Callout);
        m_goalsIcon->setPixmap(
            Symbols::icon(met ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.circle.fill"), tint)
                .pixmap(size, size));
        // The text takes the same colour as the icon: green when every goal is on track, amber
        // otherwise.
        QPalette palette = m_goals->palette();
        palette.setColor(QPalette::WindowText, tint);
        m_goals->setPalette(palette);
    }
    if (m_stages)
        m_stages->setStages(content.stages);
    // Both charts are made together and are given the same weeks, so comparing one of them answers
    // for both.
    if (m_throughput && m_throughput->weeks() != content.weeks) {
        m_throughput->setWeeks(content.weeks);
        m_cycleTime->setWeeks(content.weeks);
    }
    // The row is shown exactly when there is a notice; its text is emptied along with it.
    m_fetching->setVisible(content.fetchingNotice.has_value());
    m_fetchingText->setText(content.fetchingNotice.value_or(QString()));
    if (m_noMetrics)
        m_noMetrics->setVisible(content.noMetricsYet);
    if (m_waiting) {
        m_waiting->setText(content.waitingNotice.value_or(QString()));
        m_waiting->setVisible(content.waitingNotice.has_value());
    }

    // Brings the body back to full opacity when the sync ends.
    if (m_fade)
        m_fade->fadeTo(content.syncing ? syncingOpacity : 1.0);
}

// Updates the error banner, the scope note and the coverage note. The banner is made anew only
// when the error's text changes, so other content changes leave it, and its retry button,
// untouched.
void OverviewView::applyNotes(const OverviewContent &content)
{
    if (content.syncError.value_or(QString()) != m_shownError) {
        // Deleting null is harmless when no banner is up. A deleted widget leaves its layout by
        // itself.
        delete m_syncBanner.data();
        m_shownError = content.syncError.value_or(QString());
        if (content.syncError) {
            // The retry holds a guarded pointer: the view's members, the model among them, are
            // destroyed before its child widgets, so the banner can briefly outlive the model.
            m_syncBanner = new Banner(*content.syncError, QStringLiteral("exclamationmark.triangle.fill"),
                                      theme::color(ThemeColor::Red),
                                      [model = QPointer<OverviewModel>(m_model.get())] {
                                          if (model)
                                              async::detach(model->sync(true), lcApp(),
                                                            QStringLiteral("retrying the metrics sync"));
                                      },
                                      m_notes);
            m_syncBanner->setObjectName(QStringLiteral("metricsSyncError"));
            // Position 0 keeps the error above the scope and coverage notes.
            m_notesColumn->insertWidget(0, m_syncBanner);
        }
    }
    m_scopeNote->setText(content.scopeNote.value_or(QString()));
    m_scopeNote->setVisible(content.scopeNote.has_value());
    m_coverageNote->setText(content.coverageNote.value_or(QString()));
    m_coverageNote->setVisible(content.coverageNote.has_value());
    // Hides the empty container as well, so that the column does not keep its spacing around
    // nothing.
    m_notes->setVisible(content.syncError || content.scopeNote || content.coverageNote);
}

void OverviewView::applyCards()
{
    applyActionsCard();
    applyInvestmentsCard();
}

// Reads the card's contents afresh for the current organisation and window. It does nothing on the
// delivery part, where the card is null. Without a read callback the card is given no content, as
// opposed to content that is empty.
void OverviewView::applyActionsCard()
{
    const MetricsWindow window = m_model->window();
    const QString &org = m_model->org();
    if (m_actions)
        m_actions->setContent(m_environment.reads.actions ? std::optional(m_environment.reads.actions(org, window))
                                                          : std::nullopt,
                              window);
}

// Works like applyActionsCard(), with the investments read. It is reached through applyCards() and
// through the rebuild that the investments watcher requests.
void OverviewView::applyInvestmentsCard()
{
    const MetricsWindow window = m_model->window();
    const QString &org = m_model->org();
    if (m_investments)
        m_investments->setContent(m_environment.reads.investments
                                      ? std::optional(m_environment.reads.investments(org, window))
                                      : std::nullopt,
                                  window);
}

// The single way out for clicked tiles, goals, stages, weeks and investment rows. When nothing
// reports the selection back, the page marks the drill itself.
void OverviewView::open(const MetricDrill &drill)
{
    if (m_environment.navigate)
        m_environment.navigate(MetricDrillSelection{drill});
    // With a page stack to follow, its change marks the tile.
    if (!m_environment.followSelection)
        showSelected(drill);
}

// The drill goes to both tile grids, and none clears them. The attention tiles exist on the
// dashboard only.
void OverviewView::showSelected(const std::optional<MetricDrill> &drill)
{
    m_delivery->setSelectedDrill(drill);
    if (m_attention)
        m_attention->setSelectedDrill(drill);
}

QString OverviewView::goalsLine() const
{
    // isVisibleTo() leaves the page's own visibility out of account, so this and the readers below
    // also answer correctly while the page is not on screen.
    return m_goalsRow->isVisibleTo(this) ? m_goals->text() : QString();
}

Banner *OverviewView::syncBanner() const
{
    // Null while no sync error is shown.
    return m_syncBanner.data();
}

QStringList OverviewView::notes() const
{
    // Lists the scope note before the coverage note, as they stand on the page, and leaves out a
    // hidden one.
    QStringList shown;
    for (const kit::Label *note : {m_scopeNote, m_coverageNote})
        if (note->isVisibleTo(this))
            shown.append(note->text());
    return shown;
}

QString OverviewView::fetchingNotice() const
{
    return m_fetching->isVisibleTo(this) ? m_fetchingText->text() : QString();
}

QString OverviewView::waitingNotice() const
{
    // Empty on the delivery part, which has no waiting text.
    return m_waiting && m_waiting->isVisibleTo(this) ? m_waiting->text() : QString();
}

QString OverviewView::comparisonCaption() const
{
    return m_caption ? m_caption->text() : QString();
}

bool OverviewView::showsNoMetricsYet() const
{
    return m_noMetrics && m_noMetrics->isVisibleTo(this);
}

double OverviewView::bodyOpacity() const
{
    // Gives the opacity the fade is heading for, so the answer does not depend on how far the
    // animation has come; 1 on the dashboard.
    return m_fade ? m_fade->target() : 1.0;
}

namespace overview {

// Registers both pages with one factory that differs only in the part it passes on. The factory
// keeps a reference to the shell, which therefore has to outlive the registered pages.
void registerPages(Shell &context)
{
    for (const auto &[tab, part] : {std::pair{overview::dashboardPage, OverviewPart::Overview},
                                    std::pair{overview::deliveryPage, OverviewPart::Delivery}}) {
        // Runs when a page is made, not at registration, so each page gets a model of its own for
        // its organisation, team and window.
        context.pages().add({tab, [&context, part](const PageEnvironment &environment, QWidget *parent) {
                       OverviewModel::Sources sources;
                       sources.metrics = &context.get<MetricsStore>();
                       sources.orgs = &context.get<OrgStore>();
                       sources.configs = &context.get<OrgConfigStore>();
                       sources.hidden = &context.get<HiddenStore>();
                       // A window that keeps no values keeps the window in the page.
                       if (!environment.windowId.isEmpty())
                           sources.preferences = &context.get<Preferences>();
                       sources.windowId = environment.windowId;
                       sources.workloads = &context.get<WorkloadCache>();
                       sources.team = environment.team;
                       auto model = std::make_unique<OverviewModel>(std::move(sources), environment.org);
                       // The CI and Investments cards read what their features provide, once registered.
                       const SummaryCardReads *reads = context.find<SummaryCardReads>();
                       // May be null as well; an empty opener then takes its place, and the digest
                       // button is disabled.
                       const DigestOpener *digest = context.find<DigestOpener>();
                       // The environment is filled by position, so these values have to follow the
                       // order of its fields.
                       return new OverviewView(std::move(model), part,
                                               {environment.org, environment.navigate, environment.showSidebarItem,
                                                reads ? *reads : SummaryCardReads{}, digest ? *digest : DigestOpener{},
                                                environment.addOpenElsewhere, environment.followSelection},
                                               parent);
                   }});
    }
}

} // namespace overview
