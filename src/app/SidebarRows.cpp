/*
 * Turns a snapshot of the stores (SidebarInput) into the tree of SidebarRow values the sidebar
 * shows, and sections the organisation list for the picker. The main path is `rows`: it builds one
 * section at a time, taking badges from `tabBadge`, sorted people and repositories from the
 * workload helpers, and pages described by features from `appendDescribed`. Nothing here reads a
 * store except `SidebarExpansion::load`, so the same input gives the same rows. Each row carries
 * the tag, expansion key and menu kind that go with it, and sections and groups hold their rows in
 * `children`. The remaining functions are small text, address and id helpers.
 */
#include "app/SidebarRows.h"

#include "app/PageTable.h"
#include "boards/BoardItems.h"
#include "harness/HarnessItems.h"
#include "issues/IssueLists.h"
#include "platform/Preferences.h"
#include "shell/Pages.h"
#include "workload/PeopleItems.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// One collator setup for every list sorted here, so people, teams and repositories follow the same
// locale order. It ignores case, so a lower-case name is not pushed behind all the capitalised
// ones.
QCollator listCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Each element's key is made once, not once per comparison: a repository's title is cut from its
// full name, and hundreds of people are sorted on every rebuild of the list.
template<class T, class Key> void sortStable(QList<T> &list, Key key)
{
    // Zero or one element is already in order, so no collator or keys are made.
    if (list.size() < 2)
        return;
    const QCollator collator = listCollator();
    // Each key is paired with the element's old index. The comparison below looks at the key
    // alone, so the stable sort leaves elements with equal keys in the order they came in.
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        keys.emplace_back(key(list.at(i)), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const auto &a, const auto &b) { return collator.compare(a.first, b.first) < 0; });
    QList<T> sorted;
    sorted.reserve(list.size());
    // Every index occurs exactly once in `keys`, so no element is moved from twice. The non-const
    // `list[...]` first detaches a list that shares its data, so the moves do not empty the
    // caller's other copies.
    for (const auto &entry : keys)
        sorted.append(std::move(list[entry.second]));
    list = std::move(sorted);
}

// Inverts the teams into a map from login to team indexes, then deals the people out. Groups keep
// the order of `people`, so the caller must pass them already sorted. A person in two teams
// appears in both groups; a team member who is not in `people` appears in none.
QList<SidebarTeamGroup> groupsOf(const QList<Team> &unsorted, const QList<SidebarPersonLoad> &people)
{
    // Without teams there are no groups at all, not a single "No team" group holding everyone.
    if (unsorted.isEmpty())
        return {};
    QList<Team> teams = unsorted;
    sortStable(teams, [](const Team &team) { return team.name; });

    // Each person is looked up once among the teams' members, not once per team.
    QHash<QString, QList<qsizetype>> teamsOf;
    for (qsizetype at = 0; at < teams.size(); ++at) {
        for (const QString &member : teams.at(at).members) {
            // Teams are visited in rising index order, so a login listed twice in one team can
            // only repeat the last index. Checking `last()` is therefore enough to keep a person
            // from appearing twice in a group.
            QList<qsizetype> &of = teamsOf[member];
            if (of.isEmpty() || of.last() != at)
                of.append(at);
        }
    }
    // Built in the order of the sorted `teams`, so the indexes stored in `teamsOf` also address
    // `all`. Empty teams must stay until everyone is dealt out; dropping them earlier would shift
    // those indexes.
    QList<SidebarTeamGroup> all;
    all.reserve(teams.size());
    for (const Team &team : std::as_const(teams))
        all.append(SidebarTeamGroup{team.id, team.name, {}});
    // The id "none" is a fixed mark: `rows` compares against it to choose the symbol, and the open
    // team ids use it for this group.
    SidebarTeamGroup noTeam{QStringLiteral("none"), QStringLiteral("No team"), {}};
    for (const SidebarPersonLoad &load : people) {
        const auto found = teamsOf.constFind(load.person.login);
        if (found == teamsOf.cend()) {
            noTeam.people.append(load);
            continue;
        }
        for (const qsizetype at : *found)
            all[at].people.append(load);
    }

    QList<SidebarTeamGroup> groups;
    for (SidebarTeamGroup &group : all) {
        if (!group.people.isEmpty())
            groups.append(std::move(group));
    }
    if (!noTeam.people.isEmpty())
        groups.append(std::move(noTeam));
    return groups;
}

