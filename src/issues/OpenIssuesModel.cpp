/*
 * Works out the list in two steps: recomputePool() picks the index entries that the state, team,
 * hidden keys and repository settings let through, and recomputeResult() runs the filters and
 * search over them. A signal from a store enters at the step whose input it changes; new names go
 * back further, to the index, whose indexChanged leads into the pool again. data() and the texts
 * do no filtering of their own, and resultChanged tells the page to read them anew.
 */
#include "issues/OpenIssuesModel.h"

#include "foundation/Dates.h"
#include "github/AuthStore.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "org/RepoProject.h"
#include "platform/Preferences.h"
#include "storage/HiddenStore.h"
#include "storage/SyncStatus.h"
#include "ui/OutsideName.h"

#include <QLocale>

#include <algorithm>

namespace {


// Labels are anybody's text: each on its own, so none can turn the others or the line around.
QStringList outsideNames(const QStringList &names)
{
    QStringList shown;
    shown.reserve(names.size());
    for (const QString &name : names)
        shown.append(outside::name(name));
    return shown;
}

QString repositoryName(const QString &repo)
{
    // "acme/api" gives "api"; a name without a slash comes back whole.
    const qsizetype slash = repo.lastIndexOf(u'/');
    return slash < 0 ? repo : repo.mid(slash + 1);
}

} // namespace

QString issueKindWord(IssueFilters::State state)
{
    switch (state) {
    case IssueFilters::State::Open: return QStringLiteral("open issues");
    case IssueFilters::State::Closed: return QStringLiteral("closed issues");
    case IssueFilters::State::All: return QStringLiteral("issues");
    }
    // Reached only by a value outside the three cases.
    return QStringLiteral("issues");
}

// Members are initialised in the order the class declares them. m_filters reads m_stored, and
// m_kept reads the member m_org after the parameter was moved into it, so each must stay declared
// after the one it reads.
OpenIssuesModel::OpenIssuesModel(IssueStore &issues, OrgConfigStore &configs, HiddenStore &hidden, OrgStore &orgs,
                                 AuthStore &auth, Preferences &preferences, QString org,
                                 std::optional<WindowState> window, QObject *parent)
    : IssueResultModel(parent)
    , m_issues(issues)
    , m_configs(configs)
    , m_hidden(hidden)
    , m_orgs(orgs)
    , m_auth(auth)
    , m_preferences(preferences)
    , m_org(std::move(org))
    , m_stored(filtersKey, std::move(window))
    , m_filters(m_stored.filters())
    , m_kept(issues, m_org)
{
    // Comes before setNames(), because namesByValue() copies m_names as they stand at the call.
    readNames();
    readMe();
    // Connected before setNames() below: a small history is indexed inside that call, and its
    // indexChanged fills the pool while the constructor still runs.
    connect(&m_kept, &KeptIssueIndex::indexChanged, this, &OpenIssuesModel::recomputePool);
    m_kept.setNames(namesByValue());

    m_configs.follow<RepoProjectSettings, IssueWorkflowSettings>(this, [this](const QString &login) {
        if (login == m_org)
            recomputePool();
    });
    connect(&m_hidden, &HiddenStore::keysChanged, this, &OpenIssuesModel::recomputePool);
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == showHiddenKey)
            recomputePool();
    });
    // The search reads names through the index, so a new snapshot needs a new index and not just a
    // new pool; the pool follows from indexChanged. An empty login counts as any organisation.
    connect(&m_orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
        if (!login.isEmpty() && login != m_org)
            return;
        readNames();
        m_kept.setNames(namesByValue());
    });
    // The login is an input of the filter step alone, so the pool can stand.
    connect(&m_auth, &AuthStore::viewerChanged, this, [this] {
        readMe();
        recomputeResult();
    });
    // Without a history the line says why: a failed or stopped sync, a spent rate budget.
    const auto waitingChanged = [this] {
        // With a history, emptyText() reads neither the sync error nor the rate budget, so nothing
        // on show would change.
        if (!hasHistory())
            Q_EMIT resultChanged();
    };
    connect(&m_issues, &IssueStore::errorsChanged, this, waitingChanged);
    connect(&m_auth, &AuthStore::rateLimitChanged, this, waitingChanged);
}

