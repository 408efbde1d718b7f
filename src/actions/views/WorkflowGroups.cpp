/*
 * Shows workflow statistics as a column of groups, one per repository, each a clickable header
 * over a table that can be folded away. setContent works out the groups and gives the column an
 * entry for each; a group's widgets are made by makeGroup when the column asks, and until then its
 * room is held by expectedHeight. Groups made before are handed on to the new entries. The sort
 * order, the bar scale and the set of folded repositories are kept here and not in the tables, so
 * a group made late comes up like the others. Clicks on rows and links leave through the navigate
 * callback.
 */
#include "actions/views/WorkflowGroups.h"

#include "actions/ActionsSelections.h"
#include "actions/views/ActionsPage.h"
#include "actions/views/ActionsPageParts.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "stats/StatsTable.h"
#include "ui/Kit.h"
#include "ui/LazyColumn.h"
#include "ui/OutsideName.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

//! The room under each group.
constexpr int groupGap = 10;

// The columns come from a table content without workflows, as only their shapes are needed to
// reckon heights. They are built on the first call and kept, because expectedHeight asks for them
// once per group.
const QList<StatsColumnShape> &tableColumns()
{
    static const QList<StatsColumnShape> columns = workflowsTableContent({}).columns;
    return columns;
}

//! A plain button whose whole rectangle folds its group; its menu opens the repository elsewhere.
class GroupHeader final : public QPushButton
{
public:
    // fillMenu runs at each opening of the menu, so the items follow the state at that moment.
    GroupHeader(std::function<void(QMenu &)> fillMenu, QWidget *parent)
        : QPushButton(parent)
        , m_fillMenu(std::move(fillMenu))
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // A push button reckons its size from its own text and icon and would ignore the labels laid
    // out inside it, so the layout is asked instead. expectedHeight relies on this when it
    // measures a sample header.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint(); }

protected:
    // The button draws nothing of its own, neither frame nor pressed look; the child labels paint
    // themselves.
    void paintEvent(QPaintEvent *) override {}
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        m_fillMenu(menu);
        // With no items added, no empty menu pops up.
        if (!menu.isEmpty())
            menu.exec(event->globalPos());
    }

private:
    std::function<void(QMenu &)> m_fillMenu;
};

} // namespace

