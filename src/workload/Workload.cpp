#include "workload/Workload.h"

#include "org/RepoProject.h"
#include "storage/HiddenStore.h"

#include <QCollator>

#include <algorithm>

namespace {

//! The lookups by id, made on the first query that needs them.
struct Lookups
{
    QHash<QString, const PullRequest *> pullRequests;
    QHash<QString, const Issue *> issues;
    //! The pull requests naming each issue among their linked issues, in snapshot order.
    QHash<QString, QList<const PullRequest *>> linking;
};

} // namespace

struct Workload::State
{
    //! Shares the caller's lists: nothing below ever changes it, so the pointers stay valid.
    OrgSnapshot source;
    std::optional<Team> team;
    QList<const Person *> members;
    QList<const PullRequest *> filteredOpen;
    QList<const PullRequest *> filteredMerged;
    QList<const Issue *> filteredIssues;
    QList<PersonWork> people;
    QHash<QString, qsizetype> peopleByLogin;
    QList<const PullRequest *> openPullRequests;
    QList<const PullRequest *> mergedPullRequests;
    QList<const Issue *> assignedIssues;
    QList<const Issue *> unassignedIssues;
    int hiddenCount = 0;
    // Main thread only, like the workload itself.
    mutable std::optional<Lookups> lookups;

    const Lookups &lookup() const
    {
        if (!lookups) {
            Lookups made;
            made.pullRequests.reserve(filteredOpen.size() + filteredMerged.size());
            for (const QList<const PullRequest *> *list : {&filteredOpen, &filteredMerged})
                for (const PullRequest *pull : *list) {
                    made.pullRequests.insert(pull->id, pull); // inserts once: the first wins
                    for (const LinkedItem &linked : pull->linkedIssues)
                        made.linking[linked.id].append(pull);
                }
            made.issues.reserve(filteredIssues.size());
            for (const Issue *issue : filteredIssues)
                made.issues.insert(issue->id, issue);
            lookups = std::move(made);
        }
        return *lookups;
    }
};

