/*
 * Builds the widget that shows one issue, as a window of its own or as an embedded page, and
 * registers it with the shell's IssueViews. build() makes the lasting frame: a header, a scrolled
 * column with the timeline and description, and a side form. It ends in refresh(), which reads the
 * record and workflow, compares them with m_shown and, on a difference, has rebuildHeader() and
 * rebuildSections() remake the parts that depend on them. Store signals lead back to refresh(),
 * while another reference runs build() again. The issue's detail is loaded separately, from the
 * first show on. What other features add comes in through the callbacks in Stores.
 */
#include "issues/IssueWindow.h"

#include "github/GitHubHosts.h"
#include "shell/Shell.h"
#include "issues/IssueViews.h"
#include "shell/Registries.h"
#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "foundation/AsyncGuard.h"
#include "issues/IssueLogging.h"
#include "issues/IssueSheet.h"
#include "issues/IssueStore.h"
#include "issues/IssueTimelineSection.h"
#include "metrics/DurationFormat.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/Pill.h"
#include "ui/RelativeDateText.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

class AvatarCache;
class DetailStore;
class IssueStore;
class OrgConfigStore;
class OrgStore;

namespace {

constexpr int factColumnWidth = 140;
constexpr int factColumnGap = 16;
constexpr int factRowGap = 12;
constexpr int statusDot = 8;
constexpr int listMinimumWidth = 480;
constexpr int sideFormWidth = 340;
// The width has to hold the list's minimum of 480 and the side form's fixed 340, together 820, and
// the divider between them.
constexpr QSize windowMinimum{860, 480};

//! A filled circle of one colour.
class Dot final : public QWidget
{
public:
    Dot(QColor color, QWidget *parent)
        : QWidget(parent)
        , m_color(std::move(color))
    {
        // The fixed size makes rect() a square, so the ellipse painted in it is a circle.
        setFixedSize(statusDot, statusDot);
    }
    const QColor &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

QHBoxLayout *rowLayout(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    // The small margins above and below are the only gap between rows, since listSection() stacks
    // them with no spacing.
    layout->setContentsMargins(0, theme::spacing::tiny, 0, theme::spacing::tiny);
    layout->setSpacing(theme::spacing::standard);
    return layout;
}

//! A section of the list: a box whose rows stack without gaps under its header.
std::pair<QWidget *, QVBoxLayout *> listSection(const QString &name, QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(name);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The caller fills the column with a header and rows, and adds the widget to the layout around
    // it.
    return {section, column};
}

} // namespace

// --- Facts grid ---------------------------------------------------------------------------------

IssueFactsGrid::IssueFactsGrid(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("issueFacts"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(factColumnGap);
    m_grid->setVerticalSpacing(factRowGap);
    // Keeps the cells together at the leading top corner instead of spreading them over spare
    // width.
    m_grid->setAlignment(Qt::AlignLeading | Qt::AlignTop);
}

void IssueFactsGrid::setFacts(const QList<issuewindow::Fact> &facts)
{
    // Equal facts keep their cells, so an unchanged list costs no new widgets. While there are no
    // cells the list is gone through even if it is equal.
    if (facts == m_facts && !m_cells.isEmpty())
        return;
    qDeleteAll(m_cells);
    m_cells.clear();
    m_facts = facts;
    for (const issuewindow::Fact &fact : facts) {
        auto *cell = new QWidget(this);
        cell->setObjectName(QStringLiteral("fact"));
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::spacing::tiny);
        column->addWidget(kit::label(fact.label, TextStyle::Caption, ThemeColor::TextSecondary, cell));
        auto *value = kit::label(fact.value, TextStyle::Body, ThemeColor::TextPrimary, cell)->wrapping();
        // A long value wraps but gets at most two lines of height, which keeps one fact from
        // stretching its whole row.
        value->setMaximumHeight(2 * value->fontMetrics().lineSpacing());
        column->addWidget(value);
        cell->setMinimumWidth(factColumnWidth);
        m_cells.append(cell);
    }
    // Forced, because the new cells have no place in the grid yet even when the column count is
    // the same as before.
    layoutCells(true);
}

void IssueFactsGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Not forced, so a resize moves cells only when it changes the number of columns.
    layoutCells(false);
}