// The title and symbol come from the page table, so a page reads the same wherever it is placed.
SidebarRow pageRow(const PageId &tab, int badge = 0)
{
    SidebarRow row;
    row.kind = SidebarRow::Kind::Page;
    row.title = pages::title(tab);
    row.symbol = pages::symbol(tab);
    row.tag = SidebarItem::forPage(tab);
    row.badge = badge;
    row.menu = SidebarRow::Menu::OpenElsewhere;
    return row;
}

// For rows that show one item or a view within a page, where the page table has no title for them.
// Callers overwrite `menu` or `kind` afterwards when the row needs something else.
SidebarRow itemRow(QString title, QString symbol, SidebarItem tag, int badge = 0)
{
    SidebarRow row;
    row.kind = SidebarRow::Kind::Page;
    row.title = std::move(title);
    row.symbol = std::move(symbol);
    row.tag = std::move(tag);
    row.badge = badge;
    row.menu = SidebarRow::Menu::OpenElsewhere;
    return row;
}

// A page row that also opens and closes: it keeps the page's tag, so it can be chosen like any
// other page as well as expanded.
SidebarRow groupRow(const PageId &tab, const QString &key, bool expanded, int badge = 0)
{
    SidebarRow row = pageRow(tab, badge);
    row.kind = SidebarRow::Kind::Group;
    row.expansionKey = key;
    row.expanded = expanded;
    return row;
}

// A section has no tag, unlike a group, because it stands for no page.
SidebarRow section(QString title, const QString &key, bool expanded)
{
    SidebarRow row;
    row.kind = SidebarRow::Kind::Section;
    row.title = std::move(title);
    row.expansionKey = key;
    row.expanded = expanded;
    return row;
}

// The badge adds up the work while the help spells it out. With 2 pull requests, 1 review request,
// no issues and 1 stale pull request the badge is 3 and the help reads "2 PRs, 1 review, 1 stale".
SidebarRow personRow(const SidebarPersonLoad &load)
{
    SidebarRow row;
    row.kind = SidebarRow::Kind::Person;
    row.title = sidebar::displayName(load.person);
    row.oneLine = true;
    row.avatar = load.person.avatarUrl;
    row.tag = peopleitems::person(load.person.login);
    row.badge = sidebar::personCount(load);
    row.help = sidebar::inFlightSummary(load);
    row.menu = SidebarRow::Menu::Person;
    return row;
}

int tabBadge(const SidebarInput &input, const PageId &tab)
{
    // A registered count wins over the built-in ones, even when it is 0, and it applies without a
    // workload too. A feature that registers a count for the inbox thereby replaces the attention
    // count below.
    if (const auto registered = input.pageCounts.constFind(tab); registered != input.pageCounts.cend())
        return *registered;
    // The built-in counts wait for the workload, so until there is one these badges stay at 0
    // together.
    if (!input.workload)
        return 0;
    // Attention is counted for a particular user, so it means nothing while the login is unknown.
    if (tab == pageids::inbox)
        return input.viewerLogin ? input.inboxAttention : 0;
    if (tab == pageids::pullRequests)
        return input.workload->openPullRequests;
    if (tab == pageids::agents)
        return input.selectedOrg ? input.waitingOnYou : 0;
    return 0;
}

