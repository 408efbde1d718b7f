/*
 * Works out the text shown as a title from where the user stands in the navigation. fromSnapshot
 * first indexes the organisation's people, pull requests and issues, and the resulting PageTitles
 * is then handed to the title functions. automaticTitle makes the choice: a detail on the path is
 * titled by PageTitles itself, while an empty path falls through to rootTitle, which goes by the
 * kind of sidebar selection. The functions keep no state between calls, so a title is only as
 * fresh as the snapshot and lookups passed in.
 */
#include "app/PageTitles.h"

#include "app/PageTable.h"
#include "boards/BoardItems.h"
#include "issues/IssueLists.h"
#include "org/OrgRecords.h"
#include "shell/Pages.h"
#include "workload/PeopleItems.h"

namespace {

// An empty name counts as a missing one, so the result is blank only when the login is too.
QString displayName(const Person &person)
{
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

void addPerson(QHash<QString, QString> &names, const Person &person)
{
    // Members come first and win; an author met later only fills a gap.
    if (!names.contains(person.login))
        names.insert(person.login, displayName(person));
}

} // namespace

namespace pagetitles {

PageTitles fromSnapshot(const OrgSnapshot *snapshot)
{
    PageTitles titles;
    if (!snapshot)
        return titles;
    // Set for any snapshot, even one whose lists are all empty; only a null snapshot leaves the
    // default.
    titles.hasWorkload = true;
    titles.pullRequests.reserve(snapshot->openPullRequests.size());
    titles.mergedPullRequests.reserve(snapshot->mergedPullRequests.size());
    titles.issues.reserve(snapshot->issues.size());
    // Must run before the pull requests' authors are added, since addPerson keeps the first entry
    // for a login.
    for (const Person &member : snapshot->members)
        addPerson(titles.personNames, member);
    for (const PullRequest &pull : snapshot->openPullRequests) {
        titles.pullRequests.insert(pull.id, {pull.repo, pull.number});
        if (pull.author)
            addPerson(titles.personNames, *pull.author);
    }
    for (const PullRequest &pull : snapshot->mergedPullRequests)
        titles.mergedPullRequests.insert(pull.id, {pull.repo, pull.number});
    for (const Issue &issue : snapshot->issues)
        titles.issues.insert(issue.id, {issue.repo, issue.number});
    return titles;
}

QString rootTitle(const std::optional<QString> &org, const SidebarItem &selection, const PageTitles &titles,
                  const RootLookups &lookups)
{
    if (!org)
        return appName;
    if (selection.isPage()) {
        // The projects tab's row reads "Boards", but its root page is titled by its raw value.
        return selection.page == boarditems::page ? selection.page.name() : pages::title(selection.page);
    }
    if (const std::optional<IssueList> list = issuelists::list(selection))
        return *list == IssueList::All ? QStringLiteral("All issues") : QStringLiteral("Issues not on a board");
    if (selection.is(peopleitems::personKind))
        return titles.personTitle(selection.value);
    if (selection.is(peopleitems::repositoryKind))
        return lastPiece(selection.value);
    if (selection.is(boarditems::kind)) {
        const qint64 number = boarditems::number(selection);
        // Calling an empty std::function throws, hence the test first. A missing lookup and one
        // that finds nothing end alike: number 7 gives "Project 7".
        std::optional<QString> title = lookups.projectTitle ? lookups.projectTitle(number) : std::nullopt;
        return title ? *title : QStringLiteral("Project ") + QString::number(number);
    }
    if (selection.is(pageids::fieldViewKind)) {
        // Malformed text parses to a null QUuid, which is still passed to the lookup.
        const QUuid id = QUuid::fromString(selection.value);
        std::optional<QString> name = lookups.fieldViewName ? lookups.fieldViewName(id) : std::nullopt;
        return name ? *name : QStringLiteral("Views");
    }
    // A people view or a kind of harness document: its stored value is its title.
    return selection.value;
}

// "a\r\n\nb" becomes "a b", but "a \n b" keeps its own spaces beside the new one and ends up with
// three.
QString oneLine(const QString &text)
{
    const auto isBreak = [](QChar c) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\v':
        case u'\f':
        case 0x0085: // next line
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
            return true;
        default: return false;
        }
    };
    QString out;
    out.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        if (isBreak(c)) {
            if (!inBreak)
                out.append(u' ');
            inBreak = true;
        } else {
            out.append(c);
            inBreak = false;
        }
    }
    return out;
}

QString tabName(const QString &typed)
{
    // Trimming comes second, so that spaces made from leading or trailing breaks go too.
    return oneLine(typed).trimmed();
}

QString automaticTitle(const std::optional<QString> &org, const SidebarItem &selection,
                       const QList<DetailSelection> &path, const PageTitles &titles, const RootLookups &lookups)
{
    if (!org)
        return appName;
    if (path.isEmpty())
        return rootTitle(org, selection, titles, lookups);
    // Only the deepest detail counts; last() needs the non-empty path ensured above.
    return titles.title(path.last());
}

} // namespace pagetitles