void IssueFactsGrid::layoutCells(bool force)
{
    // n columns take n * 140 + (n - 1) * 16, so adding one gap to the width lets a plain division
    // find n. At a width of 452 this is 468 / 156 = 3 columns; at 451 it is 2. A width too small
    // for one column still gives 1, which also keeps the divisions below from dividing by zero.
    const int columns = std::max(1, (width() + factColumnGap) / (factColumnWidth + factColumnGap));
    if (!force && columns == m_columns)
        return;
    m_columns = columns;
    // Each cell is taken out of its old place first, so that it does not stand in the grid twice.
    for (QWidget *cell : std::as_const(m_cells))
        m_grid->removeWidget(cell);
    // Fills row by row: with 3 columns the fifth cell, i = 4, goes to row 1, column 1.
    for (int i = 0; i < m_cells.size(); ++i)
        m_grid->addWidget(m_cells[i], i / columns, i % columns, Qt::AlignLeading | Qt::AlignTop);
}

// --- Label chips --------------------------------------------------------------------------------

IssueLabelChip::IssueLabelChip(QString text, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
{
    setObjectName(QStringLiteral("issueLabel"));
    setFont(theme::font(TextStyle::Caption));
    // The row of chips never wraps: each keeps its whole name.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor IssueLabelChip::fillColor()
{
    // Looked up at each call and not stored, so every paint uses the colour the theme gives at
    // that moment.
    return theme::color(ThemeColor::TextQuaternary);
}

QSize IssueLabelChip::sizeHint() const
{
    // The width is measured in fractions and rounded up, so that the text is not cut by a pixel.
    // With the fixed size policy this hint is the chip's exact size.
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(m_text))) + padding.left() + padding.right(),
            int(std::ceil(metrics.height())) + padding.top() + padding.bottom()};
}

void IssueLabelChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    // A radius of half the height makes both ends half circles.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(theme::color(ThemeColor::TextPrimary));
    painter.setFont(font());
    // Drawn as given: a label's name is never interpreted.
    painter.drawText(rect().marginsRemoved(padding), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

void IssueLabelChip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The size hint is measured in the chip's font, so the layout has to ask for it again when the
    // font changes.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

// --- The window ---------------------------------------------------------------------------------

IssueWindow::IssueWindow(Stores stores, IssueReference reference, bool isEmbedded, QWidget *parent)
    : QWidget(parent)
    , m_stores(std::move(stores))
    , m_reference(std::move(reference))
    , m_embedded(isEmbedded)
    , m_open([](const QUrl &url) { github::openOnWebHost(url); })
{
    setObjectName(isEmbedded ? QStringLiteral("detailPage") : QStringLiteral("issueWindow"));
    // The window filters by organisation, not by issue: a change to another issue of the same one
    // also reaches refresh(), which then finds its own record equal and stops.
    connect(&m_stores.issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login.isEmpty() || login == m_reference.org)
            refresh();
    });
    connect(&m_stores.configs, &OrgConfigStore::configChanged, this, [this](const QString &org) {
        if (org.isEmpty() || org == m_reference.org)
            refresh();
    });
    // Draws everything from what the stores hold now; loading the detail waits for the first
    // showEvent().
    build();
}

IssueWindow::~IssueWindow()
{
    // The load runs detached and could go on after the window is gone.
    m_load.cancel();
}

QColor IssueWindow::inProgressColor()
{
    return theme::color(ThemeColor::Working);
}