//! The rows of the pages features described with `section`, in their order, after those the
//! sidebar places itself.
void appendDescribed(QList<SidebarRow> &rows, const QString &section, const SidebarInput &input)
{
    // The pages of the table have their places above, whatever a feature says of them.
    static const QSet<QString> placed = [] {
        // Built on the first call and kept, as the set never changes. Settings and harness are in
        // it although `rows` makes no plain page row for either, so describing them adds none. A
        // page newly placed by hand in `rows` has to be added here, or a description of it would
        // give a second row.
        QSet<QString> names;
        for (const PageId &page : {pageids::inbox, pageids::dashboard, pageids::issues, pageids::pullRequests,
                                   pageids::people, pageids::repositories, pageids::actions, pageids::investments,
                                   pageids::projects, pageids::harness, pageids::views, pageids::prioritisation,
                                   pageids::recap, pageids::scorecard, pageids::agents, pageids::ask, pageids::epics,
                                   pageids::hygiene, pageids::delivery, pageids::issueFlow, pageids::settings})
            names.insert(page.name());
        return names;
    }();
    QList<const PageDescription *> described;
    for (const PageId &page : pages::all()) {
        const PageDescription *description = pages::find(page);
        // Sections are matched by their exact text. `rows` asks for the empty section, "Work",
        // "Delivery", "Team", "Rituals" and "Agents"; a description naming another section gets no
        // row.
        if (description->section == section && !placed.contains(page.name()))
            described.append(description);
    }
    // Pages with the same `order` keep the order of `pages::all()`.
    std::stable_sort(described.begin(), described.end(),
                     [](const PageDescription *a, const PageDescription *b) { return a->order < b->order; });
    for (const PageDescription *description : std::as_const(described))
        rows.append(pageRow(description->id, tabBadge(input, description->id)));
}

// The titles and symbols are read with `fromLatin1`, so they must stay within Latin-1.
struct HarnessRow
{
    HarnessKind kind;
    const char *title;
    const char *symbol;
};

// The order here is the order on screen. The count is looked up by the enum's value, not by the
// position here, so each kind's value must be a valid index into the five `harnessCounts`.
constexpr HarnessRow kHarnessRows[] = {
    {HarnessKind::plans, "Plans", "list.bullet.clipboard"},
    {HarnessKind::requirements, "Requirements", "doc.text"},
    {HarnessKind::findings, "Findings", "magnifyingglass"},
    {HarnessKind::skills, "Skills", "wand.and.stars"},
    {HarnessKind::prompts, "Prompts", "text.bubble"},
};

} // namespace

// This function and the three after it have default bodies rather than being pure, so a source
// without rows or counts of its own need not override them. PendingSidebarSources relies on that.
std::optional<int> SidebarSources::pageCount(const QString &, const PageId &) const
{
    return std::nullopt;
}

QList<SidebarRow> SidebarSources::agentRows(const QString &) const
{
    return {};
}

void SidebarSources::activate(const QString &) {}

void SidebarSources::addMenuItems(QMenu &, const QString &) {}

// Some fields are named differently from what they open: `people` is the Team section, `meetings`
// is Rituals, `sessions` is Agents and `all` is the Everyone row.
SidebarExpansion SidebarExpansion::load(const Preferences &preferences)
{
    SidebarExpansion e;
    // The fallbacks repeat the member initialisers of SidebarExpansion. Change both together, or a
    // default-made value and one loaded from empty preferences would disagree.
    e.people = preferences.boolValue(sidebar::peopleExpandedKey, true);
    e.work = preferences.boolValue(sidebar::workExpandedKey, true);
    e.delivery = preferences.boolValue(sidebar::deliveryExpandedKey, true);
    e.meetings = preferences.boolValue(sidebar::meetingsExpandedKey, false);
    e.sessions = preferences.boolValue(sidebar::sessionsExpandedKey, true);
    e.all = preferences.boolValue(sidebar::allExpandedKey, false);
    e.repositories = preferences.boolValue(sidebar::repositoriesExpandedKey, false);
    e.issues = preferences.boolValue(sidebar::issuesExpandedKey, true);
    e.harness = preferences.boolValue(sidebar::harnessExpandedKey, false);
    e.projects = preferences.boolValue(sidebar::projectsExpandedKey, true);
    e.views = preferences.boolValue(sidebar::viewsExpandedKey, true);
    e.teams = sidebar::parseTeamIds(preferences.stringValue(sidebar::expandedTeamsKey));
    return e;
}

