#include "app/DetailPages.h"

#include "details/DetailColumns.h"
#include "details/SnapshotItems.h"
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

//! The stores an item column draws from; null when the page was given none.
std::optional<ColumnEnvironment> columnEnvironment(const detailpages::Context &context)
{
    if (!context.details || !context.avatars)
        return std::nullopt;
    return ColumnEnvironment{*context.details, *context.avatars, context.navigate};
}

//! The column of the item `make` finds in the snapshot; null when it is not there.
template<typename Make>
QWidget *itemColumn(const detailpages::Context &context, QWidget *parent, Make make)
{
    if (!context.snapshot)
        return nullptr;
    const SnapshotItems items(*context.snapshot);
    const std::optional<ColumnEnvironment> environment = columnEnvironment(context);
    if (!environment)
        return detailpages::placeholder(detailpages::unavailableTitle, QStringLiteral("clock.arrow.circlepath"),
                                        QStringLiteral("Item details cannot be shown here."), parent);
    return make(items, *environment);
}

QWidget *pullRequestPage(const QString &id, const detailpages::Context &context, QWidget *parent)
{
    return itemColumn(context, parent, [&](const SnapshotItems &items, const ColumnEnvironment &environment) -> QWidget * {
        const PullRequest *pull = items.pullRequest(id);
        return pull ? new PullRequestColumn(*pull, items, environment, parent) : nullptr;
    });
}

QWidget *issuePage(const QString &id, const detailpages::Context &context, QWidget *parent)
{
    return itemColumn(context, parent, [&](const SnapshotItems &items, const ColumnEnvironment &environment) -> QWidget * {
        const Issue *issue = items.issue(id);
        return issue ? new IssueColumn(*issue, items, environment, parent) : nullptr;
    });
}

QWidget *repositoryPage(const QString &name, const detailpages::Context &context, QWidget *parent)
{
    return itemColumn(context, parent, [&](const SnapshotItems &items, const ColumnEnvironment &environment) -> QWidget * {
        const std::optional<RepositoryItems> repository = items.repository(name);
        return repository ? new RepositoryColumn(*repository, items, environment, parent) : nullptr;
    });
}

//! A reference names an item outside the snapshot too: its own window shows it.
QWidget *referencePlaceholder(const ItemReference &reference, QWidget *parent)
{
    return detailpages::placeholder(reference.label(), QStringLiteral("arrow.up.forward.app"),
                                    reference.title + QStringLiteral("\nOpen it in its own window to see it."),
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
        return referencePlaceholder(pull.reference, parent);
    }
    QWidget *operator()(const IssueReferenceSelection &issue) const
    {
        if (QWidget *page = issuePage(issue.reference.id, context, parent))
            return page;
        return referencePlaceholder(issue.reference, parent);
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
