#include "actions/views/WorkflowGroups.h"

#include "actions/ActionsSelections.h"
#include "actions/views/ActionsPage.h"
#include "actions/views/ActionsPageParts.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "stats/StatsTable.h"
#include "ui/Kit.h"
#include "ui/OutsideName.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

//! A plain button whose whole rectangle folds its group; its menu opens the repository elsewhere.
class GroupHeader final : public QPushButton
{
public:
    GroupHeader(std::function<void(QMenu &)> fillMenu, QWidget *parent)
        : QPushButton(parent)
        , m_fillMenu(std::move(fillMenu))
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {}
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        m_fillMenu(menu);
        if (!menu.isEmpty())
            menu.exec(event->globalPos());
    }

private:
    std::function<void(QMenu &)> m_fillMenu;
};

} // namespace

WorkflowGroups::WorkflowGroups(std::function<void(const DetailSelection &)> navigate,
                               std::optional<OpenElsewhereAction> openElsewhere, FillMenu fillMenu, QWidget *parent)
    : QWidget(parent)
    , m_navigate(std::move(navigate))
    , m_openElsewhere(std::move(openElsewhere))
    , m_fillMenu(std::move(fillMenu))
{
    setObjectName(QStringLiteral("workflowGroups"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

QStringList WorkflowGroups::repositories() const
{
    QStringList out;
    for (const workflowgroups::Group &group : m_groups)
        out.append(group.repo);
    return out;
}

void WorkflowGroups::setContent(const QList<WorkflowStats> &workflows, bool hasPrevious)
{
    QList<workflowgroups::Group> groups = workflowgroups::groups(workflows);
    // One scale for every group's bars.
    QList<double> medians;
    for (const WorkflowStats &workflow : workflows)
        if (workflow.duration.median)
            medians.append(*workflow.duration.median);
    const BarScale scale = BarScale::of(medians);
    if (hasPrevious == m_hasPrevious && m_tables.size() == groups.size() && workflowgroups::sameShown(groups, m_groups))
        return;

    // A repository shown before keeps its table (given the new rows) and, while its counts read
    // the same, its header: a large organisation has a group per repository, and making them all
    // again at each change of the numbers held the window for a large part of a second.
    QHash<QString, workflowgroups::Group> before;
    for (const workflowgroups::Group &group : std::as_const(m_groups))
        before.insert(group.repo, group);
    QHash<QString, StatsTable *> tables;
    QHash<QString, QPushButton *> headers;
    for (const workflowgroups::Group &group : std::as_const(groups)) {
        StatsTable *table = m_tables.take(group.repo);
        QPushButton *header = m_headers.take(group.repo);
        const auto old = before.constFind(group.repo);
        const bool sameCounts = old != before.cend() && old->runs == group.runs && old->red == group.red
                                && old->workflows.size() == group.workflows.size();
        if (header && !sameCounts) {
            header->hide();
            header->deleteLater();
            header = nullptr;
        }
        if (!header)
            header = makeHeader(group);
        if (!table)
            table = makeTable(group.repo);
        table->setContent(workflowsTableContent(group.workflows, hasPrevious, scale));
        table->setSort(m_sort);
        table->setVisible(!m_collapsed.contains(group.repo));
        tables.insert(group.repo, table);
        headers.insert(group.repo, header);
    }
    // Later: the change may come from a menu of one of these tables, still open in its handler.
    for (QWidget *gone : std::as_const(m_tables)) {
        gone->hide();
        gone->deleteLater();
    }
    for (QWidget *gone : std::as_const(m_headers)) {
        gone->hide();
        gone->deleteLater();
    }
    while (QLayoutItem *item = m_column->takeAt(0))
        delete item;
    for (const workflowgroups::Group &group : std::as_const(groups)) {
        m_column->addWidget(headers.value(group.repo));
        m_column->addWidget(tables.value(group.repo));
        m_column->addSpacing(10);
    }
    m_tables = std::move(tables);
    m_headers = std::move(headers);
    m_groups = std::move(groups);
    m_hasPrevious = hasPrevious;
}

StatsTable *WorkflowGroups::makeTable(const QString &repo)
{
    auto *table = new StatsTable(this);
    connect(table, &StatsTable::sortChanged, this, [this](const StatsSort &sort) {
        m_sort = sort;
        for (StatsTable *each : std::as_const(m_tables))
            each->setSort(sort);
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

QPushButton *WorkflowGroups::makeHeader(const workflowgroups::Group &group)
{
    const QString repo = group.repo;
    auto *header = new GroupHeader(
        [this, repo](QMenu &menu) {
            actionsparts::addOpenElsewhere(menu, m_openElsewhere, ActionsRepositorySelection{repo});
            if (m_fillMenu)
                m_fillMenu(menu, repo, QString());
        },
        this);
    header->setToolTip(repo);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 12, 0, 4);
    row->setSpacing(6);
    auto *chevron = new QLabel(header);
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setFixedWidth(12);
    row->addWidget(chevron);
    auto *name = kit::label(outside::name(pagetitles::lastPiece(repo)), TextStyle::Headline, ThemeColor::TextPrimary, header);
    row->addWidget(name);
    row->addWidget(kit::label(workflowgroups::countsText(group), TextStyle::Callout, ThemeColor::TextSecondary, header));
    if (group.red > 0) {
        auto *redSymbol = new QLabel(header);
        redSymbol->setPixmap(Symbols::pixmap(QStringLiteral("xmark.circle.fill"), actionscolors::failureRed(), QSize(12, 12),
                                             devicePixelRatioF()));
        row->addWidget(redSymbol);
        auto *red = kit::label(QString::number(group.red) + QStringLiteral(" red"), TextStyle::Callout, ThemeColor::Red, header);
        row->addWidget(red);
    }
    row->addStretch(1);
    if (m_navigate) {
        auto *page = new kit::LinkButton(QStringLiteral("Repository page"), header);
        connect(page, &QPushButton::clicked, this, [this, repo] { m_navigate(ActionsRepositorySelection{repo}); });
        row->addWidget(page);
    }
    drawChevron(chevron, !m_collapsed.contains(repo));
    connect(header, &QPushButton::clicked, this, [this, repo] { toggle(repo); });
    return header;
}

void WorkflowGroups::toggle(const QString &repo)
{
    if (m_collapsed.contains(repo))
        m_collapsed.remove(repo);
    else
        m_collapsed.insert(repo);
    const bool open = !m_collapsed.contains(repo);
    if (StatsTable *table = m_tables.value(repo))
        table->setVisible(open);
    if (QPushButton *header = m_headers.value(repo))
        drawChevron(header->findChild<QLabel *>(QStringLiteral("chevron")), open);
}

void WorkflowGroups::drawChevron(QLabel *chevron, bool open) const
{
    if (chevron)
        chevron->setPixmap(Symbols::pixmap(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                           theme::color(ThemeColor::TextSecondary), QSize(10, 10), devicePixelRatioF()));
}
