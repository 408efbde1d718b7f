#include "workload/Workload.h"

#include "org/RepoProject.h"
#include "storage/HiddenStore.h"
#include "foundation/TextNumbers.h"
#include "workload/SnapshotNumbers.h"

#include <QCollator>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace {

//! The lookups by id, made on the first query that needs them.
struct Lookups
{
    QHash<QString, const PullRequest *> pullRequests;
    QHash<QString, const Issue *> issues;
    //! The pull requests naming each issue among their linked issues, in snapshot order.
    QHash<QString, QList<const PullRequest *>> linking;
};

Lookups makeLookups(const QList<const PullRequest *> &open, const QList<const PullRequest *> &merged,
                    const QList<const Issue *> &issues)
{
    Lookups made;
    made.pullRequests.reserve(open.size() + merged.size());
    for (const QList<const PullRequest *> *list : {&open, &merged})
        for (const PullRequest *pull : *list) {
            made.pullRequests.insert(pull->id, pull); // inserts once: the first wins
            for (const LinkedItem &linked : pull->linkedIssues)
                made.linking[linked.id].append(pull);
        }
    made.issues.reserve(issues.size());
    for (const Issue *issue : issues)
        made.issues.insert(issue->id, issue);
    return made;
}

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
    // Main thread only, like the workload itself, but for preload() on the worker that made it.
    mutable std::optional<Lookups> lookups;
    //! The lookups under way on a worker (preloadOnWorker()), taken by the first that needs them.
    mutable QFuture<Lookups> pendingLookups;
    // Made by the first that asks: the worker that prepared the workload, before handing it over,
    // or else the main thread.
    mutable std::optional<QList<RepositoryWork>> repositories;

    const Lookups &lookup() const
    {
        if (!lookups)
            lookups = pendingLookups.isValid() ? pendingLookups.result()
                                               : makeLookups(filteredOpen, filteredMerged, filteredIssues);
        return *lookups;
    }
};

