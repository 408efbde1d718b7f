#include "workload/Workload.h"

#include "org/RepoProject.h"
#include "storage/HiddenStore.h"

#include <QCollator>

#include <algorithm>

struct Workload::State
{
    explicit State(OrgSnapshot filtered)
        : snapshot(std::move(filtered))
        , items(snapshot)
    {
    }

    OrgSnapshot snapshot;
    //! Indexes `snapshot`, which lives as long as this state and never changes.
    SnapshotItems items;
    std::optional<Team> team;
    QList<PersonLoad> people;
    QHash<QString, qsizetype> peopleByLogin;
    QList<PullRequest> openPullRequests;
    QList<PullRequest> mergedPullRequests;
    QList<Issue> assignedIssues;
    QList<Issue> unassignedIssues;
    int hiddenCount = 0;
};

namespace {

//! The items of `list` that `keep` lets through, in order; the list itself (shared, not copied)
//! when all of them pass.
template<typename T, typename Keep>
QList<T> kept(const QList<T> &list, Keep keep)
{
    qsizetype first = 0;
    while (first < list.size() && keep(list.at(first)))
        ++first;
    if (first == list.size())
        return list;
    QList<T> out;
    out.reserve(list.size());
    out.append(list.cbegin(), list.cbegin() + first);
    for (qsizetype i = first + 1; i < list.size(); ++i)
        if (keep(list.at(i)))
            out.append(list.at(i));
    return out;
}

QString displayName(const Person &person)
{
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

//! The people of step "people": who gets which items, with the team and the members deciding
//! who may get anything.
class PeopleTable
{
public:
    PeopleTable(const QList<Person> &members, const std::optional<QSet<QString>> &team)
        : m_team(team)
        , m_hasMembers(!members.isEmpty())
    {
        for (const Person &member : members) {
            if (m_team && !m_team->contains(member.login))
                continue;
            if (m_index.contains(member.login))
                continue;
            m_index.insert(member.login, m_loads.size());
            m_loads.append(PersonLoad{member, {}, {}, {}, {}, {}});
        }
    }

    //! The load an item of `person` is credited to, or null when nobody gets it.
    PersonLoad *entry(const Person &person)
    {
        if (m_team && !m_team->contains(person.login))
            return nullptr;
        if (const auto found = m_index.constFind(person.login); found != m_index.cend())
            return &m_loads[*found];
        if (m_hasMembers)
            return nullptr;
        m_index.insert(person.login, m_loads.size());
        m_loads.append(PersonLoad{person, {}, {}, {}, {}, {}});
        return &m_loads.last();
    }

    QList<PersonLoad> take() { return std::move(m_loads); }

private:
    const std::optional<QSet<QString>> &m_team;
    bool m_hasMembers = false;
    QList<PersonLoad> m_loads;
    QHash<QString, qsizetype> m_index;
};

} // namespace

namespace workload {

bool isPersonExcluded(const QString &login, const WorkloadOptions &options)
{
    return options.filters.excludesAuthor(login) || options.hidden.contains(HiddenStore::personKey(login));
}

QList<PullRequest> stalePullRequests(const QList<PullRequest> &pulls, const QDateTime &now)
{
    QList<PullRequest> stale;
    for (const PullRequest &pull : pulls)
        if (isStale(pull, now))
            stale.append(pull);
    return stale;
}

} // namespace workload

Workload::Workload()
    : Workload(OrgSnapshot{}, std::nullopt, WorkloadOptions{})
{
}

Workload::Workload(const OrgSnapshot &source, std::optional<Team> team, const WorkloadOptions &options)
{
    // Hidden items are counted on the whole snapshot, each id once.
    QSet<QString> hiddenSeen;
    if (!options.hidden.isEmpty()) {
        for (const QList<PullRequest> *list : {&source.openPullRequests, &source.mergedPullRequests})
            for (const PullRequest &pull : *list)
                if (options.hidden.contains(pull.id))
                    hiddenSeen.insert(pull.id);
        for (const Issue &issue : source.issues)
            if (options.hidden.contains(issue.id))
                hiddenSeen.insert(issue.id);
    }

    // Exclusion of a login is asked thousands of times for the same few hundred people.
    QHash<QString, bool> excluded;
    const auto isExcluded = [&](const QString &login) {
        auto found = excluded.constFind(login);
        if (found == excluded.cend())
            found = excluded.insert(login, workload::isPersonExcluded(login, options));
        return *found;
    };
    const OrgFilters &filters = options.filters;
    const auto passesHiddenAndRepo = [&](const QString &id, const QString &repo) {
        if (!options.showHidden && options.hidden.contains(id))
            return false;
        return !isRepoExcluded(repo, filters.excludedRepos, filters.focusRepos);
    };
    const auto passesPull = [&](const PullRequest &pull) {
        return passesHiddenAndRepo(pull.id, pull.repo) && !(pull.author && isExcluded(pull.author->login));
    };

    OrgSnapshot filtered;
    filtered.orgLogin = source.orgLogin;
    filtered.fetchedAt = source.fetchedAt;
    filtered.peopleFetchedAt = source.peopleFetchedAt;
    filtered.fullFetchedAt = source.fullFetchedAt;
    filtered.lookbackDays = source.lookbackDays;
    filtered.teams = source.teams;
    filtered.warnings = source.warnings;
    filtered.openPullRequestsMatched = source.openPullRequestsMatched;
    filtered.mergedPullRequestsMatched = source.mergedPullRequestsMatched;
    filtered.issuesMatched = source.issuesMatched;
    filtered.members = kept(source.members, [&](const Person &member) { return !isExcluded(member.login); });
    filtered.openPullRequests = kept(source.openPullRequests, [&](const PullRequest &pull) {
        return passesPull(pull) && !(options.excludeDrafts && pull.isDraft);
    });
    filtered.mergedPullRequests = kept(source.mergedPullRequests, passesPull);
    filtered.issues = kept(source.issues, [&](const Issue &issue) { return passesHiddenAndRepo(issue.id, issue.repo); });

    auto state = std::make_shared<State>(std::move(filtered));
    const OrgSnapshot &snapshot = state->snapshot;
    state->hiddenCount = int(hiddenSeen.size());
    state->team = std::move(team);

    std::optional<QSet<QString>> teamLogins;
    if (state->team)
        teamLogins = QSet<QString>(state->team->members.cbegin(), state->team->members.cend());
    const auto inTeam = [&](const Person &person) { return teamLogins->contains(person.login); };
    const auto ownedByTeam = [&](const PullRequest &pull) {
        return std::any_of(pull.assignees.cbegin(), pull.assignees.cend(), inTeam)
               || (pull.author && inTeam(*pull.author));
    };

    if (!teamLogins) {
        state->openPullRequests = snapshot.openPullRequests;
        state->mergedPullRequests = snapshot.mergedPullRequests;
        for (const Issue &issue : snapshot.issues)
            (issue.assignees.isEmpty() ? state->unassignedIssues : state->assignedIssues).append(issue);
    } else {
        state->openPullRequests = kept(snapshot.openPullRequests, [&](const PullRequest &pull) {
            return ownedByTeam(pull)
                   || std::any_of(pull.requestedReviewers.cbegin(), pull.requestedReviewers.cend(), inTeam);
        });
        state->mergedPullRequests = kept(snapshot.mergedPullRequests, ownedByTeam);
        state->assignedIssues = kept(snapshot.issues, [&](const Issue &issue) {
            return std::any_of(issue.assignees.cbegin(), issue.assignees.cend(), inTeam);
        });
    }

    // The people, each credited with their work.
    PeopleTable table(snapshot.members, teamLogins);
    QSet<QString> inProgress;
    for (const PullRequest &pull : snapshot.openPullRequests) {
        for (const Person &assignee : pull.assignees)
            if (PersonLoad *load = table.entry(assignee))
                load->pullRequests.append(pull);
        if (pull.author) {
            const QString &author = pull.author->login;
            const bool assigned = std::any_of(pull.assignees.cbegin(), pull.assignees.cend(),
                                              [&](const Person &p) { return p.login == author; });
            if (!assigned)
                if (PersonLoad *load = table.entry(*pull.author))
                    load->pullRequests.append(pull);
        }
        for (const Person &reviewer : pull.requestedReviewers)
            if (PersonLoad *load = table.entry(reviewer))
                load->reviewRequests.append(pull);
        for (const LinkedItem &linked : pull.linkedIssues)
            inProgress.insert(linked.id);
    }
    for (const PullRequest &pull : snapshot.mergedPullRequests)
        if (pull.author)
            if (PersonLoad *load = table.entry(*pull.author))
                load->merged.append(pull);
    for (const Issue &issue : snapshot.issues) {
        for (const Person &assignee : issue.assignees)
            if (PersonLoad *load = table.entry(assignee))
                load->issues.append(issue);
        if (std::any_of(issue.linkedPullRequests.cbegin(), issue.linkedPullRequests.cend(),
                        [](const LinkedItem &linked) { return linked.state == u"OPEN"; }))
            inProgress.insert(issue.id);
    }

    QList<PersonLoad> loads = table.take();
    struct Ranked
    {
        qsizetype inFlight = 0;
        QString name;
        qsizetype position = 0;
    };
    QList<Ranked> ranked;
    ranked.reserve(loads.size());
    for (qsizetype i = 0; i < loads.size(); ++i) {
        PersonLoad &load = loads[i];
        for (const Issue &issue : std::as_const(load.issues))
            if (inProgress.contains(issue.id))
                load.inProgressIssueIDs.insert(issue.id);
        if (isExcluded(load.person.login))
            continue;
        ranked.append({load.inFlightCount(), displayName(load.person), i});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Ranked &a, const Ranked &b) {
        if (a.inFlight != b.inFlight)
            return a.inFlight > b.inFlight;
        return collator.compare(a.name, b.name) < 0;
    });
    state->people.reserve(ranked.size());
    for (const Ranked &rank : std::as_const(ranked)) {
        state->peopleByLogin.insert(loads.at(rank.position).person.login, state->people.size());
        state->people.append(std::move(loads[rank.position]));
    }
    d = std::move(state);
}

