#include "app/DetailPages.h"

#include "app/Registries.h"

#include "org/OrgRecords.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString shownName(const Person &person)
{
    return person.name && !person.name->isEmpty() ? *person.name : person.login;
}

QString label(const QString &repo, qint64 number)
{
    return repo + u'#' + QString::number(number);
}

//! A scrolling column with a heading, for one item.
class Page final
{
public:
    Page(const QString &heading, const QString &subheading, QWidget *parent)
    {
        m_scroll = new QScrollArea(parent);
        m_scroll->setObjectName(QStringLiteral("detailPage"));
        m_scroll->setProperty("selectionTitle", heading);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        auto *body = new QWidget(m_scroll);
        m_column = new QVBoxLayout(body);
        m_column->setContentsMargins(theme::spacing::xlarge, theme::spacing::large, theme::spacing::xlarge,
                                     theme::spacing::large);
        m_column->setSpacing(theme::spacing::standard);
        m_column->addWidget(kit::label(heading, TextStyle::Title, ThemeColor::TextPrimary, body)->wrapping()->selectable());
        if (!subheading.isEmpty())
            m_column->addWidget(
                kit::label(subheading, TextStyle::Subheadline, ThemeColor::TextSecondary, body)->wrapping()->selectable());
        m_scroll->setWidget(body);
    }

    QWidget *body() const { return m_scroll->widget(); }

    void line(const QString &content, ThemeColor colour = ThemeColor::TextPrimary)
    {
        m_column->addWidget(kit::label(content, TextStyle::Body, colour, body())->wrapping()->selectable());
    }

    void section(const QString &heading)
    {
        m_column->addSpacing(theme::spacing::standard);
        m_column->addWidget(kit::label(heading, TextStyle::Headline, ThemeColor::TextPrimary, body())->wrapping()->selectable());
    }

    //! A row that opens `selection`.
    void link(const QString &title, const DetailSelection &selection, const detailpages::Context &context)
    {
        auto *button = new kit::LinkButton(title, body());
        button->setEnabled(bool(context.navigate));
        QObject::connect(button, &QPushButton::clicked, button,
                         [navigate = context.navigate, selection] { navigate(selection); });
        m_column->addWidget(button);
    }

    QWidget *finish()
    {
        m_column->addStretch(1);
        return m_scroll;
    }

private:
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
};

const PullRequest *findPullRequest(const OrgSnapshot &snapshot, const QString &id)
{
    for (const QList<PullRequest> *list : {&snapshot.openPullRequests, &snapshot.mergedPullRequests})
        for (const PullRequest &pull : *list)
            if (pull.id == id)
                return &pull;
    return nullptr;
}

const Issue *findIssue(const OrgSnapshot &snapshot, const QString &id)
{
    for (const Issue &issue : snapshot.issues)
        if (issue.id == id)
            return &issue;
    return nullptr;
}

const Person *findPerson(const OrgSnapshot &snapshot, const QString &login)
{
    for (const Person &member : snapshot.members)
        if (member.login == login)
            return &member;
    return nullptr;
}

bool involves(const PullRequest &pull, const QString &login)
{
    if (pull.author && pull.author->login == login)
        return true;
    for (const QList<Person> *people : {&pull.assignees, &pull.requestedReviewers, &pull.reviewers})
        for (const Person &person : *people)
            if (person.login == login)
                return true;
    return false;
}

QString authorLine(const std::optional<Person> &author)
{
    return author ? QStringLiteral("By ") + shownName(*author) : QString();
}

QWidget *personPage(const QString &login, const detailpages::Context &context, QWidget *parent)
{
    const Person *person = context.snapshot ? findPerson(*context.snapshot, login) : nullptr;
    if (!person)
        return nullptr;
    const OrgSnapshot &snapshot = *context.snapshot;
    Page page(shownName(*person), person->login, parent);
    QStringList teams;
    for (const Team &team : snapshot.teams)
        if (team.members.contains(login))
            teams.append(team.name);
    if (!teams.isEmpty())
        page.line(QStringLiteral("Teams: ") + teams.join(QStringLiteral(", ")), ThemeColor::TextSecondary);
    page.section(QStringLiteral("Open pull requests"));
    int shown = 0;
    for (const PullRequest &pull : snapshot.openPullRequests)
        if (involves(pull, login)) {
            page.link(label(pull.repo, pull.number) + QStringLiteral("  ") + pull.title,
                      PullRequestSelection{pull.id}, context);
            ++shown;
        }
    if (shown == 0)
        page.line(QStringLiteral("None."), ThemeColor::TextSecondary);
    page.section(QStringLiteral("Assigned issues"));
    shown = 0;
    for (const Issue &issue : snapshot.issues)
        for (const Person &assignee : issue.assignees)
            if (assignee.login == login) {
                page.link(label(issue.repo, issue.number) + QStringLiteral("  ") + issue.title,
                          IssueSelection{issue.id}, context);
                ++shown;
                break;
            }
    if (shown == 0)
        page.line(QStringLiteral("None."), ThemeColor::TextSecondary);
    return page.finish();
}

QWidget *pullRequestPage(const PullRequest &pull, const detailpages::Context &context, QWidget *parent)
{
    Page page(pull.title, label(pull.repo, pull.number), parent);
    page.line(authorLine(pull.author) + QStringLiteral(" · ") + pull.state.toLower(), ThemeColor::TextSecondary);
    if (pull.author)
        page.link(QStringLiteral("Open ") + shownName(*pull.author), PersonSelection{pull.author->login},
                  context);
    page.link(QStringLiteral("Repository ") + pull.repo, RepositorySelection{pull.repo}, context);
    if (!pull.requestedReviewers.isEmpty()) {
        QStringList names;
        for (const Person &reviewer : pull.requestedReviewers)
            names.append(shownName(reviewer));
        page.line(QStringLiteral("Review requested from ") + names.join(QStringLiteral(", ")));
    }
    page.line(pull.url.toString(), ThemeColor::Link);
    return page.finish();
}