void OpenIssuesModel::setFilters(const IssueFilters &filters)
{
    // Three answers: nothing means there is no work to do, true that the state changed, on which
    // the pool depends, and false that rerunning the filters over the present pool is enough.
    const std::optional<bool> stateChanged = m_stored.adopt(m_filters, filters);
    if (!stateChanged)
        return;
    if (*stateChanged)
        recomputePool();
    else
        recomputeResult();
}

void OpenIssuesModel::setTeamMembers(std::optional<QSet<QString>> members)
{
    if (members == m_team)
        return;
    m_team = std::move(members);
    recomputePool();
}

QString OpenIssuesModel::displayName(const QString &login) const
{
    return m_names.value(login, login);
}

IssueFilters::Names OpenIssuesModel::names() const
{
    return [this](const QString &login) { return displayName(login); };
}

IssueFilters::Names OpenIssuesModel::namesByValue() const
{
    // A copy of the names, for a worker: the model may go, or read the names again, meanwhile.
    return [names = m_names](const QString &login) { return names.value(login, login); };
}

void OpenIssuesModel::readNames()
{
    // Members without a name, or with an empty one, are left out, so lookups fall back to the
    // login. Without a snapshot the table stays empty and logins show throughout.
    m_names.clear();
    if (const OrgSnapshot *snapshot = m_orgs.snapshot(m_org)) {
        for (const Person &person : snapshot->members)
            if (person.name && !person.name->isEmpty())
                m_names.insert(person.login, *person.name);
    }
}

void OpenIssuesModel::readMe()
{
    const std::optional<Viewer> &viewer = m_auth.viewer();
    m_me = viewer ? std::optional<QString>(viewer->login) : std::nullopt;
}

bool OpenIssuesModel::hasHistory() const
{
    return m_kept.hasHistory();
}

void OpenIssuesModel::recomputePool()
{
    m_poolEntries.clear();
    if (m_kept.hasHistory()) {
        const OrgConfig &config = m_configs.config(m_org);
        // Exclusion is decided once per repository rather than per issue: 20,000 issues in 40
        // repositories ask isRepoExcluded() 40 times. An entry's `repository` is a position in
        // this list, so `excluded` must keep its order and length.
        const QStringList &repositories = m_kept.index().values(IssueFilters::Key::Repository);
        std::vector<char> excluded(size_t(repositories.size()));
        for (qsizetype i = 0; i < repositories.size(); ++i)
            excluded[size_t(i)] = isRepoExcluded(repositories.at(i), config.excludedRepos, config.focusRepos) ? 1 : 0;
        const IssuePoolRules rules{m_filters.state, m_team, m_hidden.keys(), m_preferences.get<bool>(showHiddenKey, false)};
        m_poolEntries = m_kept.pool(rules, [&excluded](const IssueFilterIndex::Entry &entry) {
            return excluded[size_t(entry.repository)] == 0;
        });
    }
    // Runs without a history too: no entries give an empty m_pool, so no pointer into a dropped
    // history stays behind.
    m_pool = m_kept.records(m_poolEntries);
    recomputeResult();
}

void OpenIssuesModel::recomputeResult()
{
    // names() reads the live model, which suits this direct call; work handed to a thread needs
    // namesByValue().
    setResult(filterIssues(m_filters, m_kept.index(), m_poolEntries, names(), m_me));
    Q_EMIT resultChanged();
}

QString OpenIssuesModel::headerText() const
{
    const QString kind = issueKindWord(m_filters.state);
    if (shown().size() != m_pool.size())
        return QStringLiteral("%1 of %2 %3").arg(shown().size()).arg(m_pool.size()).arg(kind);
    return QStringLiteral("%1 %2").arg(shown().size()).arg(kind);
}