// Without a navigate callback a click on a row does nothing and the headers get no "Repository
// page" link.
WorkflowGroups::WorkflowGroups(std::function<void(const DetailSelection &)> navigate,
                               std::optional<OpenElsewhereAction> openElsewhere, FillMenu fillMenu, QWidget *parent)
    : QWidget(parent)
    , m_navigate(std::move(navigate))
    , m_openElsewhere(std::move(openElsewhere))
    , m_fillMenu(std::move(fillMenu))
{
    setObjectName(QStringLiteral("workflowGroups"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_column = new LazyColumn(this);
    column->addWidget(m_column);
}

QStringList WorkflowGroups::repositories() const
{
    QStringList out;
    for (const workflowgroups::Group &group : m_groups)
        out.append(group.repo);
    return out;
}

// Counts only the groups whose widgets exist, which can be fewer than repositories() lists.
qsizetype WorkflowGroups::madeCount() const
{
    return m_made.size();
}

// Makes the group first if it is still waiting, so asking for one far out of sight builds its
// widgets. Null when no group has that repository. The pointer leads into the m_made hash: use it
// at once, since making another group or setting new content can move or drop what it points to.
const WorkflowGroups::Made *WorkflowGroups::made(const QString &repo)
{
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        if (m_groups.at(i).repo == repo) {
            m_column->make(i);
            break;
        }
    const auto found = m_made.constFind(repo);
    return found == m_made.cend() ? nullptr : &*found;
}

StatsTable *WorkflowGroups::table(const QString &repo)
{
    const Made *group = made(repo);
    return group ? group->table : nullptr;
}

QPushButton *WorkflowGroups::header(const QString &repo)
{
    const Made *group = made(repo);
    return group ? group->header : nullptr;
}

void WorkflowGroups::setContent(const QList<WorkflowStats> &workflows, bool hasPrevious)
{
    // Built beside m_groups, which still holds the old groups, so that the two can be compared
    // below.
    QList<workflowgroups::Group> groups = workflowgroups::groups(workflows);
    // One scale for every group's bars.
    QList<double> medians;
    // Workflows without a median take no part in the scale.
    for (const WorkflowStats &workflow : workflows)
        if (workflow.duration.median)
            medians.append(*workflow.duration.median);
    const BarScale scale = BarScale::of(medians);
    if (hasPrevious == m_hasPrevious && m_groups.size() == groups.size() && workflowgroups::sameShown(groups, m_groups))
        return;

    // A repository made before keeps its table (given the new rows) and, while its counts read
    // the same, its header: a large organisation has a group per repository, and making them all
    // again at each change of the numbers held the window for a large part of a second. The
    // others wait until they come near sight.
    QHash<QString, workflowgroups::Group> before;
    for (const workflowgroups::Group &group : std::as_const(m_groups))
        before.insert(group.repo, group);
    QHash<QString, Made> made;
    QList<LazyColumn::Entry> entries;
    entries.reserve(groups.size());
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const workflowgroups::Group &group = groups.at(i);
        // The closure holds a position, not the group, and makeGroup looks it up in m_groups when
        // it runs. The entries must therefore stay in the order of m_groups.
        LazyColumn::Entry entry{expectedHeight(group), [this, i](QWidget *parent) { return makeGroup(i, parent); }};
        // Taking the group out of the old hash leaves there just those without a place in the new
        // content; they are dropped when m_made is replaced.
        Made kept = m_made.take(group.repo);
        if (kept.box) {
            const auto old = before.constFind(group.repo);
            // Only what the header shows counts here. From 40 runs to 41 the header is made anew;
            // if only a median changed, the header stays and the table alone gets new rows.
            const bool sameCounts = old != before.cend() && old->runs == group.runs && old->red == group.red
                                    && old->workflows.size() == group.workflows.size();
            if (!sameCounts) {
                // Later: the change may come from the header's own menu.
                kept.header->hide();
                kept.header->deleteLater();
                kept.header = makeHeader(group, kept.box);
                // The old header is still in the layout, though hidden, until its deletion;
                // position 0 puts the new one above it and the table.
                static_cast<QBoxLayout *>(kept.box->layout())->insertWidget(0, kept.header);
            }
            kept.table->setContent(workflowsTableContent(group.workflows, hasPrevious, scale));
            kept.table->setSort(m_sort);
            entry.made = kept.box;
            made.insert(group.repo, kept);
        }
        entries.append(std::move(entry));
    }
    // The members must be in place before setEntries, since the closures read m_groups, m_scale
    // and m_hasPrevious through makeGroup.
    m_groups = std::move(groups);
    m_hasPrevious = hasPrevious;
    m_scale = scale;
    m_made = std::move(made);
    m_roomsScroll = tablesScroll();
    // The groups no longer shown go with their entries.
    m_column->setEntries(std::move(entries));
}

// Must add up to what makeGroup builds: header, table and the gap below. With a header of 36 and a
// table of 120 that is 36 + 120 + 10 = 166, or 46 when folded.
int WorkflowGroups::expectedHeight(const workflowgroups::Group &group)
{
    if (!m_headerHeight) {
        // Every header stands as tall as another: one measured stands for them all.
        QPushButton *sample = makeHeader(group, this);
        // Polishing applies the style and its fonts, without which the size hint could differ from
        // that of a header on screen.
        sample->ensurePolished();
        m_headerHeight = sample->sizeHint().height();
        delete sample;
    }
    const int table = m_collapsed.contains(group.repo) ? 0 : StatsTable::heightFor(tableColumns(), group.workflows.size(), width());
    return *m_headerHeight + table + groupGap;
}

// Compares the height of a table without rows at this width and at the greatest width possible.
// They differ only when the present width adds a horizontal scroll bar.
bool WorkflowGroups::tablesScroll() const
{
    return StatsTable::heightFor(tableColumns(), 0, width()) != StatsTable::heightFor(tableColumns(), 0, QWIDGETSIZE_MAX);
}

// If the columns needed 700, going from 900 to 800 would change nothing, while going on to 650
// would set every expected height again.
void WorkflowGroups::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Narrower or wider than the tables' columns: a bar comes or goes under each, and the rooms of
    // the groups not made yet follow.
    if (tablesScroll() == m_roomsScroll)
        return;
    m_roomsScroll = tablesScroll();
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        m_column->setExpectedHeight(i, expectedHeight(m_groups.at(i)));
}

