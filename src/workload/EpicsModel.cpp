/*
 * Turns an organisation's issue history into one flat list of epics, each expanded one followed by
 * its sub-issues. The work has two stages. The heavy one runs on a worker thread whenever the
 * history, the settings or the plan counts change, and yields epics, folded rows and search texts
 * in matching order. The light one, refilter(), picks from those results on the main thread for
 * each change of search, closed toggle or expansion. A generation number ties each result to the
 * inputs it was started for, so that a late one is dropped.
 */
#include "workload/EpicsModel.h"

#include "investments/InvestmentConfig.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfigStore.h"
#include "org/RepoProject.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

IssueReference referenceTo(const QString &org, const IssueRecord &issue)
{
    return IssueReference{org, issue.id, issue.number, issue.title, issue.repo, issue.url.toUrl()};
}

//! An epic's row as the list shows it folded.
EpicRow epicRow(const QString &org, const Epic &epic)
{
    // `expanded` is left at its default, since this runs on the worker; refilter() sets it on its
    // own copy of the row.
    EpicRow row;
    row.kind = EpicRow::Kind::Epic;
    row.rowKey = epic.issue->id;
    row.reference = referenceTo(org, *epic.issue);
    row.closed = !epic.issue->isOpen();
    row.lastMoved = epic.lastMoved;
    row.detailPrefix = epics::detailPrefix(*epic.issue);
    row.plans = epic.plans;
    row.pullRequestLine = epics::pullRequestLine(epic);
    row.inProgress = epic.inProgress;
    row.closedCount = epic.closedCount();
    row.childCount = int(epic.children.size());
    return row;
}

} // namespace

EpicsModel::EpicsModel(IssueStore &issues, OrgConfigStore &configs, QString org, epics::PlanCount plans,
                       QObject *parent)
    : KeyedListModel<EpicRow>(parent)
    , m_issues(issues)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_plans(std::move(plans))
{
    m_following = {
        connect(&m_issues, &IssueStore::historyChanged, this,
                [this](const QString &login) {
                    // An empty login is taken as a change that concerns every organisation.
                    if (login.isEmpty() || login == m_org)
                        recomputeAll();
                }),
        connect(&m_issues, &IssueStore::errorsChanged, this, &EpicsModel::summaryChanged),
        m_configs.follow<RepoProjectSettings, IssueWorkflowSettings, InvestmentSettings>(
            this, [this](const QString &changed) {
                if (changed == m_org)
                    recomputeAll();
            }),
    };
    recomputeAll();
}

void EpicsModel::leaveFollowingToOwner()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_following))
        disconnect(connection);
    // From here on the model no longer hears of history, error or settings changes; the owner has
    // to call update() for them.
    m_following.clear();
}

void EpicsModel::update()
{
    recomputeAll();
}

void EpicsModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    refilter();
}

void EpicsModel::setShowsClosed(bool shows)
{
    if (shows == m_showsClosed)
        return;
    m_showsClosed = shows;
    refilter();
}

void EpicsModel::toggleExpanded(const QString &epicId)
{
    // remove() tells whether the id was there, so one call both tests and folds. Ids are kept
    // rather than rows, so the expansion outlives a recomputation.
    if (!m_expanded.remove(epicId))
        m_expanded.insert(epicId);
    refilter();
}

void EpicsModel::setPlans(epics::PlanCount plans)
{
    m_plans = std::move(plans);
    // The history and settings may be as they were: the counts are not.
    m_computed = false;
    recomputeAll();
}

EpicsModel::Content EpicsModel::content() const
{
    // An error counts only while there is no history; once one is held, the list stays up whatever
    // the last load did.
    if (!m_issues.history(m_org))
        return m_issues.error(m_org) ? Content::Failed : Content::Loading;
    // Nothing worked out yet for this history: the first result is on its way.
    if (!m_source)
        return Content::Loading;
    return m_visible.isEmpty() ? Content::Empty : Content::List;
}

QString EpicsModel::errorText() const
{
    return m_issues.history(m_org) ? QString() : m_issues.error(m_org).value_or(QString());
}

QString EpicsModel::countText() const
{
    return epics::countText(m_visible.size());
}

QVariant EpicsModel::data(const QModelIndex &index, int role) const
{
    const EpicRow *row = rowAt(index);
    if (!row)
        return {};
    if (role == Qt::DisplayRole)
        return row->reference.title;
    // A sub-issue gets an invalid value rather than false, so it can be told from a folded epic.
    if (role == ExpandedRole && row->kind == EpicRow::Kind::Epic)
        return row->expanded;
    return {};
}

bool EpicsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const EpicRow *row = rowAt(index);
    if (!row || role != ExpandedRole || row->kind != EpicRow::Kind::Epic || value.toBool() == row->expanded)
        return false;
    // A copy: the row is replaced while the list is worked out again.
    const QString id = row->reference.id;
    toggleExpanded(id);
    return true;
}

