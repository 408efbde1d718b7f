#include "issues/StandupItem.h"

namespace {

const QString noText;

//! Seconds since 1970 as a floating-point number is written: always with a fraction.
QString secondsText(const QDateTime &at)
{
    const qint64 ms = at.toMSecsSinceEpoch();
    if (ms % 1000 == 0)
        return QString::number(ms / 1000) + QStringLiteral(".0");
    QString text = QString::number(double(ms) / 1000.0, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    return text;
}

} // namespace

const QString &StandupItem::Subject::id() const
{
    if (issue)
        return issue->id;
    return pullRequest ? pullRequest->id : noText;
}

const QString &StandupItem::Subject::title() const
{
    if (issue)
        return issue->title;
    return pullRequest ? pullRequest->title : noText;
}

QUrl StandupItem::Subject::url() const
{
    if (issue)
        return issue->url.toUrl();
    return pullRequest ? pullRequest->url : QUrl();
}

bool operator==(const StandupItem::Subject &a, const StandupItem::Subject &b)
{
    const auto same = [](const auto &x, const auto &y) { return x == y || (x && y && *x == *y); };
    return same(a.issue, b.issue) && same(a.pullRequest, b.pullRequest);
}

int StandupItem::order(Kind kind)
{
    switch (kind) {
    case Kind::Opened:
    case Kind::IssueOpened:
        return 0;
    case Kind::Commits:
    case Kind::Comment:
    case Kind::Assigned:
    case Kind::SubIssueAdded:
        return 1;
    case Kind::Review:
    case Kind::Moved:
    case Kind::Reopened:
        return 2;
    case Kind::Merged:
    case Kind::Closed:
    case Kind::IssueClosed:
        return 3;
    }
    return 3;
}

QString StandupItem::identity() const
{
    return person.login + u'-' + subject.id() + u'-' + secondsText(at) + u'-' + QString::number(order(kind));
}

QString StandupItem::rowTitle(bool showAllCommits) const
{
    if (kind == Kind::Commits && commits.size() == 1 && !showAllCommits && commits.first().message)
        return *commits.first().message;
    if (kind == Kind::Comment)
        return text;
    return subject.title();
}

QString StandupItem::action() const
{
    switch (kind) {
    case Kind::Commits:
        return commits.size() == 1 ? QStringLiteral("pushed a commit")
                                   : QStringLiteral("pushed %1 commits").arg(commits.size());
    case Kind::Review:
        return QStringLiteral("reviewed");
    case Kind::Moved:
        return QStringLiteral("moved it to ") + text;
    case Kind::Comment:
        return QStringLiteral("commented");
    case Kind::Opened:
        return QStringLiteral("opened the pull request");
    case Kind::Merged:
        return QStringLiteral("merged the pull request");
    case Kind::Closed:
        return QStringLiteral("closed the pull request");
    case Kind::IssueOpened:
        return QStringLiteral("opened the issue");
    case Kind::IssueClosed:
        return QStringLiteral("closed the issue");
    case Kind::Assigned:
        return QStringLiteral("was assigned");
    case Kind::Reopened:
        return QStringLiteral("reopened the issue");
    case Kind::SubIssueAdded:
        return QStringLiteral("added a sub-issue");
    }
    return {};
}

QString StandupItem::symbol(Kind kind)
{
    switch (kind) {
    case Kind::Commits:
        return QStringLiteral("arrow.up.circle");
    case Kind::Review:
        return QStringLiteral("eye");
    case Kind::Moved:
        return QStringLiteral("arrow.right");
    case Kind::Comment:
        return QStringLiteral("bubble.left");
    case Kind::Opened:
        return QStringLiteral("arrow.triangle.pull");
    case Kind::Merged:
        return QStringLiteral("arrow.triangle.merge");
    case Kind::Closed:
        return QStringLiteral("xmark.circle");
    case Kind::IssueOpened:
        return QStringLiteral("circle.dashed");
    case Kind::IssueClosed:
        return QStringLiteral("checkmark.circle");
    case Kind::Assigned:
        return QStringLiteral("person.crop.circle.badge.plus");
    case Kind::Reopened:
        return QStringLiteral("arrow.clockwise");
    case Kind::SubIssueAdded:
        return QStringLiteral("list.bullet.indent");
    }
    return {};
}

QString StandupItem::subjectReference() const
{
    if (subject.issue)
        return subject.issue->repo + u'#' + QString::number(subject.issue->number);
    if (subject.pullRequest)
        return subject.pullRequest->repo + u'#' + QString::number(subject.pullRequest->number);
    return {};
}

QList<StandupItem> StandupItem::mergeCommitRuns(const QList<StandupItem> &items)
{
    QList<StandupItem> out;
    out.reserve(items.size());
    for (const StandupItem &item : items) {
        if (item.kind == Kind::Commits && !out.isEmpty() && out.last().kind == Kind::Commits
            && out.last().subject.id() == item.subject.id() && out.last().person.login == item.person.login) {
            out.last().commits.append(item.commits);
            continue;
        }
        out.append(item);
    }
    return out;
}