namespace {

QString displayName(const Person &person)
{
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

//! Answers for a text, worked out once per distinct text. A snapshot shares one copy of each
//! repository name and person among its items, so most texts are found by the address of their
//! characters without being hashed; while the snapshot lives no two texts share an address.
template<typename V>
class TextMemo
{
public:
    template<typename Compute>
    V get(const QString &text, Compute compute)
    {
        const QChar *address = text.constData();
        if (const auto found = m_byAddress.constFind(address); found != m_byAddress.cend())
            return *found;
        auto found = m_byText.constFind(text);
        if (found == m_byText.cend())
            found = m_byText.insert(text, compute(text));
        m_byAddress.insert(address, *found);
        return *found;
    }

private:
    QHash<const QChar *, V> m_byAddress;
    QHash<QString, V> m_byText;
};

template<typename T, typename Keep>
QList<const T *> pointersTo(const QList<T> &list, Keep keep)
{
    QList<const T *> out;
    out.reserve(list.size());
    for (const T &item : list)
        if (keep(item))
            out.append(&item);
    return out;
}

template<typename T, typename Keep>
QList<const T *> kept(const QList<const T *> &list, Keep keep)
{
    QList<const T *> out;
    for (const T *item : list)
        if (keep(*item))
            out.append(item);
    return out;
}

template<typename T>
QList<T> values(const QList<const T *> &pointers)
{
    QList<T> out;
    out.reserve(pointers.size());
    for (const T *item : pointers)
        out.append(*item);
    return out;
}

//! Who gets which items: with members, only they (of the team, with a team); without, whoever has
//! work (of the team, with a team).
class PeopleTable
{
public:
    PeopleTable(const QList<const Person *> &members, const std::optional<QSet<QString>> &team)
        : m_team(team)
        , m_hasMembers(!members.isEmpty())
    {
        for (const Person *member : members) {
            if ((m_team && !m_team->contains(member->login)) || m_index.contains(member->login))
                continue;
            m_index.insert(member->login, m_work.size());
            m_work.append(PersonWork{*member, {}, {}, {}, {}, {}, 0});
        }
    }

    //! The work an item of `person` is credited to, or null when nobody gets it.
    PersonWork *entry(const Person &person)
    {
        const qsizetype at = m_entries.get(person.login, [&](const QString &login) -> qsizetype {
            if (m_team && !m_team->contains(login))
                return -1;
            if (const auto found = m_index.constFind(login); found != m_index.cend())
                return *found;
            if (m_hasMembers)
                return -1;
            m_index.insert(login, m_work.size());
            m_work.append(PersonWork{person, {}, {}, {}, {}, {}, 0});
            return m_work.size() - 1;
        });
        return at < 0 ? nullptr : &m_work[at];
    }

    QList<PersonWork> take() { return std::move(m_work); }

private:
    const std::optional<QSet<QString>> &m_team;
    bool m_hasMembers = false;
    QList<PersonWork> m_work;
    QHash<QString, qsizetype> m_index;
    //! Where each login's work is, or -1 for nobody's.
    TextMemo<qsizetype> m_entries;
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
    const StaleCutoff cutoff(now);
    for (const PullRequest &pull : pulls)
        if (cutoff.isStale(pull))
            stale.append(pull);
    return stale;
}

} // namespace workload

PersonLoad PersonWork::load() const
{
    return PersonLoad{person, values(pullRequests), values(reviewRequests), values(issues), values(merged),
                      inProgressIssueIDs};
}

RepositoryItems RepositoryWork::items() const
{
    return RepositoryItems{name, values(openPullRequests), values(mergedPullRequests), values(issues)};
}

Workload::Workload()
    : Workload(OrgSnapshot{}, std::nullopt, WorkloadOptions{})
{
}

Workload::Workload(const OrgSnapshot &snapshot, std::optional<Team> team, const WorkloadOptions &options)
{
    auto state = std::make_shared<State>();
    state->source = snapshot;
    state->team = std::move(team);
    const OrgSnapshot &source = state->source;

    // Hidden items are counted on the whole snapshot, each id once, as the filters test them.
    QSet<QString> hiddenSeen;
    const auto isHidden = [&](const QString &id) {
        if (options.hidden.isEmpty() || !options.hidden.contains(id))
            return false;
        hiddenSeen.insert(id);
        return true;
    };

    // Exclusion of a login or a repository is asked thousands of times for a few hundred names,
    // and names compare without letter case, which costs: each is worked out once.
    TextMemo<bool> excludedPeople;
    const auto isExcluded = [&](const QString &login) {
        return excludedPeople.get(login, [&](const QString &text) { return workload::isPersonExcluded(text, options); });
    };
    TextMemo<bool> excludedRepos;
    const OrgFilters &filters = options.filters;
    const auto passesHiddenAndRepo = [&](const QString &id, const QString &repo) {
        // The hidden test comes first for every item, so that each hidden one is counted.
        if (isHidden(id) && !options.showHidden)
            return false;
        return !excludedRepos.get(repo, [&](const QString &text) {
            return isRepoExcluded(text, filters.excludedRepos, filters.focusRepos);
        });
    };
    const auto passesPull = [&](const PullRequest &pull) {
        return passesHiddenAndRepo(pull.id, pull.repo) && !(pull.author && isExcluded(pull.author->login));
    };

    state->members = pointersTo(source.members, [&](const Person &member) { return !isExcluded(member.login); });
    state->filteredOpen = pointersTo(source.openPullRequests, [&](const PullRequest &pull) {
        return passesPull(pull) && !(options.excludeDrafts && pull.isDraft);
    });
    state->filteredMerged = pointersTo(source.mergedPullRequests, passesPull);
    state->filteredIssues = pointersTo(source.issues, [&](const Issue &issue) { return passesHiddenAndRepo(issue.id, issue.repo); });
    state->hiddenCount = int(hiddenSeen.size());

    std::optional<QSet<QString>> teamLogins;
    if (state->team)
        teamLogins = QSet<QString>(state->team->members.cbegin(), state->team->members.cend());
    const auto inTeam = [&](const Person &person) { return teamLogins->contains(person.login); };
    const auto ownedByTeam = [&](const PullRequest &pull) {
        return std::any_of(pull.assignees.cbegin(), pull.assignees.cend(), inTeam) || (pull.author && inTeam(*pull.author));
    };
    if (!teamLogins) {
        state->openPullRequests = state->filteredOpen;
        state->mergedPullRequests = state->filteredMerged;
        for (const Issue *issue : std::as_const(state->filteredIssues))
            (issue->assignees.isEmpty() ? state->unassignedIssues : state->assignedIssues).append(issue);
    } else {
        state->openPullRequests = kept(state->filteredOpen, [&](const PullRequest &pull) {
            return ownedByTeam(pull) || std::any_of(pull.requestedReviewers.cbegin(), pull.requestedReviewers.cend(), inTeam);
        });
        state->mergedPullRequests = kept(state->filteredMerged, ownedByTeam);
        state->assignedIssues = kept(state->filteredIssues, [&](const Issue &issue) {
            return std::any_of(issue.assignees.cbegin(), issue.assignees.cend(), inTeam);
        });
    }

    // The people, each credited with their work.
    PeopleTable table(state->members, teamLogins);
    QSet<QString> inProgress;
    for (const PullRequest *pull : std::as_const(state->filteredOpen)) {
        for (const Person &assignee : pull->assignees)
            if (PersonWork *work = table.entry(assignee))
                work->pullRequests.append(pull);
        if (pull->author) {
            const QString &author = pull->author->login;
            if (std::none_of(pull->assignees.cbegin(), pull->assignees.cend(), [&](const Person &p) { return p.login == author; }))
                if (PersonWork *work = table.entry(*pull->author))
                    work->pullRequests.append(pull);
        }
        for (const Person &reviewer : pull->requestedReviewers)
            if (PersonWork *work = table.entry(reviewer))
                work->reviewRequests.append(pull);
        for (const LinkedItem &linked : pull->linkedIssues)
            inProgress.insert(linked.id);
    }
    for (const PullRequest *pull : std::as_const(state->filteredMerged))
        if (pull->author)
            if (PersonWork *work = table.entry(*pull->author))
                work->merged.append(pull);
    for (const Issue *issue : std::as_const(state->filteredIssues)) {
        for (const Person &assignee : issue->assignees)
            if (PersonWork *work = table.entry(assignee))
                work->issues.append(issue);
        if (std::any_of(issue->linkedPullRequests.cbegin(), issue->linkedPullRequests.cend(),
                        [](const LinkedItem &linked) { return linked.state == u"OPEN"; }))
            inProgress.insert(issue->id);
    }

    QList<PersonWork> work = table.take();
    struct Ranked
    {
        qsizetype inFlight = 0;
        QString name;
        qsizetype position = 0;
    };
    QList<Ranked> ranked;
    ranked.reserve(work.size());
    for (qsizetype i = 0; i < work.size(); ++i) {
        PersonWork &person = work[i];
        if (isExcluded(person.person.login))
            continue;
        person.inFlight = person.pullRequests.size() + person.reviewRequests.size();
        std::optional<QSet<QString>> coveredByTheirs;
        for (const Issue *issue : std::as_const(person.issues)) {
            if (!inProgress.contains(issue->id))
                continue;
            person.inProgressIssueIDs.insert(issue->id);
            if (!coveredByTheirs) {
                coveredByTheirs.emplace();
                for (const PullRequest *pull : std::as_const(person.pullRequests))
                    for (const LinkedItem &linked : pull->linkedIssues)
                        coveredByTheirs->insert(linked.id);
            }
            if (!coveredByTheirs->contains(issue->id))
                ++person.inFlight;
        }
        ranked.append({person.inFlight, displayName(person.person), i});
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
        state->peopleByLogin.insert(work.at(rank.position).person.login, state->people.size());
        state->people.append(std::move(work[rank.position]));
    }
    d = std::move(state);
}

const OrgSnapshot &Workload::source() const
{
    return d->source;
}

const std::optional<Team> &Workload::team() const
{
    return d->team;
}

const QList<const Person *> &Workload::members() const
{
    return d->members;
}

const QList<const PullRequest *> &Workload::filteredOpenPullRequests() const
{
    return d->filteredOpen;
}

const QList<const PullRequest *> &Workload::filteredMergedPullRequests() const
{
    return d->filteredMerged;
}

const QList<const Issue *> &Workload::filteredIssues() const
{
    return d->filteredIssues;
}

const QList<PersonWork> &Workload::people() const
{
    return d->people;
}

const QList<const PullRequest *> &Workload::openPullRequests() const
{
    return d->openPullRequests;
}

const QList<const PullRequest *> &Workload::mergedPullRequests() const
{
    return d->mergedPullRequests;
}

const QList<const Issue *> &Workload::assignedIssues() const
{
    return d->assignedIssues;
}

const QList<const Issue *> &Workload::unassignedIssues() const
{
    return d->unassignedIssues;
}

int Workload::hiddenCount() const
{
    return d->hiddenCount;
}

const PersonWork *Workload::person(const QString &login) const
{
    const auto found = d->peopleByLogin.constFind(login);
    return found == d->peopleByLogin.cend() ? nullptr : &d->people.at(*found);
}

std::optional<PersonLoad> Workload::personLoad(const QString &login) const
{
    const PersonWork *work = person(login);
    return work ? std::optional<PersonLoad>(work->load()) : std::nullopt;
}

QList<RepositoryWork> Workload::repositories() const
{
    QList<RepositoryWork> repos;
    QHash<QString, qsizetype> index;
    const auto entry = [&](const QString &name) -> RepositoryWork & {
        auto found = index.constFind(name);
        if (found == index.cend()) {
            found = index.insert(name, repos.size());
            repos.append(RepositoryWork{name, {}, {}, {}});
        }
        return repos[*found];
    };
    for (const PullRequest *pull : d->openPullRequests)
        entry(pull->repo).openPullRequests.append(pull);
    for (const PullRequest *pull : d->mergedPullRequests)
        entry(pull->repo).mergedPullRequests.append(pull);
    for (const QList<const Issue *> *list : {&d->assignedIssues, &d->unassignedIssues})
        for (const Issue *issue : *list)
            entry(issue->repo).issues.append(issue);
    std::stable_sort(repos.begin(), repos.end(), [](const RepositoryWork &a, const RepositoryWork &b) {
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
    for (const RepositoryWork &repo : repositories())
        if (repo.name == name)
            return repo.items();
    return std::nullopt;
}

const PullRequest *Workload::pullRequest(const QString &id) const
{
    return d->lookup().pullRequests.value(id, nullptr);
}

const Issue *Workload::issue(const QString &id) const
{
    return d->lookup().issues.value(id, nullptr);
}

QList<LinkedItem> Workload::linkedPullRequests(const Issue &issue) const
{
    QList<LinkedItem> items = issue.linkedPullRequests;
    QSet<QString> listed;
    for (const LinkedItem &item : std::as_const(items))
        listed.insert(item.id);
    for (const PullRequest *pull : d->lookup().linking.value(issue.id)) {
        if (listed.contains(pull->id))
            continue;
        listed.insert(pull->id);
        items.append(LinkedItem{pull->id, pull->number, pull->title, pull->url, pull->repo, pull->state});
    }
    return items;
}

QList<const PullRequest *> Workload::awaitingFirstReview() const
{
    QList<const PullRequest *> waiting;
    for (const PullRequest *pull : d->openPullRequests)
        if (!pull->isDraft && pull->reviewers.isEmpty())
            waiting.append(pull);
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const PullRequest *a, const PullRequest *b) { return a->createdAt < b->createdAt; });
    return waiting;
}