namespace sidebar {

QString displayName(const Person &person)
{
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

// "acme/app" gives "app" and "acme/" gives "acme". A name of nothing but slashes has no pieces and
// is returned as it is, so the title is not blank.
QString repositoryTitle(const QString &name)
{
    const QStringList pieces = name.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? name : pieces.last();
}

namespace {

// Appends "3 PRs" (or "1 PR") after a comma when the count is not zero. Written out, not joined
// from a list: the sidebar says this of every person and repository on each rebuild.
void appendPhrase(QString &text, int count, QLatin1String singular, QLatin1String plural)
{
    if (count == 0)
        return;
    // Room for the few phrases of a summary at once, and the count's digits written in place:
    // growing the text and a number made apart cost more than the phrase.
    if (text.isEmpty())
        text.reserve(48);
    else
        text += QLatin1String(", ");
    // Sixteen characters hold any 32-bit int with its sign (at most 11), so the conversion cannot
    // run out of room and its error code is not looked at.
    char digits[16];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), count);
    text += QLatin1String(digits, written.ptr);
    text += u' ';
    text += count == 1 ? singular : plural;
}

// Ends every summary. The fallback sentence depends on the text, not on the counts: no pull
// requests or issues but `stale` 2 still gives "2 stale".
QString finish(QString text, int stale)
{
    if (stale >= 1)
        appendPhrase(text, stale, QLatin1String("stale"), QLatin1String("stale"));
    return text.isEmpty() ? QStringLiteral("Nothing in flight") : text;
}

} // namespace

// The general form, for callers with their own words. Its joining rules must match `appendPhrase`,
// so that both kinds of summary read alike: counts 3 and 1 with `stale` 2 give "3 PRs, 1 issue, 2
// stale".
QString inFlightSummary(const QList<Phrase> &phrases, int stale)
{
    QString text;
    for (const Phrase &phrase : phrases) {
        if (phrase.count == 0)
            continue;
        if (!text.isEmpty())
            text += QLatin1String(", ");
        text += QString::number(phrase.count) + u' ' + (phrase.count == 1 ? phrase.singular : phrase.plural);
    }
    return finish(std::move(text), stale);
}

QString inFlightSummary(const SidebarRepositoryLoad &repository)
{
    QString text;
    appendPhrase(text, repository.openPullRequests, QLatin1String("PR"), QLatin1String("PRs"));
    appendPhrase(text, repository.issues, QLatin1String("issue"), QLatin1String("issues"));
    return finish(std::move(text), repository.stalePullRequests);
}

QString inFlightSummary(const SidebarPersonLoad &person)
{
    QString text;
    appendPhrase(text, person.pullRequests, QLatin1String("PR"), QLatin1String("PRs"));
    appendPhrase(text, person.reviewRequests, QLatin1String("review"), QLatin1String("reviews"));
    appendPhrase(text, person.inProgressIssues, QLatin1String("issue"), QLatin1String("issues"));
    return finish(std::move(text), person.stalePullRequests);
}

// Stale pull requests are left out because they are already among `pullRequests`; adding them
// would count them twice.
int personCount(const SidebarPersonLoad &person)
{
    return person.pullRequests + person.reviewRequests + person.inProgressIssues;
}

QList<SidebarPersonLoad> sortedPeople(const SidebarWorkload &workload)
{
    QList<SidebarPersonLoad> people = workload.people;
    sortStable(people, [](const SidebarPersonLoad &load) { return displayName(load.person); });
    return people;
}

// The workload also lists repositories that have only merged pull requests. Those have nothing
// open and are dropped before sorting.
QList<SidebarRepositoryLoad> sidebarRepositories(const SidebarWorkload &workload)
{
    QList<SidebarRepositoryLoad> repositories;
    for (const SidebarRepositoryLoad &repository : workload.repositories) {
        if (repository.openPullRequests > 0 || repository.issues > 0)
            repositories.append(repository);
    }
    sortStable(repositories, [](const SidebarRepositoryLoad &r) { return repositoryTitle(r.name); });
    return repositories;
}

// Sorting the people first is what puts each group in name order, since `groupsOf` does not sort
// them.
QList<SidebarTeamGroup> teamGroups(const SidebarWorkload &workload)
{
    return groupsOf(workload.teams, sortedPeople(workload));
}

// The result is a set, so repeats vanish: "b,a,,a" gives a and b, which `joinTeamIds` writes back
// as "a,b". The round trip needs ids without a comma.
QSet<QString> parseTeamIds(const QString &text)
{
    const QStringList pieces = text.split(u',', Qt::SkipEmptyParts);
    return QSet<QString>(pieces.cbegin(), pieces.cend());
}