const OrgSnapshot &Workload::snapshot() const
{
    return d->snapshot;
}

const std::optional<Team> &Workload::team() const
{
    return d->team;
}

const QList<PersonLoad> &Workload::people() const
{
    return d->people;
}

const QList<PullRequest> &Workload::openPullRequests() const
{
    return d->openPullRequests;
}

const QList<PullRequest> &Workload::mergedPullRequests() const
{
    return d->mergedPullRequests;
}

const QList<Issue> &Workload::assignedIssues() const
{
    return d->assignedIssues;
}

const QList<Issue> &Workload::unassignedIssues() const
{
    return d->unassignedIssues;
}

int Workload::hiddenCount() const
{
    return d->hiddenCount;
}

const PersonLoad *Workload::personLoad(const QString &login) const
{
    const auto found = d->peopleByLogin.constFind(login);
    return found == d->peopleByLogin.cend() ? nullptr : &d->people.at(*found);
}

QList<RepositoryItems> Workload::repositories() const
{
    QList<RepositoryItems> repos;
    QHash<QString, qsizetype> index;
    const auto entry = [&](const QString &name) -> RepositoryItems & {
        auto found = index.constFind(name);
        if (found == index.cend()) {
            found = index.insert(name, repos.size());
            repos.append(RepositoryItems{name, {}, {}, {}});
        }
        return repos[*found];
    };
    for (const PullRequest &pull : d->openPullRequests)
        entry(pull.repo).openPullRequests.append(pull);
    for (const PullRequest &pull : d->mergedPullRequests)
        entry(pull.repo).mergedPullRequests.append(pull);
    for (const QList<Issue> *list : {&d->assignedIssues, &d->unassignedIssues})
        for (const Issue &issue : *list)
            entry(issue.repo).issues.append(issue);
    std::stable_sort(repos.begin(), repos.end(), [](const RepositoryItems &a, const RepositoryItems &b) {
        const qsizetype weightA = a.openPullRequests.size() + a.issues.size();
        const qsizetype weightB = b.openPullRequests.size() + b.issues.size();
        if (weightA != weightB)
            return weightA > weightB;
        return a.name < b.name;
    });
    return repos;
}

std::optional<RepositoryItems> Workload::repository(const QString &name) const
{
    for (RepositoryItems &repo : repositories())
        if (repo.name == name)
            return std::move(repo);
    return std::nullopt;
}

const PullRequest *Workload::pullRequest(const QString &id) const
{
    return d->items.pullRequest(id);
}

const Issue *Workload::issue(const QString &id) const
{
    return d->items.issue(id);
}

QList<LinkedItem> Workload::linkedPullRequests(const Issue &issue) const
{
    return d->items.linkedPullRequests(issue);
}

QList<PullRequest> Workload::awaitingFirstReview() const
{
    QList<PullRequest> waiting;
    for (const PullRequest &pull : d->openPullRequests)
        if (!pull.isDraft && pull.reviewers.isEmpty())
            waiting.append(pull);
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const PullRequest &a, const PullRequest &b) { return a.createdAt < b.createdAt; });
    return waiting;
}