void IssueWindow::build()
{
    // A rebuild for another issue starts from nothing.
    if (QLayout *old = layout()) {
        // Only direct children are listed, since each takes its own children with it; a recursive
        // list would delete nested widgets twice.
        qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        // The old layout has to go before a new one is made, because Qt does not install a second
        // layout on a widget that has one.
        delete old;
    }
    // The widgets these members pointed to are deleted, and rebuildHeader() deletes m_facts and
    // m_labelRow, so stale pointers there would be deleted again. The pointers not cleared here
    // are given new widgets below.
    m_shown.reset();
    m_facts = nullptr;
    m_labelRow = nullptr;
    m_labels.clear();
    m_recordSections = nullptr;
    m_boardHeader = nullptr;
    m_boardRows.clear();
    m_pullsHeader = nullptr;
    m_pullRows.clear();
    m_investment = nullptr;
    m_boardFields = nullptr;

    const QString display = m_reference.displayText();
    m_subtitle = m_reference.title;
    setProperty("selectionTitle", display);
    if (m_embedded) {
        // As a page it sets no minimum of its own, so the surroundings decide the size; this also
        // undoes nothing else, as the title is set only for a window.
        setMinimumSize(0, 0);
    } else {
        setMinimumSize(windowMinimum);
        setWindowTitle(display);
    }

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *headerBox = new QWidget(this);
    headerBox->setObjectName(QStringLiteral("issueHeader"));
    m_headerColumn = new QVBoxLayout(headerBox);
    m_headerColumn->setContentsMargins(theme::spacing::xlarge, theme::spacing::large, theme::spacing::xlarge,
                                       theme::spacing::large);
    m_headerColumn->setSpacing(14);
    // A null record gives the pill something to show from the start; the refresh at the end of
    // this method sets its text and colour from the record.
    const issuewindow::StatePill pill = issuewindow::statePill(nullptr);
    m_header = new ItemHeader(m_reference.title, display, m_reference.url, new Pill(pill.text, issuewindow::toneColor(pill.tone)),
                              headerBox);
    // m_open is read at the click, so setUrlOpener() takes effect without telling the header.
    m_header->setUrlOpener([this](const QUrl &url) { m_open(url); });
    m_headerColumn->addWidget(m_header);
    if (m_stores.headerAccessory)
        if (QWidget *accessory = m_stores.headerAccessory(m_reference, headerBox))
            m_headerColumn->addWidget(accessory, 0, Qt::AlignLeft);
    root->addWidget(headerBox);
    root->addWidget(kit::divider(Qt::Horizontal, this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("issueList"));
    // The list takes the width of the viewport, so it reflows with the window instead of keeping
    // its own width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(listMinimumWidth);
    auto *list = new QWidget(scroll);
    m_listColumn = new QVBoxLayout(list);
    m_listColumn->setContentsMargins(theme::spacing::xlarge, theme::spacing::large, theme::spacing::xlarge,
                                     theme::spacing::large);
    m_listColumn->setSpacing(theme::spacing::section);
    m_listColumn->setAlignment(Qt::AlignTop);

    if (m_stores.harnessSection) {
        // The window is told where to navigate after it is made: ask it at the click.
        const auto navigate = [this](const DetailSelection &selection) {
            if (m_navigate)
                m_navigate(selection);
        };
        if (QWidget *harness = m_stores.harnessSection(m_reference, navigate, list))
            m_listColumn->addWidget(harness);
    }

    // Made with the default setup and then completed through its setters. The timeline asks for
    // missing pull requests only once it has both a lookup and a loader, so those two setters may
    // come in either order.
    m_timeline = new IssueTimelineSection(m_stores.issues, m_stores.details, m_stores.orgs, m_stores.avatars,
                                          m_reference, list);
    m_timeline->setCachedPullRequest(m_stores.cachedPullRequest);
    m_timeline->setPullRequestLoader(m_stores.loadPullRequests, m_stores.watchPullRequests);
    // The zone and the navigation come from members, because a rebuild makes a new timeline that
    // would otherwise lose what was set on the old one.
    m_timeline->setTimeZone(m_zone);
    m_timeline->setNavigate(m_navigate);
    m_timeline->setUrlOpener([this](const QUrl &url) { m_open(url); });
    m_listColumn->addWidget(m_timeline);

    // A lasting holder for the board moves and linked pull requests: rebuildSections() replaces
    // what is in it, and its place between the timeline and the description stays.
    m_recordSections = new QWidget(list);
    auto *sections = new QVBoxLayout(m_recordSections);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(theme::spacing::section);
    m_listColumn->addWidget(m_recordSections);

    m_description = new DescriptionSections(m_stores.details, m_reference.id, m_reference.url, m_stores.avatars, list);
    m_description->setUrlOpener([this](const QUrl &url) { m_open(url); });
    m_listColumn->addWidget(m_description);
    // Takes up spare height below, so that the sections stay at the top.
    m_listColumn->addStretch(1);
    scroll->setWidget(list);

    // The side form: the issue's investment category, then its board fields.
    auto *sideScroll = new QScrollArea(this);
    sideScroll->setObjectName(QStringLiteral("issueSide"));
    sideScroll->setWidgetResizable(true);
    sideScroll->setFrameShape(QFrame::NoFrame);
    // The form has a fixed width, so its content has to fit that width and scrolls only up and
    // down.
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideScroll->setFixedWidth(sideFormWidth);
    auto *side = new QWidget(sideScroll);
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(theme::spacing::large, theme::spacing::large, theme::spacing::large,
                                   theme::spacing::large);
    sideColumn->setSpacing(theme::spacing::section);
    // In its own window the section keeps its own investment prompt; as a page it goes on with
    // the prompt around it.
    m_investment = m_stores.investmentSection ? m_stores.investmentSection(m_reference, !m_embedded, side) : nullptr;
    if (m_investment)
        sideColumn->addWidget(m_investment);
    m_boardFields = m_stores.boardFields ? m_stores.boardFields(m_reference.org, m_reference.id, side) : nullptr;
    if (m_boardFields)
        sideColumn->addWidget(m_boardFields);
    sideColumn->addStretch(1);
    sideScroll->setWidget(side);

    // Made without a parent; root takes ownership when the layout is added to it.
    auto *lower = new QHBoxLayout;
    lower->setContentsMargins(0, 0, 0, 0);
    lower->setSpacing(0);
    // The list gets the extra width, as the side form is fixed.
    lower->addWidget(scroll, 1);
    lower->addWidget(kit::divider(Qt::Vertical, this));
    lower->addWidget(sideScroll);
    root->addLayout(lower, 1);

    refresh(true);
}

void IssueWindow::setReference(IssueReference reference)
{
    if (reference == m_reference)
        return;
    // Compared before the member is overwritten. A reference that differs only in, say, its title
    // is drawn anew but needs no new load, since the detail goes by id.
    const bool otherIssue = reference.id != m_reference.id;
    m_reference = std::move(reference);
    build();
    // Before the first show nothing is loaded here: showEvent() will load whichever issue is set
    // by then.
    if (otherIssue && m_loadedOnce)
        loadDetail();
}

void IssueWindow::setNavigate(std::function<void(const DetailSelection &)> navigate)
{
    m_navigate = std::move(navigate);
    // The timeline holds its own callback and has to be told. The harness section needs no call,
    // since its callback reads m_navigate at the click.
    m_timeline->setNavigate(m_navigate);
}

void IssueWindow::setUrlOpener(std::function<void(const QUrl &)> open)
{
    // The children were given callbacks that read m_open when used, so nothing has to be passed
    // on.
    m_open = std::move(open);
}

void IssueWindow::setTimeZone(const QTimeZone &zone)
{
    m_zone = zone;
    m_timeline->setTimeZone(zone);
    // Forced, because the zone is not part of Shown: the record and workflow compare equal
    // although the dates now read differently.
    refresh(true);
}

void IssueWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows, such as after hiding the window, do not load again.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        loadDetail();
    }
}