// A QSet has no fixed order. Sorting makes equal sets give equal text, so the stored value changes
// only when the ids do.
QString joinTeamIds(const QSet<QString> &ids)
{
    QStringList sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(u',');
}

QList<SidebarRow> rows(const SidebarInput &input)
{
    QList<SidebarRow> list;
    // Without a chosen organisation every section is skipped, and the list is either empty or just
    // the error row at the end.
    if (input.selectedOrg) {
        const SidebarExpansion &open = input.expansion;
        const std::optional<SidebarWorkload> &workload = input.workload;

        // 1: no header, always open.
        for (const PageId &tab : {pageids::inbox, pageids::ask, pageids::dashboard})
            list.append(pageRow(tab, tabBadge(input, tab)));
        appendDescribed(list, QString(), input);

        // 2: Work.
        SidebarRow work = section(QStringLiteral("Work"), workExpandedKey, open.work);
        work.children.append(pageRow(pageids::pullRequests, tabBadge(input, pageids::pullRequests)));
        SidebarRow issues = groupRow(pageids::issues, issuesExpandedKey, open.issues);
        // The issue history's count is preferred when there is one. With 10 assigned and 5
        // unassigned issues the badge is 15, but with `openIssues` at 40 it is 40.
        issues.children.append(itemRow(QStringLiteral("All"), QStringLiteral("list.bullet"),
                                       issuelists::item(IssueList::All),
                                       workload ? workload->openIssues.value_or(workload->assignedIssues
                                                                                 + workload->unassignedIssues)
                                                : 0));
        // An unknown count and a count of 0 both give a badge of 0.
        issues.children.append(itemRow(QStringLiteral("Not on a board"), QStringLiteral("rectangle.dashed"),
                                       issuelists::item(IssueList::NotOnBoard),
                                       input.notOnBoard.value_or(0)));
        work.children.append(std::move(issues));
        work.children.append(pageRow(pageids::epics, tabBadge(input, pageids::epics)));
        SidebarRow boards = groupRow(pageids::projects, projectsExpandedKey, open.projects);
        for (const SidebarBoard &board : input.boards) {
            SidebarRow row = itemRow(board.title, QStringLiteral("rectangle.split.3x1"),
                                     boarditems::item(board.number));
            row.oneLine = true;
            boards.children.append(std::move(row));
        }
        work.children.append(std::move(boards));
        SidebarRow views = groupRow(pageids::views, viewsExpandedKey, open.views);
        for (const FieldView &view : input.fieldViews) {
            SidebarRow row = itemRow(view.name, QStringLiteral("square.grid.3x3"), pageids::fieldViewItem(view.id));
            row.oneLine = true;
            row.menu = SidebarRow::Menu::FieldView;
            views.children.append(std::move(row));
        }
        // Views that did not read show as none: the group says so rather than fall silent.
        if (input.fieldViewsProblem) {
            SidebarRow problem;
            problem.kind = SidebarRow::Kind::Error;
            problem.title = QStringLiteral("Couldn't read the views");
            problem.symbol = QStringLiteral("exclamationmark.triangle");
            problem.help = *input.fieldViewsProblem;
            views.children.append(std::move(problem));
        }
        work.children.append(std::move(views));
        appendDescribed(work.children, QStringLiteral("Work"), input);
        list.append(std::move(work));

        // 3: Delivery.
        SidebarRow delivery = section(QStringLiteral("Delivery"), deliveryExpandedKey, open.delivery);
        for (const PageId &tab : {pageids::scorecard, pageids::delivery, pageids::issueFlow,
                                pageids::investments, pageids::actions})
            delivery.children.append(pageRow(tab, tabBadge(input, tab)));
        SidebarRow repositories = groupRow(pageids::repositories, repositoriesExpandedKey, open.repositories);
        // Without a workload the Repositories group is still there, only with no children, so the
        // section keeps its shape while data is missing.
        if (workload) {
            for (const SidebarRepositoryLoad &repository : sidebarRepositories(*workload)) {
                SidebarRow row = itemRow(repositoryTitle(repository.name), QStringLiteral("folder"),
                                         peopleitems::repository(repository.name), repository.openPullRequests);
                row.oneLine = true;
                row.help = inFlightSummary(repository);
                row.menu = SidebarRow::Menu::Repository;
                repositories.children.append(std::move(row));
            }
        }
        delivery.children.append(std::move(repositories));
        appendDescribed(delivery.children, QStringLiteral("Delivery"), input);
        list.append(std::move(delivery));

        // 4: Team.
        SidebarRow team = section(QStringLiteral("Team"), peopleExpandedKey, open.people);
        // Sorted once and used for both the Everyone rows and the team groups.
        const QList<SidebarPersonLoad> people = workload ? sortedPeople(*workload) : QList<SidebarPersonLoad>{};
        SidebarRow everyone = itemRow(QStringLiteral("Everyone"), QStringLiteral("person.2"),
                                      SidebarItem::forPage(pageids::people), int(people.size()));
        // `itemRow` made this a plain page row; changing its kind and giving it a key lets it open
        // and close while it keeps the People page's tag.
        everyone.kind = SidebarRow::Kind::Everyone;
        everyone.expansionKey = allExpandedKey;
        everyone.expanded = open.all;
        // A person's row is made once and copied into each team group that lists them.
        QHash<QString, qsizetype> rowOfPerson;
        rowOfPerson.reserve(people.size());
        everyone.children.reserve(people.size());
        for (const SidebarPersonLoad &load : people) {
            // The index is taken before the append, so it is the position the new row is about to
            // get.
            rowOfPerson.insert(load.person.login, everyone.children.size());
            everyone.children.append(personRow(load));
        }
        QList<SidebarRow> teamLabels;
        if (workload) {
            // Calls `groupsOf` directly because `people` is already sorted; `teamGroups` would
            // sort them again.
            for (const SidebarTeamGroup &group : groupsOf(workload->teams, people)) {
                SidebarRow label;
                label.kind = SidebarRow::Kind::TeamLabel;
                label.title = group.title;
                label.symbol = group.id == u"none" ? QStringLiteral("person.crop.circle.dashed")
                                                   : QStringLiteral("person.2.circle");
                label.badge = int(group.people.size());
                // A team label has no expansion key. Its open state is the presence of its id in
                // `open.teams`, so any number of teams can share one preference.
                label.teamId = group.id;
                label.expanded = open.teams.contains(group.id);
                label.children.reserve(group.people.size());
                // Everyone in a group came from `people`, so the lookup finds a row each time.
                for (const SidebarPersonLoad &load : group.people)
                    label.children.append(everyone.children.at(rowOfPerson.value(load.person.login)));
                teamLabels.append(std::move(label));
            }
        }
        // This move must come after the team labels are built, as they copy their rows out of
        // `everyone.children`.
        team.children.append(std::move(everyone));
        // Appending a list adds its elements one by one, so the team labels become siblings of
        // Everyone, not its children.
        team.children.append(std::move(teamLabels));
        team.children.append(itemRow(QStringLiteral("Activity"), QStringLiteral("circle.grid.3x3"),
                                     peopleitems::view(PeopleView::Activity)));
        team.children.append(itemRow(QStringLiteral("Time off"), QStringLiteral("calendar"),
                                     peopleitems::view(PeopleView::TimeOff)));
        appendDescribed(team.children, QStringLiteral("Team"), input);
        list.append(std::move(team));

        // 5: Rituals.
        SidebarRow rituals = section(QStringLiteral("Rituals"), meetingsExpandedKey, open.meetings);
        rituals.children.append(itemRow(QStringLiteral("Standup"), QStringLiteral("sunrise"),
                                        peopleitems::view(PeopleView::Standup)));
        for (const PageId &tab : {pageids::recap, pageids::prioritisation, pageids::hygiene})
            rituals.children.append(pageRow(tab, tabBadge(input, tab)));
        appendDescribed(rituals.children, QStringLiteral("Rituals"), input);
        list.append(std::move(rituals));

        // 6: Harness, only with a harness configured.
        if (input.hasHarness) {
            SidebarRow harness = section(QStringLiteral("Harness"), harnessExpandedKey, open.harness);
            for (const HarnessRow &kind : kHarnessRows) {
                harness.children.append(itemRow(QString::fromLatin1(kind.title), QString::fromLatin1(kind.symbol),
                                                harnessitems::item(kind.kind),
                                                input.harnessCounts[size_t(kind.kind)]));
            }
            list.append(std::move(harness));
        }

        // 7: Agents.
        SidebarRow agents = section(QStringLiteral("Agents"), sessionsExpandedKey, open.sessions);
        agents.children.append(pageRow(pageids::agents, tabBadge(input, pageids::agents)));
        // These rows also go in flat, beside the Agents page's row and ahead of pages that
        // features describe.
        agents.children.append(input.agentRows);
        appendDescribed(agents.children, QStringLiteral("Agents"), input);
        list.append(std::move(agents));
    }

    // 8: the list's error, also without an organisation.
    if (input.orgsError) {
        SidebarRow error;
        error.kind = SidebarRow::Kind::Error;
        error.title = *input.orgsError;
        error.symbol = QStringLiteral("exclamationmark.triangle");
        list.append(std::move(error));
    }
    return list;
}

