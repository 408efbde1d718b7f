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

const QUrl StandupItem::Subject::url() const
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

QList<StandupItem> StandupItem::mergeCommitRuns(const QList<StandupItem> &items)
{
    QList<StandupItem> out;
    out.reserve(items.size());
    for (const StandupItem &item : items) {
        if (item.kind == Kind::Commits && !out.isEmpty() && out.last().kind == Kind::Commits
            && out.last().subject.id() == item.subject.id()) {
            out.last().commits.append(item.commits);
            continue;
        }
        out.append(item);
    }
    return out;
}