void IssueWindow::loadDetail()
{
    // Only the latest issue's load runs: a load of the issue shown before is cancelled.
    m_load.cancel();
    // The new load gets a token of its own, so that the cancelled one stays with the load it
    // stopped.
    m_load = CancellationToken();
    async::detach(m_stores.details.load(m_reference.id, std::nullopt, false, m_load), lcIssues(),
                  QStringLiteral("loading an issue's detail"));
}

void IssueWindow::refresh(bool force)
{
    // A snapshot of what is drawn from. The record is copied, so that the comparison still has the
    // old values after the store changes; it stays empty when the organisation has no history or
    // the history lacks the issue.
    Shown shown;
    if (const IssueHistory *history = m_stores.issues.history(m_reference.org)) {
        const auto record = history->issues.constFind(m_reference.id);
        if (record != history->issues.cend())
            shown.record = *record;
    }
    shown.workflow = issuewindow::workflowOrDefault(
        m_stores.configs.config(m_reference.org).get<IssueWorkflowSettings>().issueWorkflow);
    // Spares the widgets when a signal concerned something else in the organisation.
    if (!force && m_shown == shown)
        return;
    rebuildHeader(shown);
    rebuildSections(shown);
    // Moved only after both rebuilds have read it.
    m_shown = std::move(shown);
}