// Each organisation lands in exactly one section, and a star decides first. A starred personal
// account is listed under "Starred", whose `personal` flag is off. An organisation whose `isUser`
// is unknown counts as not personal.
QList<SwitcherSection> switcherSections(const QList<Organisation> &orgs, const QSet<QString> &starred)
{
    SwitcherSection starredSection{QStringLiteral("Starred"), {}, false};
    SwitcherSection personal{QStringLiteral("Personal"), {}, true};
    SwitcherSection other{QString(), {}, false};
    for (const Organisation &org : orgs) {
        if (starred.contains(org.login))
            starredSection.orgs.append(org);
        else if (org.isUser.value_or(false))
            personal.orgs.append(org);
        else
            other.orgs.append(org);
    }
    // The title must be chosen before `starredSection` is moved into the result, since its list
    // cannot be relied on after that.
    other.title = starredSection.orgs.isEmpty() ? QStringLiteral("Organisations") : QStringLiteral("Other Organisations");

    QList<SwitcherSection> sections;
    if (!starredSection.orgs.isEmpty())
        sections.append(std::move(starredSection));
    if (!personal.orgs.isEmpty())
        sections.append(std::move(personal));
    // Added even when empty, so the result has at least one section: no organisations give a
    // single empty "Organisations".
    sections.append(std::move(other));
    return sections;
}