QWidget *issuePage(const Issue &issue, const detailpages::Context &context, QWidget *parent)
{
    Page page(issue.title, label(issue.repo, issue.number), parent);
    page.line(authorLine(issue.author) + QStringLiteral(" · ") + issue.state.toLower(), ThemeColor::TextSecondary);
    for (const Person &assignee : issue.assignees)
        page.link(QStringLiteral("Assigned to ") + shownName(assignee), PersonSelection{assignee.login},
                  context);
    page.link(QStringLiteral("Repository ") + issue.repo, RepositorySelection{issue.repo}, context);
    page.line(issue.url.toString(), ThemeColor::Link);
    return page.finish();
}

QWidget *repositoryPage(const QString &name, const detailpages::Context &context, QWidget *parent)
{
    if (!context.snapshot)
        return nullptr;
    const OrgSnapshot &snapshot = *context.snapshot;
    QList<const PullRequest *> pulls;
    for (const PullRequest &pull : snapshot.openPullRequests)
        if (pull.repo == name)
            pulls.append(&pull);
    QList<const Issue *> issues;
    for (const Issue &issue : snapshot.issues)
        if (issue.repo == name)
            issues.append(&issue);
    if (pulls.isEmpty() && issues.isEmpty())
        return nullptr;
    Page page(name.section(u'/', -1), name, parent);
    page.section(QStringLiteral("Open pull requests"));
    for (const PullRequest *pull : pulls)
        page.link(QStringLiteral("#") + QString::number(pull->number) + QStringLiteral("  ") + pull->title,
                  PullRequestSelection{pull->id}, context);
    page.section(QStringLiteral("Open issues"));
    for (const Issue *issue : issues)
        page.link(QStringLiteral("#") + QString::number(issue->number) + QStringLiteral("  ") + issue->title,
                  IssueSelection{issue->id}, context);
    return page.finish();
}

QWidget *pullRequestPage(const QString &id, const detailpages::Context &context, QWidget *parent)
{
    const PullRequest *pull = context.snapshot ? findPullRequest(*context.snapshot, id) : nullptr;
    return pull ? pullRequestPage(*pull, context, parent) : nullptr;
}

QWidget *issuePage(const QString &id, const detailpages::Context &context, QWidget *parent)
{
    const Issue *issue = context.snapshot ? findIssue(*context.snapshot, id) : nullptr;
    return issue ? issuePage(*issue, context, parent) : nullptr;
}

//! A reference names an item outside the snapshot too: its own window shows it.
QWidget *referencePlaceholder(const QString &label, const QString &title, QWidget *parent)
{
    return detailpages::placeholder(label, QStringLiteral("arrow.up.forward.app"),
                                    title + QStringLiteral("\nOpen it in its own window to see it."),
                                    parent);
}

//! The page of each kind of selection; null when its item is not found. A kind whose part of the
//! program is not there yet takes the last overload.
struct PageOf
{
    const detailpages::Context &context;
    QWidget *parent;

    QWidget *operator()(const PersonSelection &person) const { return personPage(person.login, context, parent); }
    QWidget *operator()(const PullRequestSelection &pull) const { return pullRequestPage(pull.id, context, parent); }
    QWidget *operator()(const IssueSelection &issue) const { return issuePage(issue.id, context, parent); }
    QWidget *operator()(const RepositorySelection &repository) const
    {
        return repositoryPage(repository.name, context, parent);
    }
    QWidget *operator()(const PullRequestReferenceSelection &pull) const
    {
        if (QWidget *page = pullRequestPage(pull.reference.id, context, parent))
            return page;
        return referencePlaceholder(pull.reference.label(), pull.reference.title, parent);
    }
    QWidget *operator()(const IssueReferenceSelection &issue) const
    {
        if (context.issueViews && context.issueViews->make)
            return context.issueViews->make(issue.reference, true, context.navigate, parent);
        if (QWidget *page = issuePage(issue.reference.id, context, parent))
            return page;
        return referencePlaceholder(issue.reference.displayText(), issue.reference.title, parent);
    }
    template <typename NotYetAvailable>
    QWidget *operator()(const NotYetAvailable &selection) const
    {
        return detailpages::placeholder(detailpages::unavailableTitle, QStringLiteral("clock.arrow.circlepath"),
                                        selection.describe() + QStringLiteral(" cannot be shown in this version."),
                                        parent);
    }
};

} // namespace

namespace detailpages {

QWidget *placeholder(const QString &title, const QString &symbol, const QString &description, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("placeholder"));
    box->setProperty("selectionTitle", title);
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    auto *icon = new QLabel(box);
    icon->setPixmap(Symbols::icon(symbol).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *heading = kit::label(title, TextStyle::Title2, ThemeColor::TextPrimary, box)->wrapping()->selectable();
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *body = kit::label(description, TextStyle::Body, ThemeColor::TextSecondary, box)->wrapping()->selectable();
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    column->addStretch(1);
    return box;
}

QWidget *make(const DetailSelection &selection, const Context &context, QWidget *parent)
{
    if (QWidget *page = std::visit(PageOf{context, parent}, selection))
        return page;
    return placeholder(notFoundTitle, QStringLiteral("eye.slash"), notFoundDescription, parent);
}

} // namespace detailpages
