/*
 * Generates merged pull requests from one seeded random engine, with a fixed sync instant as their
 * present. The repositories and people are drawn when the maker is built, before any pull request,
 * and the list of logins relies on that: a fresh maker gives the same names as the one behind a
 * history. Within a pull request the times build on each other, from creation through readiness
 * and reviews to the merge. A timed pass over the merge times serves as a baseline.
 */
#include "LargeMetricsHistory.h"

#include "foundation/IsoCalendar.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace largemetrics {

namespace {

class Maker
{
public:
    Maker()
        : m_now(syncedAt())
    {
        for (int i = 0; i < repoCount; ++i)
            m_repos.append(QStringLiteral("acme/%1-%2").arg(pick({"api", "web", "ios", "android", "infra", "data", "docs", "billing"})).arg(i));
        for (int i = 0; i < peopleCount; ++i)
            m_people.append(QStringLiteral("%1-%2").arg(pick({"mara", "ola", "sam", "kit", "ren", "ivo", "jan", "lea"})).arg(i));
    }

    MetricsHistory history(const QString &orgLogin)
    {
        const IsoCalendar calendar;
        // Pull requests are created less than 540 days before now, so the covered span takes in
        // all their creation times.
        MetricsHistory history = MetricsHistory::empty(orgLogin, m_now.addDays(-540));
        history.syncedAt = m_now;
        for (int i = 0; i < pullRequestCount; ++i) {
            MetricPullRequest pr = pullRequest(i);
            history.pullRequests.insert(pr.id, std::move(pr));
        }
        // One count for each week start the calendar gives for the span, from 200 to 299. These
        // are drawn on their own and are not a tally of the pull requests above.
        for (const QDateTime &week : calendar.weekStarts(history.coveredFrom, m_now))
            history.openedPerWeek.insert(week, 200 + below(100));
        return history;
    }

    const QStringList &people() const { return m_people; }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }
    QString pick(std::initializer_list<const char *> texts) { return QString::fromLatin1(texts.begin()[below(int(texts.size()))]); }
    QDateTime after(const QDateTime &from, int maxHours) { return from.addSecs(qint64(below(maxHours * 60 + 1)) * 60); }
    QString person() { return m_people[below(peopleCount)]; }

    MetricPullRequest pullRequest(int i)
    {
        MetricPullRequest pr;
        pr.id = QStringLiteral("PR_kwDOAB%1").arg(i, 8, 10, QLatin1Char('0'));
        pr.repo = m_repos[below(repoCount)];
        pr.number = i / repoCount + 1;
        pr.title = QStringLiteral("%1 the %2 when %3").arg(pick({"Fix", "Add", "Speed up", "Remove", "Document"}),
                                                           pick({"login flow", "export", "billing page", "sync", "search"}),
                                                           pick({"offline", "the token expires", "a user has no team", "paging"}));
        pr.url = QUrl(QStringLiteral("https://github.com/%1/pull/%2").arg(pr.repo).arg(pr.number));
        // One picture per account, as GitHub gives it; the bot's is the one after the people's.
        const int author = below(peopleCount);
        // One in 25 is the bot's. The author is drawn either way, so this outcome does not shift
        // the draws that follow.
        const bool bot = chance(0.04);
        // People get picture numbers 1000 to 1199 and the bot 1200, so a login and its picture
        // stay paired.
        pr.author = Person{bot ? QStringLiteral("renovate[bot]") : m_people[author], std::nullopt,
                           QUrl(QStringLiteral("https://avatars.githubusercontent.com/u/%1?v=4").arg(1000 + (bot ? peopleCount : author)))};
        pr.authorIsBot = bot;
        pr.createdAt = m_now.addSecs(-qint64(below(540 * 24 * 60)) * 60);
        pr.firstCommitAt = pr.createdAt.addSecs(-qint64(below(48 * 60)) * 60);
        if (chance(0.2))
            pr.readyAt = after(pr.createdAt, 24);
        // Moves forward with each review, so the reviews are in time order and the merge can't
        // precede the last one. Ready at 10:00 with reviews 5 and 3 hours apart puts it at 18:00,
        // and the merge falls between then and 04:00.
        QDateTime at = pr.readyAt.value_or(pr.createdAt);
        for (int r = below(4); r > 0; --r) {
            // Requests count from the ready time and leave `at` alone, so their order in the list
            // need not be their order in time.
            MetricReviewRequest request{person(), after(at, 2), std::nullopt};
            if (chance(0.1))
                request.removedAt = after(request.requestedAt, 12);
            pr.reviewRequests.append(request);
        }
        for (int v = below(4); v > 0; --v) {
            at = after(at, 20);
            // APPROVED is listed twice to make it half of the draws.
            pr.reviews.append(MetricReview{person(), pick({"APPROVED", "APPROVED", "COMMENTED", "CHANGES_REQUESTED"}), at});
        }
        pr.mergedAt = after(at, 10);
        pr.additions = below(800);
        pr.deletions = below(300);
        return pr;
    }

    std::mt19937 m_random{11};
    QDateTime m_now;
    QStringList m_repos;
    QStringList m_people;
};

} // namespace

QDateTime syncedAt()
{
    return QDateTime(QDate(2025, 6, 2), QTime(9, 0), QTimeZone::utc());
}

MetricsHistory make(const QString &orgLogin)
{
    return Maker().history(orgLogin);
}

QStringList people()
{
    // Costs only the drawing of the names, as no pull request is made. Drawing anything ahead of
    // the names in the constructor would change them here and in the history alike.
    return Maker().people();
}

double mergeTimesFloor(const MetricsHistory &history)
{
    const auto start = std::chrono::steady_clock::now();
    qint64 sum = 0;
    for (const MetricPullRequest &pr : std::as_const(history.pullRequests))
        sum += pr.mergedAt.toMSecsSinceEpoch();
    // Without a use of the sum the compiler could remove the loop being timed.
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace largemetrics
