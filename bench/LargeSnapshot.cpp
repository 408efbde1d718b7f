/*
 * Builds an organisation's snapshot by arithmetic on the index, with no random numbers: remainders
 * decide who is assigned, which repository is used and how old an item is. Links and shares
 * therefore stay the same from run to run, while the dates follow the clock. The people come
 * first, since teams, issues and pull requests refer to them.
 */
#include "LargeSnapshot.h"

#include <QUrl>

namespace largesnapshot {

QString login(int i)
{
    return QStringLiteral("person-%1").arg(i);
}

OrgSnapshot make(const QString &avatarRoot)
{
    OrgSnapshot snapshot;
    snapshot.orgLogin = QStringLiteral("acme");
    snapshot.fetchedAt = QDateTime::currentDateTimeUtc();
    snapshot.lookbackDays = 60;
    QList<Person> people;
    for (int i = 0; i < peopleCount; ++i)
        people.append(Person{login(i), QStringLiteral("Person %1").arg(i), QUrl(avatarRoot + QString::number(i))});
    snapshot.members = people;
    for (int t = 0; t < 8; ++t) {
        Team team{QStringLiteral("T%1").arg(t), QStringLiteral("team-%1").arg(t), QStringLiteral("Team %1").arg(t), {}};
        // Deals people out in steps of eight: team 2 gets persons 2, 10, 18 and so on. Each team
        // has 25 members and nobody is in two.
        for (int i = t; i < peopleCount; i += 8)
            team.members.append(login(i));
        snapshot.teams.append(team);
    }
    const Person bot{QStringLiteral("dependabot[bot]"), std::nullopt, std::nullopt};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto repo = [](int i) { return QStringLiteral("acme/repo-%1").arg(i % repoCount); };
    for (int i = 0; i < issueCount; ++i) {
        Issue issue;
        issue.id = QStringLiteral("I_%1").arg(i);
        issue.number = i + 1;
        issue.title = QStringLiteral("Issue %1").arg(i);
        issue.repo = repo(i);
        issue.state = QStringLiteral("OPEN");
        issue.createdAt = now.addDays(-(i % 400));
        issue.updatedAt = now.addDays(-(i % 30));
        if (i % 3 != 0)
            issue.assignees = {people.at(i % peopleCount)};
        // The PR_x prefix keeps these ids apart from those of the pull requests made below, so the
        // link leads to none in this snapshot.
        if (i % 7 == 0)
            issue.linkedPullRequests = {LinkedItem{QStringLiteral("PR_x%1").arg(i), 1, {}, {}, issue.repo, QStringLiteral("OPEN")}};
        snapshot.issues.append(issue);
    }
    // One index runs through both kinds, the first 4,000 open and the rest merged, so ids and
    // numbers don't repeat between the two lists.
    for (int i = 0; i < openPullCount + mergedPullCount; ++i) {
        PullRequest pull;
        const bool open = i < openPullCount;
        pull.id = QStringLiteral("PR_%1").arg(i);
        pull.number = i + 1;
        pull.title = QStringLiteral("Pull request %1").arg(i);
        pull.repo = repo(i);
        pull.author = i % 50 == 0 ? bot : people.at(i % peopleCount);
        pull.isDraft = open && i % 9 == 0;
        pull.state = open ? QStringLiteral("OPEN") : QStringLiteral("MERGED");
        pull.createdAt = now.addDays(-(i % 60));
        pull.updatedAt = now.addDays(-(i % 20));
        if (!open)
            pull.mergedAt = now.addDays(-(i % 60));
        if (i % 4 == 0)
            pull.assignees = {people.at((i + 3) % peopleCount)};
        // The offsets 7 and 11 keep the reviewers different from each other and from the author.
        if (open)
            pull.requestedReviewers = {people.at((i + 7) % peopleCount), people.at((i + 11) % peopleCount)};
        // 7 shares no factor with 30,000, so the 20,000 pull requests link to different issues:
        // 5,000 gives 35,000, which wraps to issue 5,000.
        pull.linkedIssues = {LinkedItem{QStringLiteral("I_%1").arg((i * 7) % issueCount), 1, {}, {}, pull.repo, pull.state}};
        (open ? snapshot.openPullRequests : snapshot.mergedPullRequests).append(pull);
    }
    return snapshot;
}

} // namespace largesnapshot
