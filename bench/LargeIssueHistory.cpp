/*
 * Generates an issue history from one seeded random engine and can push it through the issue store
 * to disk. Building the maker draws the repositories and people and sets up the boards; the issues
 * are then drawn one by one from those lists. All draws share the engine, so their order is part
 * of the result: a new draw in the middle of an issue changes the rest of that issue and those
 * after it. Dates hang on a fixed instant, not on the clock.
 */
#include "LargeIssueHistory.h"

#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "issues/IssueStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"

#include <QTimeZone>

#include <random>

namespace largehistory {
namespace {

// The statuses are in the order an issue moves through them, and a status's position in the list
// also serves as its option's position.
struct Board
{
    qint64 number;
    QString title;
    QStringList statuses;
};

// Holds the engine and the lists that the issues refer to. Use a new one for each history: a
// second call on the same object would go on from where the engine stopped and give other issues.
class Maker
{
public:
    Maker()
        : m_now(QDateTime(QDate(2025, 6, 2), QTime(9, 0), QTimeZone::utc()))
    {
        for (int i = 0; i < repoCount; ++i)
            m_repos.append(QStringLiteral("acme/%1-%2").arg(pick({"api", "web", "ios", "android", "infra", "data", "docs", "billing"})).arg(i));
        for (int i = 0; i < peopleCount; ++i)
            m_people.append(QStringLiteral("%1-%2").arg(pick({"mara", "ola", "sam", "kit", "ren", "ivo", "jan", "lea"})).arg(i));
        for (int i = 0; i < boardCount; ++i)
            m_boards.append(Board{i + 1, QStringLiteral("Board %1").arg(i + 1),
                                  {QStringLiteral("Backlog"), QStringLiteral("Ready"), QStringLiteral("In Progress"),
                                   QStringLiteral("In Review"), QStringLiteral("Done")}});
    }

    IssueHistory history(const QString &orgLogin)
    {
        IssueHistory history;
        history.orgLogin = orgLogin;
        // Issues are created at most 525,599 minutes before now, one minute short of 365 days, so
        // they all fall inside the covered span.
        history.coveredFrom = m_now.addDays(-365);
        history.syncedAt = m_now;
        history.openFetchedAt = m_now;
        for (int i = 0; i < issueCount; ++i) {
            IssueRecord record = issue(i);
            history.issues.insert(record.id, std::move(record));
        }
        return history;
    }

private:
    // Gives 0 to n - 1. The distribution includes both of its ends, hence the n - 1, and n must be
    // at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }
    QString pick(std::initializer_list<const char *> texts)
    {
        return QString::fromLatin1(texts.begin()[below(int(texts.size()))]);
    }
    // Adds whole minutes, from none up to and including the full span: with 2 hours, 0 to 120
    // minutes. The result can equal `from` but never comes before it.
    QDateTime after(const QDateTime &from, int maxHours) { return from.addSecs(qint64(below(maxHours * 60 + 1)) * 60); }