namespace {

QString displayName(const Person &person)
{
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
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

QSet<QString> PersonWork::inProgressIssueIDs() const
{
    QSet<QString> ids;
    ids.reserve(inProgressIssues.size());
    for (const Issue *issue : inProgressIssues)
        ids.insert(issue->id);
    return ids;
}

PersonLoad PersonWork::load() const
{
    return PersonLoad{person, values(pullRequests), values(reviewRequests), values(issues), values(merged),
                      inProgressIssueIDs()};
}

RepositoryItems RepositoryWork::items() const
{
    return RepositoryItems{name, values(openPullRequests), values(mergedPullRequests), values(issues)};
}

Workload::Workload()
    : Workload(OrgSnapshot{}, std::nullopt, WorkloadOptions{})
{
}

namespace {

//! What a workload's making asks of each login and repository, worked out once per distinct text
//! (the snapshot's numbers name them) and then looked up by number.
class Names
{
public:
    Names(const SnapshotNumbers &numbers, const WorkloadOptions &options, const std::optional<QSet<QString>> &team)
        : m_options(options)
        , m_team(team)
        , m_logins(numbers.loginTexts())
        , m_people(size_t(m_logins.size()))
    {
        const QList<QString> &repos = numbers.repoTexts();
        m_repoExcluded.reserve(size_t(repos.size()));
        const OrgFilters &filters = options.filters;
        for (const QString &repo : repos)
            m_repoExcluded.push_back(::isRepoExcluded(repo, filters.excludedRepos, filters.focusRepos));
    }

    //! An excluded author, a bot not let back in, or a hidden person.
    bool isExcluded(int login)
    {
        Login &known = m_people[size_t(login)];
        if (known.excluded < 0)
            known.excluded = workload::isPersonExcluded(m_logins.at(login), m_options) ? 1 : 0;
        return known.excluded == 1;
    }

    //! In the team; every login is without one.
    bool inTeam(int login)
    {
        if (!m_team)
            return true;
        Login &known = m_people[size_t(login)];
        if (known.inTeam < 0)
            known.inTeam = m_team->contains(m_logins.at(login)) ? 1 : 0;
        return known.inTeam == 1;
    }

    //! Where the login's work goes in the people table: -2 until decided, -1 for nobody's.
    qsizetype &entry(int login) { return m_people[size_t(login)].entry; }

    bool isRepoExcluded(int repo) const { return m_repoExcluded[size_t(repo)]; }

private:
    struct Login
    {
        // -1 until asked, then 0 or 1.
        qint8 excluded = -1;
        qint8 inTeam = -1;
        qsizetype entry = -2;
    };

    const WorkloadOptions &m_options;
    const std::optional<QSet<QString>> &m_team;
    const QList<QString> &m_logins;
    std::vector<Login> m_people;
    std::vector<bool> m_repoExcluded;
};

//! An item's place in a list being made: appended to a vector, which costs less than to a QList,
//! and made a QList once at the end.
template<typename T>
QList<const T *> listOf(const std::vector<const T *> &items)
{
    return QList<const T *>(items.cbegin(), items.cend());
}

//! What a person is credited with while the workload is made.
struct Credits
{
    std::vector<const PullRequest *> pullRequests;
    std::vector<const PullRequest *> reviewRequests;
    std::vector<const Issue *> issues;
    std::vector<const PullRequest *> merged;
};

//! Who gets which items: with members, only they (of the team, with a team); without, whoever has
//! work (of the team, with a team).
class PeopleTable
{
public:
    //! `memberLogins`: the login number of each of `members`.
    PeopleTable(Names &names, const QList<const Person *> &members, const std::vector<int> &memberLogins)
        : m_names(names)
        , m_hasMembers(!members.isEmpty())
    {
        for (qsizetype i = 0; i < members.size(); ++i) {
            const int login = memberLogins[size_t(i)];
            qsizetype &at = names.entry(login);
            if (!names.inTeam(login) || at >= 0)
                continue;
            at = add(*members.at(i), login);
        }
    }

    //! What an item of the person `login` numbers is credited to, or null when nobody gets it.
    //! `person` points to the item's copy of them, asked only for someone not met before.
    template<typename PersonOf>
    Credits *entry(int login, PersonOf person)
    {
        qsizetype &at = m_names.entry(login);
        if (at == -2)
            at = !m_names.inTeam(login) || m_hasMembers ? -1 : add(*person(), login);
        return at < 0 ? nullptr : &m_credits[size_t(at)];
    }

    QList<PersonWork> take()
    {
        QList<PersonWork> work;
        work.reserve(qsizetype(m_people.size()));
        for (size_t i = 0; i < m_people.size(); ++i) {
            const Credits &credits = m_credits[i];
            work.append(PersonWork{*m_people[i], listOf(credits.pullRequests), listOf(credits.reviewRequests),
                                   listOf(credits.issues), listOf(credits.merged), {}, 0, 0});
        }
        return work;
    }

    //! The login number of the person at `position` in take().
    int login(qsizetype position) const { return m_logins[size_t(position)]; }

private:
    qsizetype add(const Person &person, int login)
    {
        m_people.push_back(&person);
        m_logins.push_back(login);
        m_credits.emplace_back();
        return qsizetype(m_people.size()) - 1;
    }

    Names &m_names;
    bool m_hasMembers = false;
    //! Each as first met: a member, or the first item's copy.
    std::vector<const Person *> m_people;
    std::vector<int> m_logins;
    std::vector<Credits> m_credits;
};

//! The hidden keys an item's id may match, each counted when one does. Items are told apart by the
//! hash of their id first, so only a likely match reads the id itself.
class HiddenIds
{
public:
    explicit HiddenIds(const QSet<QString> &hidden)
    {
        m_keys.reserve(size_t(hidden.size()));
        for (const QString &key : hidden) {
            const quint64 hash = TextNumbers::hash(key);
            m_keys.push_back(Key{hash, &key});
            m_filter |= quint64(1) << (hash & 63);
        }
        std::sort(m_keys.begin(), m_keys.end(), [](const Key &a, const Key &b) { return a.hash < b.hash; });
        m_seen.assign(m_keys.size(), false);
    }

    bool isHidden(quint64 idHash, const QString &id)
    {
        if (!(m_filter & (quint64(1) << (idHash & 63))))
            return false;
        auto at = std::lower_bound(m_keys.cbegin(), m_keys.cend(), idHash,
                                   [](const Key &key, quint64 hash) { return key.hash < hash; });
        for (; at != m_keys.cend() && at->hash == idHash; ++at)
            if (*at->text == id) {
                m_seen[size_t(at - m_keys.cbegin())] = true;
                return true;
            }
        return false;
    }

    int seenCount() const { return int(std::count(m_seen.cbegin(), m_seen.cend(), true)); }

private:
    struct Key
    {
        quint64 hash;
        const QString *text;
    };
    std::vector<Key> m_keys;
    //! One bit per hash's low six bits: most ids are turned away here.
    quint64 m_filter = 0;
    std::vector<bool> m_seen;
};

//! A span of the snapshot's login numbers.
struct Logins
{
    const int *first;
    quint32 count;

    const int *begin() const { return first; }
    const int *end() const { return first + count; }
    bool contains(int login) const { return std::find(begin(), end(), login) != end(); }
};

} // namespace

Workload::Workload(const OrgSnapshot &snapshot, std::optional<Team> team, const WorkloadOptions &options)
    : Workload(std::make_shared<const SnapshotNumbers>(snapshot), std::move(team), options)
{
}

Workload::Workload(const std::shared_ptr<const SnapshotNumbers> &numbers, std::optional<Team> team,
                   const WorkloadOptions &options)
{
    auto state = std::make_shared<State>();
    state->source = numbers->snapshot();
    state->team = std::move(team);
    // The numbers' copy and this one share their lists, so the items are where the numbers say.
    const OrgSnapshot &source = state->source;
    const std::vector<int> &itemLogins = numbers->logins();
    const auto loginsOf = [&itemLogins](quint32 at, quint32 count) { return Logins{itemLogins.data() + at, count}; };

    std::optional<QSet<QString>> teamLogins;
    if (state->team)
        teamLogins = QSet<QString>(state->team->members.cbegin(), state->team->members.cend());
    const bool narrowed = teamLogins.has_value();

    // Logins and repositories recur thousands of times among a few hundred texts, and exclusion
    // compares names without letter case: each text is asked about once, then known by number.
    Names names(*numbers, options, teamLogins);
    // Hidden items are counted on the whole snapshot, each id once; the hidden test comes first
    // for every item, so that each hidden one is counted.
    HiddenIds hidden(options.hidden);
    const bool anyHidden = !options.hidden.isEmpty();
    const auto passesHiddenAndRepo = [&](const SnapshotNumbers::Item &item, const QString &id) {
        if (anyHidden && hidden.isHidden(item.idHash, id) && !options.showHidden)
            return false;
        return !names.isRepoExcluded(item.repo);
    };
    const auto anyInTeam = [&](const Logins &logins) {
        return std::any_of(logins.begin(), logins.end(), [&](int login) { return names.inTeam(login); });
    };

    const std::vector<int> &memberLogins = numbers->members();
    state->members.reserve(source.members.size());
    std::vector<int> keptLogins;
    keptLogins.reserve(memberLogins.size());
    for (qsizetype i = 0; i < source.members.size(); ++i)
        if (!names.isExcluded(memberLogins[size_t(i)])) {
            state->members.append(&source.members.at(i));
            keptLogins.push_back(memberLogins[size_t(i)]);
        }
    PeopleTable table(names, state->members, keptLogins);

    // Which progress numbers are in progress: those a filtered open pull request links, and those of
    // filtered issues that link an open pull request.
    std::vector<char> inProgress(size_t(numbers->progressCount()), 0);
    bool anyInProgress = false;
    const std::vector<int> &links = numbers->links();

    // Open pull requests: filtered, narrowed to the team, credited to their owners and requested
    // reviewers. The lists are made as vectors and become QLists at the end.
    const std::vector<SnapshotNumbers::Item> &openItems = numbers->openPullRequests();
    std::vector<const PullRequest *> filteredOpen;
    std::vector<const PullRequest *> openPullRequests;
    filteredOpen.reserve(size_t(source.openPullRequests.size()));
    if (narrowed)
        openPullRequests.reserve(size_t(source.openPullRequests.size()));
    const PullRequest *const firstOpen = source.openPullRequests.constData();
    for (qsizetype i = 0; i < source.openPullRequests.size(); ++i) {
        const SnapshotNumbers::Item &item = openItems[size_t(i)];
        const PullRequest &pull = firstOpen[i];
        if (!passesHiddenAndRepo(item, pull.id))
            continue;
        const int author = item.author;
        if ((author >= 0 && names.isExcluded(author)) || (options.excludeDrafts && pull.isDraft))
            continue;
        filteredOpen.push_back(&pull);
        const Logins assignees = loginsOf(item.assignees, item.assigneeCount);
        const Logins reviewers = loginsOf(item.reviewers, item.reviewerCount);
        if (narrowed && (anyInTeam(assignees) || (author >= 0 && names.inTeam(author)) || anyInTeam(reviewers)))
            openPullRequests.push_back(&pull);
        for (quint32 a = 0; a < assignees.count; ++a)
            if (Credits *credits = table.entry(assignees.first[a], [&] { return &pull.assignees.at(a); }))
                credits->pullRequests.push_back(&pull);
        if (author >= 0 && !assignees.contains(author))
            if (Credits *credits = table.entry(author, [&] { return &*pull.author; }))
                credits->pullRequests.push_back(&pull);
        for (quint32 r = 0; r < reviewers.count; ++r)
            if (Credits *credits = table.entry(reviewers.first[r], [&] { return &pull.requestedReviewers.at(r); }))
                credits->reviewRequests.push_back(&pull);
        for (quint32 l = 0; l < item.linkCount; ++l) {
            inProgress[size_t(links[item.links + l])] = 1;
            anyInProgress = true;
        }
    }

    const std::vector<SnapshotNumbers::Item> &mergedItems = numbers->mergedPullRequests();
    std::vector<const PullRequest *> filteredMerged;
    std::vector<const PullRequest *> mergedPullRequests;
    filteredMerged.reserve(size_t(source.mergedPullRequests.size()));
    const PullRequest *const firstMerged = source.mergedPullRequests.constData();
    for (qsizetype i = 0; i < source.mergedPullRequests.size(); ++i) {
        const SnapshotNumbers::Item &item = mergedItems[size_t(i)];
        const PullRequest &pull = firstMerged[i];
        if (!passesHiddenAndRepo(item, pull.id))
            continue;
        const int author = item.author;
        if (author >= 0 && names.isExcluded(author))
            continue;
        filteredMerged.push_back(&pull);
        if (narrowed && (anyInTeam(loginsOf(item.assignees, item.assigneeCount)) || (author >= 0 && names.inTeam(author))))
            mergedPullRequests.push_back(&pull);
        if (author >= 0)
            if (Credits *credits = table.entry(author, [&] { return &*pull.author; }))
                credits->merged.push_back(&pull);
    }
    state->filteredMerged = listOf(filteredMerged);
    state->mergedPullRequests = narrowed ? listOf(mergedPullRequests) : state->filteredMerged;

    // Filtered issues that link an open pull request are in progress too: they are marked first,
    // so that the pass below settles each issue at once (by id, as duplicates share it).
    const std::vector<SnapshotNumbers::Item> &issueItems = numbers->issues();
    const Issue *const firstIssue = source.issues.constData();
    for (qsizetype i = 0; i < source.issues.size(); ++i) {
        const SnapshotNumbers::Item &item = issueItems[size_t(i)];
        if (item.linksOpenPull && passesHiddenAndRepo(item, firstIssue[i].id)) {
            inProgress[size_t(item.progress)] = 1;
            anyInProgress = true;
        }
    }

    // The progress number of each issue credited to someone and in progress, by its place in the
    // snapshot.
    std::vector<int> progressOf(size_t(source.issues.size()), -1);
    std::vector<const Issue *> filteredIssues;
    std::vector<const Issue *> assignedIssues;
    std::vector<const Issue *> unassignedIssues;
    filteredIssues.reserve(size_t(source.issues.size()));
    for (qsizetype i = 0; i < source.issues.size(); ++i) {
        const SnapshotNumbers::Item &item = issueItems[size_t(i)];
        const Issue &issue = firstIssue[i];
        if (!passesHiddenAndRepo(item, issue.id))
            continue;
        filteredIssues.push_back(&issue);
        const Logins assignees = loginsOf(item.assignees, item.assigneeCount);
        if (!narrowed)
            (assignees.count == 0 ? unassignedIssues : assignedIssues).push_back(&issue);
        else if (anyInTeam(assignees))
            assignedIssues.push_back(&issue);
        bool credited = false;
        for (quint32 a = 0; a < assignees.count; ++a)
            if (Credits *credits = table.entry(assignees.first[a], [&] { return &issue.assignees.at(a); })) {
                credits->issues.push_back(&issue);
                credited = true;
            }
        if (credited && anyInProgress && item.progress >= 0 && inProgress[size_t(item.progress)])
            progressOf[size_t(i)] = item.progress;
    }
    state->filteredIssues = listOf(filteredIssues);
    state->assignedIssues = listOf(assignedIssues);
    state->unassignedIssues = listOf(unassignedIssues);
    state->filteredOpen = listOf(filteredOpen);
    state->openPullRequests = narrowed ? listOf(openPullRequests) : state->filteredOpen;
    state->hiddenCount = hidden.seenCount();

    QList<PersonWork> work = table.take();
    struct Ranked
    {
        qsizetype inFlight = 0;
        QString name;
        qsizetype position = 0;
    };
    QList<Ranked> ranked;
    ranked.reserve(work.size());
    QVarLengthArray<int, 64> covered;
    // The progress numbers of a person's issues: equal numbers, equal ids.
    std::vector<int> distinct;
    for (qsizetype i = 0; i < work.size(); ++i) {
        PersonWork &person = work[i];
        if (names.isExcluded(table.login(i)))
            continue;
        person.inFlight = person.pullRequests.size() + person.reviewRequests.size();
        bool coveredKnown = false;
        distinct.clear();
        for (const Issue *issue : std::as_const(person.issues)) {
            const int number = progressOf[size_t(issue - firstIssue)];
            if (number < 0)
                continue;
            person.inProgressIssues.append(issue);
            distinct.push_back(number);
            if (!coveredKnown) {
                // The issues their own open pull requests link, which count through those.
                coveredKnown = true;
                covered.clear();
                for (const PullRequest *pull : std::as_const(person.pullRequests)) {
                    const SnapshotNumbers::Item &item = openItems[size_t(pull - firstOpen)];
                    covered.append(links.data() + item.links, item.linkCount);
                }
            }
            if (!covered.contains(number))
                ++person.inFlight;
        }
        std::sort(distinct.begin(), distinct.end());
        person.inProgressCount = std::unique(distinct.begin(), distinct.end()) - distinct.begin();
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
    state->peopleByLogin.reserve(ranked.size());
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
    if (d->repositories)
        return *d->repositories;
    QList<RepositoryWork> repos;
    // Numbered in the order first met, which is also each repository's place in `repos`.
    TextNumbers index(128);
    const auto entry = [&](const QString &name) -> RepositoryWork & {
        const int number = index.number(name);
        if (number == repos.size())
            repos.append(RepositoryWork{name, {}, {}, {}});
        return repos[number];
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
    d->repositories = repos;
    return repos;
}

std::optional<RepositoryItems> Workload::repository(const QString &name) const
{
    for (const RepositoryWork &repo : repositories())
        if (repo.name == name)
            return repo.items();
    return std::nullopt;
}

void Workload::preload() const
{
    repositories();
    d->lookup();
}

void Workload::preloadOnWorker() const
{
    if (d->lookups || d->pendingLookups.isValid())
        return;
    // The worker holds the snapshot's lists its items live in, so they outlive a workload dropped
    // before it ends; nothing changes them.
    d->pendingLookups = QtConcurrent::run(
        [kept = d->source, open = d->filteredOpen, merged = d->filteredMerged, issues = d->filteredIssues] {
            return makeLookups(open, merged, issues);
        });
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
