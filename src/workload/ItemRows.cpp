/*
 * Turns pull requests, issues and issue-history records into the one row shape that lists draw.
 * Each builder starts from an empty row and fills in what its source has; a field it leaves alone
 * keeps the default that means there is nothing to show. History records know people by login
 * alone, so their builder needs a LoginPictures, made beforehand from the snapshot and usable for
 * many rows.
 */
#include "workload/ItemRows.h"

#include "details/SnapshotItems.h"
#include "workload/IssueLookup.h"

namespace {

QString reference(const QString &repo, qint64 number)
{
    // Cuts at the last slash: "acme/api" with 42 gives "api#42". Without a slash the whole text
    // stands, so "api" gives the same.
    const qsizetype slash = repo.lastIndexOf(u'/');
    return (slash < 0 ? repo : repo.mid(slash + 1)) + u'#' + QString::number(number);
}

QString byline(const std::optional<Person> &author)
{
    return author ? QStringLiteral("by ") + author->login : QString();
}

void setPeople(ItemRowContent &row, const QList<Person> &people)
{
    for (const Person &person : people) {
        // One append to each list per person keeps an index pointing at the same person in all
        // three. A missing picture therefore goes in as an empty address; skipping it would shift
        // the later pictures to the wrong people.
        row.people.append(person.login);
        row.pictures.append(person.avatarUrl.value_or(QUrl()));
        row.names.append(person.name && !person.name->isEmpty() ? *person.name : person.login);
    }
}

} // namespace

namespace itemrows {

ItemRowContent pullRequest(const PullRequest &pull, const QDateTime &now)
{
    ItemRowContent row;
    row.id = pull.id;
    row.opens = PullRequestSelection{pull.id};
    row.url = pull.url;
    row.title = pull.title;
    row.pill = pull.statusLabel();
    row.pillColor = pull.statusColorRole();
    row.reference = reference(pull.repo, pull.number);
    row.byline = byline(pull.author);
    row.date = pull.mergedAt.value_or(pull.updatedAt);
    if (isStale(pull, now))
        row.stale = ItemRowMark{QStringLiteral("clock.badge.exclamationmark"), QString(),
                                QStringLiteral("No activity for 7 days"), ThemeColor::Orange};
    if (!pull.linkedIssues.isEmpty())
        row.linked = ItemRowMark{QStringLiteral("link"), QString::number(pull.linkedIssues.size()),
                                 QStringLiteral("Linked issues")};
    setPeople(row, !pull.assignees.isEmpty() ? pull.assignees
                   : pull.author            ? QList<Person>{*pull.author}
                                            : QList<Person>{});
    return row;
}

ItemRowContent issue(const Issue &issue, qsizetype linkedCount)
{
    ItemRowContent row;
    row.id = issue.id;
    row.opens = IssueSelection{issue.id};
    row.url = issue.url;
    row.title = issue.title;
    row.reference = reference(issue.repo, issue.number);
    row.byline = byline(issue.author);
    row.date = issue.updatedAt;
    // A count of zero leaves the mark unset, so the row shows no "0".
    if (linkedCount > 0)
        row.linked = ItemRowMark{QStringLiteral("arrow.triangle.pull"), QString::number(linkedCount),
                                 QStringLiteral("Linked pull requests")};
    // mid() stops at the end of the list, so an issue with one label keeps just that one.
    row.labels = issue.labels.mid(0, shownLabels);
    setPeople(row, issue.assignees);
    return row;
}

LoginPictures::LoginPictures(const OrgSnapshot *snapshot, QUrl webRoot)
    : m_webRoot(std::move(webRoot))
{
    // Without a snapshot both tables stay empty, and every login is treated as that of an
    // outsider.
    if (snapshot)
        for (const Person &member : snapshot->members) {
            if (member.avatarUrl)
                m_members.insert(member.login, *member.avatarUrl);
            if (member.name && !member.name->isEmpty())
                m_names.insert(member.login, *member.name);
        }
}

QString LoginPictures::nameOf(const QString &login) const
{
    return m_names.value(login, login);
}

QUrl LoginPictures::of(const QString &login) const
{
    // A member without a picture was not stored, so they too fall through to the address made from
    // the login.
    if (const auto found = m_members.constFind(login); found != m_members.cend())
        return *found;
    return workload::defaultAvatarUrl(m_webRoot, login).value_or(QUrl());
}

ItemRowContent issueRecord(const IssueRecord &record, const LoginPictures &pictures)
{
    ItemRowContent row;
    row.id = record.id;
    row.opens = IssueSelection{record.id};
    row.url = record.url.toUrl();
    row.title = record.title;
    // Keeps the owner, unlike reference() above: "acme/api#12", not "api#12".
    row.reference = record.repo + u'#' + QString::number(record.number);
    row.byline = record.author ? QStringLiteral("by ") + *record.author : QString();
    row.state = record.closedAt ? QStringLiteral("completed") : QStringLiteral("open");
    if (record.closedAt)
        row.date = *record.closedAt;
    for (const QString &login : record.assignees) {
        row.people.append(login);
        row.pictures.append(pictures.of(login));
        row.names.append(pictures.nameOf(login));
    }
    return row;
}

} // namespace itemrows