// Called through the closures from setContent. It records the group in m_made, where made() and
// toggle() find it.
QWidget *WorkflowGroups::makeGroup(qsizetype index, QWidget *parent)
{
    const workflowgroups::Group &group = m_groups.at(index);
    auto *box = new QWidget(parent);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, groupGap);
    rows->setSpacing(0);
    Made made{box, makeHeader(group, box), makeTable(group.repo, box)};
    // As wide as it will stand, so that its height (with a bar under its rows or without) is the
    // one its room held: a group that grows or shrinks once placed moves the whole page.
    made.table->resize(width(), made.table->height());
    made.table->setContent(workflowsTableContent(group.workflows, m_hasPrevious, m_scale));
    made.table->setSort(m_sort);
    // A folded table is hidden without animation and takes no room, as expectedHeight assumed.
    if (m_collapsed.contains(group.repo))
        made.table->hide();
    rows->addWidget(made.header);
    rows->addWidget(made.table);
    m_made.insert(group.repo, made);
    return box;
}

StatsTable *WorkflowGroups::makeTable(const QString &repo, QWidget *parent)
{
    auto *table = new StatsTable(parent);
    // Sorting one table sorts all those made; tables made later take m_sort in makeGroup.
    connect(table, &StatsTable::sortChanged, this, [this](const StatsSort &sort) {
        m_sort = sort;
        for (const Made &each : std::as_const(m_made))
            each.table->setSort(sort);
    });
    connect(table, &StatsTable::rowClicked, this, [this](const QString &key) {
        if (m_navigate)
            m_navigate(WorkflowSelection{key});
    });
    table->setContextMenu([this, repo](QMenu &menu, const QString &key) {
        actionsparts::addOpenElsewhere(menu, m_openElsewhere, WorkflowSelection{key});
        if (m_fillMenu)
            m_fillMenu(menu, repo, key);
    });
    return table;
}