    IssueRecord issue(int i)
    {
        IssueRecord r;
        // Padded to eight digits, so issue 42 becomes I_kwDOAB00000042. Parent ids further down
        // use the same form and must change with this one.
        r.id = QStringLiteral("I_kwDOAB%1").arg(i, 8, 10, QLatin1Char('0'));
        r.repo = m_repos[below(repoCount)];
        // Issues 0 to 79 get number 1, 80 to 159 get 2, and the last gets 375. The repository is
        // drawn separately, so tell issues apart by id, not by repository and number.
        r.number = i / repoCount + 1;
        r.title = QStringLiteral("%1 the %2 when %3").arg(pick({"Fix", "Add", "Speed up", "Remove", "Document"}),
                                                          pick({"login flow", "export", "billing page", "sync", "search"}),
                                                          pick({"offline", "the token expires", "a user has no team", "paging"}));
        r.url = QUrl(QStringLiteral("https://github.com/%1/issues/%2").arg(r.repo).arg(r.number));
        r.author = m_people[below(peopleCount)];
        r.createdAt = m_now.addSecs(-qint64(below(365 * 24 * 60)) * 60);
        for (int a = below(3); a > 0; --a) {
            r.assignees.append(m_people[below(peopleCount)]);
            r.assignedAt.append(after(r.createdAt, 72));
        }
        for (int l = below(4); l > 0; --l)
            r.labels.append(pick({"bug", "enhancement", "p1", "p2", "tech debt", "customer", "security"}));
        if (chance(0.8))
            r.issueType = pick({"Task", "Bug", "Feature"});
        if (chance(0.3))
            r.milestone = QStringLiteral("v%1.%2").arg(below(4) + 1).arg(below(10));
        // Drawn from the whole range of issues, so the parent is in this history, though it may be
        // made later than its child.
        if (chance(0.1))
            r.parentID = QStringLiteral("I_kwDOAB%1").arg(below(issueCount), 8, 10, QLatin1Char('0'));
        if (chance(0.05))
            r.subIssuesAddedAt = {after(r.createdAt, 48), after(r.createdAt, 96)};
        const bool closed = chance(0.65);
        if (closed) {
            // An issue created a day before now could draw a closing time ten days on; the cap
            // makes that now, so nothing closes in the future.
            r.closedAt = std::min(m_now, after(r.createdAt, 24 * 20));
            r.stateReason = chance(0.85) ? QStringLiteral("COMPLETED") : QStringLiteral("NOT_PLANNED");
        } else if (chance(0.05)) {
            r.reopenedAt.append(after(r.createdAt, 48));
        }
        // The times were drawn independently of each other and need sorting to run forward. Only
        // the times move, so a position here does not point to the assignee at the same position.
        std::sort(r.assignedAt.begin(), r.assignedAt.end());
        if (chance(0.8)) {
            const Board &board = m_boards[below(boardCount)];
            QDateTime at = after(r.createdAt, 2);
            // Gives 1 to 5 moves, starting at the first status without skipping one. With 3, the
            // issue passes Backlog, Ready and In Progress, and the Status field below takes entry
            // 2, In Progress, so the field agrees with the last move.
            const int steps = 1 + below(board.statuses.size());
            for (int s = 0; s < steps; ++s) {
                r.statusChanges.append(IssueStatusChange{at, board.statuses[s], board.number, board.title});
                at = after(at, 48);
            }
            IssueProjectFields fields{board.number, board.title, {}};
            fields.values.insert(QStringLiteral("Status"), IssueFieldValue::option(board.statuses[steps - 1], steps - 1));
            if (chance(0.8))
                fields.values.insert(QStringLiteral("Priority"), IssueFieldValue::option(pick({"P0", "P1", "P2"}), below(3)));
            if (chance(0.7))
                fields.values.insert(QStringLiteral("Team"), IssueFieldValue::option(QStringLiteral("Team %1").arg(below(8)), below(8)));
            if (chance(0.7))
                fields.values.insert(QStringLiteral("Estimate"), IssueFieldValue::number(double(1 + below(13))));
            if (chance(0.5))
                fields.values.insert(QStringLiteral("Target"), IssueFieldValue::date(QDateTime(r.createdAt.date().addDays(7 + below(50)), QTime(0, 0), QTimeZone::utc())));
            // Start dates lie on a two-week grid from Monday 6 January 2025: a draw of 10 adds 140
            // days and gives 26 May.
            if (chance(0.85))
                fields.values.insert(QStringLiteral("Sprint"), IssueFieldValue::iteration(QStringLiteral("Sprint %1").arg(below(26)), QDateTime(QDate(2025, 1, 6).addDays(14 * below(26)), QTime(0, 0), QTimeZone::utc())));
            if (chance(0.2))
                fields.values.insert(QStringLiteral("Notes"), IssueFieldValue::text(pick({"Needs design review", "Customer escalation", "Blocked on infra"})));
            r.projectFields.append(std::move(fields));
        }
        if (chance(0.45)) {
            IssueLinkedPullRequest pr;
            // Adding the issue's index keeps pull request numbers unique over the whole history.
            pr.number = 1000 + i;
            pr.url = QUrl(QStringLiteral("https://github.com/%1/pull/%2").arg(r.repo).arg(pr.number));
            pr.createdAt = after(r.createdAt, 72);
            // Follows the issue: a closed one has a merged pull request with a merge time, an open
            // one an open pull request without.
            pr.state = closed ? QStringLiteral("MERGED") : QStringLiteral("OPEN");
            if (closed)
                pr.mergedAt = after(pr.createdAt, 30);
            for (int c = 1 + below(6); c > 0; --c)
                pr.activityAt.append(after(pr.createdAt, 30));
            for (int v = below(4); v > 0; --v)
                pr.activityAt.append(after(pr.createdAt, 40));
            // The two loops above each add times in random order, 1 to 9 in all, so the list is
            // sorted once both are done.
            std::sort(pr.activityAt.begin(), pr.activityAt.end());
            r.linkedPullRequests.append(std::move(pr));
        }
        return r;
    }

    // The fixed seed repeats the history from run to run. The standard leaves the distributions'
    // method to the library, so another standard library may give other values.
    std::mt19937 m_random{7};
    QDateTime m_now;
    QStringList m_repos;
    QStringList m_people;
    QList<Board> m_boards;
};

} // namespace

IssueHistory make(const QString &orgLogin)
{
    return Maker().history(orgLogin);
}

std::optional<QString> writeCache(const QString &orgLogin)
{
    Preferences preferences;
    AuthStore auth(preferences);
    SyncActivity activity;
    PersonalAccounts accounts(preferences);
    IssueStore store(auth, activity, preferences, accounts);
    store.setHistory(make(orgLogin));
    // Waits for the write, for up to two minutes, before asking for its error, so that the answer
    // is about a write that has ended and the store isn't destroyed in the middle of it.
    async::runToCompletion(store.cacheWritten(orgLogin), std::chrono::minutes(2));
    return store.cacheError(orgLogin);
}

} // namespace largehistory
