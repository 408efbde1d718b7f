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
    titles.pullRequests.reserve(snapshot->openPullRequests.size());
    titles.mergedPullRequests.reserve(snapshot->mergedPullRequests.size());
    titles.issues.reserve(snapshot->issues.size());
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

QString PageTitles::personTitle(const QString &login) const
{
    return personNames.value(login, login);
}

QString PageTitles::title(const DetailSelection &selection) const
{
    // One overload per kind of page, so that a new kind does not compile until it has its title.
    struct TitleOf
    {
        const PageTitles &titles;

        QString operator()(const PersonSelection &person) const { return titles.personTitle(person.login); }
        QString operator()(const PullRequestSelection &pull) const
        {
            if (const auto open = titles.pullRequests.constFind(pull.id); open != titles.pullRequests.cend())
                return pagetitles::itemLabel(open->repo, open->number);
            if (const auto merged = titles.mergedPullRequests.constFind(pull.id); merged != titles.mergedPullRequests.cend())
                return pagetitles::itemLabel(merged->repo, merged->number);
            return QStringLiteral("Pull request");
        }
        QString operator()(const IssueSelection &issue) const
        {
            if (const auto found = titles.issues.constFind(issue.id); found != titles.issues.cend())
                return pagetitles::itemLabel(found->repo, found->number);
            return QStringLiteral("Issue");
        }
        QString operator()(const RepositorySelection &repository) const
        {
            return pagetitles::lastPiece(repository.name);
        }
        QString operator()(const MetricDrillSelection &metric) const
        {
            const MetricDrill &drill = metric.drill;
            if (drill.kind() == MetricDrill::Kind::PersonStats && titles.personNames.contains(drill.text()))
                return titles.personNames.value(drill.text());
            return drill.title();
        }
        QString operator()(const PullRequestReferenceSelection &pull) const { return pull.reference.displayText(); }
        QString operator()(const IssueReferenceSelection &issue) const { return issue.reference.displayText(); }
        QString operator()(const ActionsRepositorySelection &actions) const
        {
            return pagetitles::lastPiece(actions.name);
        }
        QString operator()(const WorkflowSelection &workflow) const
        {
            return titles.workflowNames.value(workflow.key, QStringLiteral("Workflow"));
        }
        QString operator()(const WorkflowRunSelection &run) const
        {
            return titles.runTitles.value(run.id, QStringLiteral("Run"));
        }
        QString operator()(const WorkflowJobSelection &job) const { return job.job; }
        QString operator()(const HarnessDocumentSelection &document) const
        {
            return titles.harnessTitles.value(document.path, pagetitles::lastPiece(document.path));
        }
    };
    return std::visit(TitleOf{*this}, selection);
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