QString OpenIssuesModel::emptyText() const
{
    if (!shown().isEmpty())
        return {};
    // The first reason that applies wins: a sync error hides the rate limit sentence, and both
    // come before the loading line.
    if (!hasHistory()) {
        // What keeps the history from coming is said, not a "Loading" that never ends.
        if (const std::optional<QString> failed = m_issues.error(m_org))
            return *failed;
        const std::optional<RateLimit> &budget = m_auth.rateLimit();
        if (budget && AuthStore::isBudgetLow(budget, QDateTime::currentDateTimeUtc()))
            return QStringLiteral("GitHub's rate limit is spent until %1: the issues load after that.")
                .arg(dates::shortTime(budget->resetAt.toLocalTime().time()));
        return QStringLiteral("Loading issues.");
    }
    const QString kind = issueKindWord(m_filters.state);
    return m_pool.isEmpty() ? QStringLiteral("No %1.").arg(kind) : QStringLiteral("No %1 match.").arg(kind);
}

QString OpenIssuesModel::footerText() const
{
    return openissues::footerText(m_kept.history(), m_filters.state);
}

QString openissues::footerText(const IssueHistory *history, IssueFilters::State state)
{
    if (!history || state == IssueFilters::State::Open)
        return {};
    // The day is the user's local one: a start at 23:30 UTC reads as the following day at UTC+2.
    return QStringLiteral("Closed issues since %1, as far back as the issue history goes (Investments' All time fetches everything).")
        .arg(syncstatus::abbreviatedDate(history->coveredFrom.toLocalTime().date()));
}

IssueReference OpenIssuesModel::referenceAt(const QModelIndex &index) const
{
    const IssueRecord *record = recordAt(index);
    // A row without a record gives a default-made reference, so callers check the index or record
    // first.
    if (!record)
        return {};
    return IssueReference{m_org, record->id, record->number, record->title, record->repo, record->url.toUrl()};
}

QVariant OpenIssuesModel::data(const QModelIndex &index, int role) const
{
    const IssueRecord *record = recordAt(index);
    if (!record)
        return {};
    switch (role) {
    case Qt::DisplayRole: return record->title;
    case Qt::ToolTipRole: return record->title;
    case IdRole: return record->id;
    // Open issues answer with an empty string, which the row delegate reads as "no pill".
    case StateRole:
        if (record->isOpen())
            return QString();
        return record->isNotPlanned() ? QStringLiteral("Not planned") : QStringLiteral("Closed");
    case DetailPrefixRole: {
        // Built from the other roles so the wording stays in one place: "api#12 by ana · opened",
        // or "api#12 · opened" without an author.
        QString text = data(index, ReferenceRole).toString();
        if (const QString byline = data(index, BylineRole).toString(); !byline.isEmpty())
            text += u' ' + byline;
        return text + QStringLiteral(" · ") + data(index, StateWordRole).toString();
    }
    case ReferenceRole: return repositoryName(record->repo) + u'#' + QString::number(record->number);
    case BylineRole: return record->author ? QStringLiteral("by ") + *record->author : QString();
    case StateWordRole: return record->isOpen() ? QStringLiteral("opened") : QStringLiteral("closed");
    // The same choice latestFirst() sorts by, so the dates shown run in the order of the rows.
    case DateRole: return record->closedAt ? *record->closedAt : record->createdAt;
    case DetailSuffixRole:
        if (record->labels.isEmpty())
            return QString();
        // Three labels at most: a, b, c, d and e read as "· a, b, c".
        return QStringLiteral("· ") + outsideNames(record->labels.mid(0, 3)).join(QStringLiteral(", "));
    case LinkedCountRole: return int(record->linkedPullRequests.size());
    case AssigneesRole: return record->assignees;
    // Asked of the store at each read, since the record itself does not carry it.
    case HiddenRole: return m_hidden.isHidden(record->id);
    default: return {};
    }
}