void EpicsModel::recomputeAll()
{
    const quint64 history = m_issues.revision(m_org);
    const quint64 config = m_configs.revision(m_org);
    // The revisions are noted when the work starts, not when it ends, so a repeated call while the
    // worker runs does not start a second one. The signal is still sent, as the caller may have
    // been told of something else.
    if (m_computed && history == m_historyRevision && config == m_configRevision) {
        Q_EMIT summaryChanged();
        return;
    }
    m_computed = true;
    m_historyRevision = history;
    m_configRevision = config;
    // Raised before the history is looked up, so a worker still running for the old history is
    // outdated even when there is none now.
    const quint64 generation = ++m_generation;
    const IssueHistory *found = m_issues.history(m_org);
    if (!found) {
        m_running = {};
        apply(generation, Computed{});
        return;
    }
    // The history's tree as the store keeps it, or one made on the worker (following the last
    // one's families when the history changed only in place since) and handed back to the store.
    // Its copy of the history shares the records with the store; a later change there copies its
    // own map, so what the epics point into stays as it was.
    std::shared_ptr<const IssueTree> kept = m_issues.tree(m_org);
    std::optional<IssueHistory> source;
    std::shared_ptr<const IssueTree::Shape> shape;
    if (!kept) {
        source = *found;
        shape = m_issues.treeShape(m_org);
    }
    const IssueWorkflow workflow
        = m_configs.config(m_org).get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{});
    ++m_started;
    // Everything is captured by value and `this` is not, so the worker never touches the model.
    // `plans` is called on that thread and must be fit for it.
    m_running = QtConcurrent::run([kept, source = std::move(source), shape, workflow, plans = m_plans, org = m_org] {
        std::shared_ptr<const IssueTree> tree = kept;
        if (!tree)
            tree = shape ? std::make_shared<const IssueTree>(*source, shape) : std::make_shared<const IssueTree>(*source);
        // The epics point into the tree, so the tree travels with them in the result.
        Computed computed{tree, epics::allEpics(*tree, workflow, plans), {}, {}};
        computed.rows.reserve(computed.epics.size());
        computed.searchTexts.reserve(computed.epics.size());
        for (const Epic &epic : std::as_const(computed.epics)) {
            computed.rows.append(epicRow(org, epic));
            computed.searchTexts.append(epics::searchText(*epic.issue));
        }
        return computed;
    });
    // A watcher, not a continuation: it goes with the model and reports on the main thread.
    auto *watcher = new QFutureWatcher<Computed>(this);
    // Connected before setFuture(), so that a computation that is already finished is still
    // reported.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        apply(generation, watcher->result());
    });
    watcher->setFuture(m_running);
}

void EpicsModel::settle()
{
    if (!m_running.isValid())
        return;
    // Blocks until the worker is done. m_running belongs to the latest generation, as
    // recomputeAll() replaces both together. The watcher's signal still comes later, but apply()
    // then finds m_running invalid and ignores it.
    m_running.waitForFinished();
    apply(m_generation, m_running.result());
}

void EpicsModel::apply(quint64 generation, Computed computed)
{
    // The inputs changed after this computation began (or settle() applied it already): a newer
    // result is the one to show.
    if (generation != m_generation || (computed.tree && !m_running.isValid()))
        return;
    m_running = {};
    // Counts results put to use, while m_started counts workers launched: if the history changes
    // while the first worker runs, two are started and one is applied.
    if (computed.tree)
        ++m_computations;
    // Must come before the tree is moved away below. The generation matched, so m_historyRevision
    // is still the revision this tree was made for.
    if (computed.tree)
        m_issues.keepTree(m_org, m_historyRevision, computed.tree);
    // These four are replaced together. Until refilter() rebuilds it, m_visible still points into
    // the previous tree, which may be gone by now, so nothing may read it in between.
    m_source = std::move(computed.tree);
    m_all = std::move(computed.epics);
    m_allRows = std::move(computed.rows);
    m_searchTexts = std::move(computed.searchTexts);
    refilter();
}

void EpicsModel::refilter()
{
    const OrgFilters &filters = m_configs.config(m_org);
    const QStringList words = epics::searchWords(m_search);
    m_visible.clear();
    QList<EpicRow> rows;
    rows.reserve(m_all.size());
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        const Epic &epic = m_all.at(i);
        // Index i means the same epic in m_all, m_allRows and m_searchTexts; reordering one alone
        // would match words against another epic's text.
        if (!epics::isListed(epic, filters, m_showsClosed)
            || (!words.isEmpty() && !epics::matchesWords(m_searchTexts.at(i), words)))
            continue;
        // m_visible holds epics and `rows` holds lines: three epics with one expanded to two
        // sub-issues give 3 and 5, and countText() says "3 epics".
        m_visible.append(epic);
        EpicRow row = m_allRows.at(i);
        row.expanded = m_expanded.contains(epic.issue->id);
        rows.append(row);
        if (!row.expanded)
            continue;
        for (const IssueRecord *child : epics::orderedChildren(epic)) {
            EpicRow sub;
            sub.kind = EpicRow::Kind::SubIssue;
            // The epic's id is part of the key, so an issue that is also listed as an epic itself,
            // or under another parent, does not share a key with this row.
            sub.rowKey = epic.issue->id + u'/' + child->id;
            sub.reference = referenceTo(m_org, *child);
            sub.closed = !child->isOpen();
            sub.status = epics::lastStatus(*child);
            rows.append(sub);
        }
    }
    setRows(std::move(rows));
    Q_EMIT summaryChanged();
}
