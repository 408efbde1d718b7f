#include "app/PageTitles.h"

#include "org/OrgRecords.h"

namespace {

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

PageTitles PageTitles::fromSnapshot(const OrgSnapshot *snapshot)
{
    PageTitles titles;
    if (!snapshot)
        return titles;
    titles.hasWorkload = true;
    for (const Person &member : snapshot->members)
        addPerson(titles.personNames, member);
    for (const PullRequest &pull : snapshot->openPullRequests) {
        titles.pullRequestLabels.insert(pull.id, pagetitles::itemLabel(pull.repo, pull.number));
        if (pull.author)
            addPerson(titles.personNames, *pull.author);
    }
    for (const PullRequest &pull : snapshot->mergedPullRequests)
        titles.mergedPullRequestLabels.insert(pull.id, pagetitles::itemLabel(pull.repo, pull.number));
    for (const Issue &issue : snapshot->issues)
        titles.issueLabels.insert(issue.id, pagetitles::itemLabel(issue.repo, issue.number));
    return titles;
}

QString PageTitles::personTitle(const QString &login) const
{
    return personNames.value(login, login);
}

QString PageTitles::title(const DetailSelection &selection) const
{
    using Kind = DetailSelection::Kind;
    switch (selection.kind) {
    case Kind::Person: return personTitle(selection.text);
    case Kind::PullRequest:
        if (const auto open = pullRequestLabels.constFind(selection.text); open != pullRequestLabels.cend())
            return *open;
        return mergedPullRequestLabels.value(selection.text, QStringLiteral("Pull request"));
    case Kind::Issue: return issueLabels.value(selection.text, QStringLiteral("Issue"));
    case Kind::Repository:
    case Kind::ActionsRepository: return pagetitles::lastPiece(selection.text);
    case Kind::Metric:
        if (!selection.metric.login.isEmpty() && personNames.contains(selection.metric.login))
            return personNames.value(selection.metric.login);
        return selection.metric.title;
    case Kind::PullRequestReference:
    case Kind::IssueReference: return selection.reference.label();
    case Kind::Workflow: return workflowNames.value(selection.text, QStringLiteral("Workflow"));
    case Kind::WorkflowRun: return runTitles.value(selection.number, QStringLiteral("Run"));
    case Kind::WorkflowJob: return selection.name;
    case Kind::HarnessDocument: return harnessTitles.value(selection.text, pagetitles::lastPiece(selection.text));
    }
    return {};
}

namespace pagetitles {

QString lastPiece(const QString &text)
{
    const QStringList pieces = text.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? text : pieces.last();
}

QString itemLabel(const QString &repo, qint64 number)
{
    return repo + u'#' + QString::number(number);
}

QString rootTitle(const std::optional<QString> &org, const SidebarItem &selection, const PageTitles &titles,
                  const RootLookups &lookups)
{
    if (!org)
        return appName;
    using Kind = SidebarItem::Kind;
    switch (selection.kind) {
    case Kind::IssueList:
        return selection.issueList == IssueList::All ? QStringLiteral("All issues")
                                                     : QStringLiteral("Issues not on a board");
    case Kind::Person: return titles.personTitle(selection.text);
    case Kind::PeopleView: return tabs::rawValue(selection.peopleView);
    case Kind::Repository: return lastPiece(selection.text);
    case Kind::Project: {
        std::optional<QString> title = lookups.projectTitle ? lookups.projectTitle(selection.project) : std::nullopt;
        return title ? *title : QStringLiteral("Project ") + QString::number(selection.project);
    }
    case Kind::HarnessKind: return tabs::rawValue(selection.harnessKind);
    case Kind::FieldView: {
        std::optional<QString> name = lookups.fieldViewName ? lookups.fieldViewName(selection.fieldView) : std::nullopt;
        return name ? *name : QStringLiteral("Views");
    }
    case Kind::Tab:
        // The projects tab's row reads "Boards", but its root page is titled by its raw value.
        return selection.tab == WorkloadTab::Projects ? QStringLiteral("Projects") : tabs::title(selection.tab);
    }
    return appName;
}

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
    return oneLine(typed).trimmed();
}

QString automaticTitle(const std::optional<QString> &org, const SidebarItem &selection,
                       const QList<DetailSelection> &path, const PageTitles &titles, const RootLookups &lookups)
{
    if (!org)
        return appName;
    if (path.isEmpty())
        return rootTitle(org, selection, titles, lookups);
    return titles.title(path.last());
}

} // namespace pagetitles