QString switcherRowText(const Organisation &org, bool personal)
{
    return personal ? org.displayName() + QStringLiteral(" (") + org.login + u')' : org.displayName();
}

std::optional<QUrl> organisationPage(const QUrl &webHost, const QString &login)
{
    if (!webHost.isValid() || webHost.scheme().isEmpty() || webHost.host().isEmpty())
        return std::nullopt;
    // The root is put together from its parts, so a path, query or user name in `webHost` does not
    // carry over into the page's address.
    QString root = webHost.scheme() + QStringLiteral("://") + webHost.host();
    // `port()` is -1 when the address names none. A port of 8443 is kept as ":8443".
    if (webHost.port() != -1)
        root += u':' + QString::number(webHost.port());
    // Strict parsing refuses a login with characters a URL may not contain, where the tolerant
    // mode would try to mend them.
    const QUrl url(root + u'/' + login, QUrl::StrictMode);
    // These logins would still parse, but into another page: an empty one gives the host's root,
    // and "/", "?" or "#" would start a further path piece, a query or a fragment.
    if (!url.isValid() || login.isEmpty() || login.contains(u'/') || login.contains(u'?') || login.contains(u'#'))
        return std::nullopt;
    return url;
}

// The new id matters because a view's sidebar row is tagged by it; with the old id the copy and
// the original would share one tag. Everything but the id and name is taken over as it is.
FieldView duplicate(const FieldView &view)
{
    FieldView copy = view;
    copy.id = QUuid::createUuid();
    copy.name = view.name + QStringLiteral(" copy");
    return copy;
}

} // namespace sidebar