QPushButton *WorkflowGroups::makeHeader(const workflowgroups::Group &group, QWidget *parent)
{
    const QString repo = group.repo;
    auto *header = new GroupHeader(
        [this, repo](QMenu &menu) {
            // The header's menu stands for the whole repository, so it passes no workflow key to
            // m_fillMenu.
            actionsparts::addOpenElsewhere(menu, m_openElsewhere, ActionsRepositorySelection{repo});
            if (m_fillMenu)
                m_fillMenu(menu, repo, QString());
        },
        parent);
    header->setToolTip(repo);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 12, 0, 4);
    row->setSpacing(6);
    auto *chevron = new QLabel(header);
    // toggle() finds the chevron by this name.
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setFixedWidth(12);
    row->addWidget(chevron);
    auto *name = kit::label(outside::name(pagetitles::lastPiece(repo)), TextStyle::Headline, ThemeColor::TextPrimary, header);
    row->addWidget(name);
    auto *counts = kit::label(workflowgroups::countsText(group), TextStyle::Callout, ThemeColor::TextSecondary, header);
    counts->setObjectName(QStringLiteral("groupCounts"));
    kit::useMonospacedDigits(counts);
    row->addWidget(counts);
    if (group.red > 0) {
        auto *redSymbol = new QLabel(header);
        redSymbol->setPixmap(Symbols::pixmap(QStringLiteral("xmark.circle.fill"), actionscolors::failureRed(), QSize(12, 12),
                                             devicePixelRatioF()));
        row->addWidget(redSymbol);
        auto *red = kit::label(QString::number(group.red) + QStringLiteral(" red"), TextStyle::Callout, ThemeColor::Red, header);
        red->setObjectName(QStringLiteral("groupRed"));
        // The count in the same red as its symbol and the table's red marks.
        red->setStyleSheet(QStringLiteral("color: %1;").arg(actionscolors::failureRed().name()));
        row->addWidget(red);
    }
    row->addStretch(1);
    if (m_navigate) {
        auto *page = new kit::LinkButton(QStringLiteral("Repository page"), header);
        // The link is a button of its own inside the header, so a click on it opens the page and
        // doesn't fold the group.
        connect(page, &QPushButton::clicked, this, [this, repo] { m_navigate(ActionsRepositorySelection{repo}); });
        row->addWidget(page);
    }
    drawChevron(chevron, !m_collapsed.contains(repo));
    connect(header, &QPushButton::clicked, this, [this, repo] { toggle(repo); });
    return header;
}

// The fold is remembered by repository name, so it outlasts new content and new headers. If the
// group has no widgets yet, the set alone changes and makeGroup reads it later.
void WorkflowGroups::toggle(const QString &repo)
{
    if (m_collapsed.contains(repo))
        m_collapsed.remove(repo);
    else
        m_collapsed.insert(repo);
    const bool open = !m_collapsed.contains(repo);
    const auto group = m_made.constFind(repo);
    if (group == m_made.cend())
        return;
    drawChevron(group->header->findChild<QLabel *>(QStringLiteral("chevron")), open);
    fold(group->table, open);
}

void WorkflowGroups::fold(StatsTable *table, bool open)
{
    // The table grows from nothing or shrinks to nothing, easing out; a click while it moves
    // turns it round from where it stands.
    auto *running = table->findChild<QPropertyAnimation *>(QStringLiteral("folding"));
    // While a fold is running, the maximum height is where the table stands. Closing from 200 and
    // clicked again at 80, it opens from 80 back to 200.
    const int from = running ? table->maximumHeight() : (open ? 0 : table->height());
    // Deleting the animation doesn't emit finished, so the earlier fold's handler can't hide a
    // table that is now opening.
    delete running;
    const int to = open ? table->sizeHint().height() : 0;
    // Limited before it is shown, or an opening table would appear at full height for a moment.
    table->setMaximumHeight(from);
    table->show();
    auto *folding = new QPropertyAnimation(table, "maximumHeight", table);
    folding->setObjectName(QStringLiteral("folding"));
    folding->setDuration(150);
    folding->setEasingCurve(QEasingCurve::OutCubic);
    folding->setStartValue(from);
    folding->setEndValue(to);
    connect(folding, &QPropertyAnimation::finished, table, [table, open] {
        // The limit is lifted at the end so that the table can grow with later rows; a closed one
        // is hidden in the same step and doesn't spring back.
        table->setMaximumHeight(QWIDGETSIZE_MAX);
        table->setVisible(open);
    });
    folding->start(QAbstractAnimation::DeleteWhenStopped);
}

// The chevron may be null, as toggle() passes on whatever its search by name returns.
void WorkflowGroups::drawChevron(QLabel *chevron, bool open) const
{
    if (chevron)
        chevron->setPixmap(Symbols::pixmap(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                           theme::color(ThemeColor::TextSecondary), QSize(10, 10), devicePixelRatioF()));
}