void IssueWindow::rebuildHeader(const Shown &shown)
{
    // The pill is updated in place, also without a record, while the facts and labels below are
    // deleted and made anew.
    const issuewindow::StatePill pill = issuewindow::statePill(shown.record ? &*shown.record : nullptr);
    m_header->pill()->setText(pill.text);
    m_header->pill()->setColor(issuewindow::toneColor(pill.tone));

    delete m_facts;
    m_facts = nullptr;
    delete m_labelRow;
    m_labelRow = nullptr;
    m_labels.clear();
    // Without a record the header is left with its title, pill and accessory.
    if (!shown.record)
        return;
    // The header's parent is the box build() made, whose column m_headerColumn is; new parts go to
    // its end, facts before labels.
    QWidget *box = m_header->parentWidget();
    std::optional<IssueTimingFacts> timing;
    // Worked out for the moment of this rebuild. Without a source, timing stays empty and facts()
    // is told so.
    if (m_stores.timing)
        timing = m_stores.timing(*shown.record, shown.workflow, relative::now());
    m_facts = new IssueFactsGrid(box);
    m_facts->setFacts(issuewindow::facts(*shown.record, timing, issuewindow::FactStyle{QLocale(), m_zone, m_stores.formatDuration}));
    m_headerColumn->addWidget(m_facts);
    if (!shown.record->labels.isEmpty()) {
        m_labelRow = new QWidget(box);
        m_labelRow->setObjectName(QStringLiteral("issueLabels"));
        auto *row = new QHBoxLayout(m_labelRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(theme::spacing::compact);
        for (const QString &name : shown.record->labels) {
            auto *chip = new IssueLabelChip(name, m_labelRow);
            row->addWidget(chip, 0, Qt::AlignVCenter);
            m_labels.append(chip);
        }
        // Takes the spare width, which keeps the chips together at the leading side.
        row->addStretch(1);
        m_headerColumn->addWidget(m_labelRow);
    }
}

void IssueWindow::rebuildSections(const Shown &shown)
{
    // The sections go but the holder's layout stays, as it is no widget; deleting a widget takes
    // it out of the layout.
    qDeleteAll(m_recordSections->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_boardHeader = nullptr;
    m_boardRows.clear();
    m_pullsHeader = nullptr;
    m_pullRows.clear();
    // A hidden widget takes no room or spacing in the list column, so no gap is left without a
    // record.
    m_recordSections->setVisible(shown.record.has_value());
    if (!shown.record)
        return;
    // The cast relies on build() having given this holder a QVBoxLayout.
    auto *sections = static_cast<QVBoxLayout *>(m_recordSections->layout());
    const QLocale locale;

    const QList<IssueStatusChange> moves = issuewindow::shownStatusChanges(*shown.record, shown.workflow);
    // Without moves the whole section is left out, header included; linked pull requests below are
    // treated the same way.
    if (!moves.isEmpty()) {
        auto [section, column] = listSection(QStringLiteral("boardStatus"), m_recordSections);
        m_boardHeader = new SectionHeader(QStringLiteral("Board status"), moves.size(), section);
        column->addWidget(m_boardHeader);
        for (const IssueStatusChange &move : moves) {
            auto *row = new QWidget(section);
            auto *line = rowLayout(row);
            QColor dot = shown.workflow.isInProgressStatus(move.status) ? inProgressColor()
                                                                         : theme::color(ThemeColor::TextSecondary);
            if (!shown.workflow.isInProgressStatus(move.status))
                dot.setAlphaF(dot.alphaF() * 0.4f);
            line->addWidget(new Dot(dot, row), 0, Qt::AlignVCenter);
            line->addWidget(kit::label(move.status, TextStyle::Body, ThemeColor::TextPrimary, row));
            if (move.projectTitle)
                line->addWidget(kit::label(*move.projectTitle, TextStyle::Body, ThemeColor::TextSecondary, row));
            // Pushes the time to the far end of the row, whatever the length of the status and
            // project title.
            line->addStretch(1);
            auto *at = kit::label(relative::helpText(move.at, m_zone, locale), TextStyle::Caption,
                                  ThemeColor::TextSecondary, row);
            // The times stand in a column down the section: their figures line up.
            kit::useMonospacedDigits(at);
            line->addWidget(at);
            column->addWidget(row);
            m_boardRows.append(row);
        }
        sections->addWidget(section);
    }

    const QList<IssueLinkedPullRequest> &pulls = shown.record->linkedPullRequests;
    if (!pulls.isEmpty()) {
        auto [section, column] = listSection(QStringLiteral("linkedPullRequests"), m_recordSections);
        m_pullsHeader = new SectionHeader(QStringLiteral("Linked pull requests"), pulls.size(), section);
        column->addWidget(m_pullsHeader);
        for (const IssueLinkedPullRequest &pull : pulls) {
            auto *row = new QWidget(section);
            auto *line = rowLayout(row);
            auto *link = new kit::LinkButton(u'#' + QString::number(pull.number), row);
            const QUrl url = pull.url.toUrl();
            // The address is captured by value, because the click comes long after the loop
            // variables are gone. m_open is read at the click.
            connect(link, &QPushButton::clicked, this, [this, url] { m_open(url); });
            line->addWidget(link);
            line->addWidget(kit::label(pull.state.toLower(), TextStyle::Body, ThemeColor::TextSecondary, row));
            line->addStretch(1);
            line->addWidget(kit::label(QStringLiteral("opened ") + issuewindow::abbreviatedDate(pull.createdAt, m_zone, locale),
                                       TextStyle::Caption, ThemeColor::TextSecondary, row));
            column->addWidget(row);
            m_pullRows.append(row);
        }
        sections->addWidget(section);
    }
}

namespace {

//! What the issue views read, from the application's stores.
IssueWindow::Stores stores(Shell &context)
{
    IssueWindow::Stores stores{context.get<IssueStore>(), context.get<OrgConfigStore>(), context.get<DetailStore>(), context.get<OrgStore>(), context.get<AvatarCache>()};
    stores.formatDuration = [](double seconds) { return formatDuration(seconds); };
    // This one and timing are copied as they are now, so a feature that sets them later reaches
    // only windows made after that.
    stores.boardFields = context.get<IssueViews>().makeBoardFields;
    stores.timing = context.get<IssueViews>().timing;
    // From here on the callbacks look IssueViews up at each call, so what a feature provides later
    // also reaches windows already open. They are therefore set even when nothing is provided, and
    // tell so by their result: no value, no widget or nothing done.
    stores.cachedPullRequest = [&context](const QString &org, const QUrl &url) -> std::optional<WorkLogPullRequest> {
        const IssueViews &views = context.get<IssueViews>();
        return views.cachedPullRequest ? views.cachedPullRequest(org, url) : std::nullopt;
    };
    stores.loadPullRequests = [&context](const QString &org, const QList<QUrl> &urls) {
        if (const IssueViews &views = context.get<IssueViews>(); views.loadPullRequests)
            views.loadPullRequests(org, urls);
    };
    stores.watchPullRequests = [&context](QObject *receiver, std::function<void()> changed) {
        if (const IssueViews &views = context.get<IssueViews>(); views.watchPullRequests)
            views.watchPullRequests(receiver, std::move(changed));
    };
    stores.headerAccessory = [&context](const IssueReference &reference, QWidget *parent) -> QWidget * {
        return context.get<IssueViews>().makeHeaderAccessory ? context.get<IssueViews>().makeHeaderAccessory(reference, parent)
                                                        : nullptr;
    };
    stores.investmentSection = [&context](const IssueReference &reference, bool ownPrompt, QWidget *parent) -> QWidget * {
        const auto &make = context.get<IssueViews>().makeInvestmentSection;
        // build() checks for this null before adding the section to the side form.
        return make ? make(reference, ownPrompt, parent) : nullptr;
    };
    stores.harnessSection = [&context](const IssueReference &reference,
                                       const std::function<void(const DetailSelection &)> &navigate,
                                       QWidget *parent) -> QWidget * {
        const auto &make = context.get<IssueViews>().makeHarnessSection;
        return make ? make(reference, navigate, parent) : nullptr;
    };
    return stores;
}

} // namespace

namespace issuewindow {

QColor toneColor(StatePill::Tone tone)
{
    switch (tone) {
    case StatePill::Tone::Green:
        return theme::color(ThemeColor::Green);
    case StatePill::Tone::Purple:
        return theme::color(ThemeColor::Purple);
    case StatePill::Tone::Secondary:
        // Leaves the switch for the return below, which thus serves this tone and any value
        // without a case.
        break;
    }
    return theme::color(ThemeColor::TextSecondary);
}

void registerViews(Shell &context)
{
    // The callbacks stored here hold the shell by reference, so it has to outlive every use of
    // them. The stores are gathered anew for each window.
    context.get<IssueViews>().make = [&context](const IssueReference &reference, bool isEmbedded,
                                           const std::function<void(const DetailSelection &)> &navigate,
                                           QWidget *parent) -> QWidget * {
        auto *window = new IssueWindow(stores(context), reference, isEmbedded, parent);
        // Set after construction, which has already drawn the window; setNavigate() passes it on
        // to the timeline. With no callback given, the window is left without navigation.
        if (navigate)
            window->setNavigate(navigate);
        return window;
    };
    context.get<IssueViews>().reference = [&context](const QString &org,
                                                 const QString &id) -> std::optional<IssueReference> {
        const IssueHistory *history = context.get<IssueStore>().history(org);
        // As both branches need one type, a default iterator stands in when there is no history,
        // and the test below stops before comparing it.
        const auto found = history ? history->issues.constFind(id) : QMap<QString, IssueRecord>::const_iterator();
        if (!history || found == history->issues.cend())
            return std::nullopt;
        // The reference is filled from the synced record, so its title and number are those of the
        // last sync and not the caller's.
        return IssueReference{org, found->id, found->number, found->title, found->repo, found->url.toUrl()};
    };
    context.get<IssueViews>().makeSheet = [&context](const IssueReference &reference,
                                                const IssueViews::SheetActions &actions,
                                                QWidget *parent) -> QWidget * {
        // The sheet reads from the same set of stores as the window, gathered when it is made.
        return IssueSheet::fromActions(stores(context), reference, actions, parent);
    };
}

} // namespace issuewindow
