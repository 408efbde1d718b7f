// The paged read: its limit, its progress reports and its early ends, over page functions that
// hand out made-up pages (no network: the pages' own requests are tested elsewhere).
#include "ClientTestSupport.h"

#include "github/GitHubAPI.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// One call of the progress callback, kept so that whole sequences can be compared. An empty total
// means that no page gave a count.
struct Progress
{
    qint64 read = 0;
    std::optional<qint64> total;
    friend bool operator==(const Progress &, const Progress &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Progress. Without it a failed comparison would print raw bytes.
void PrintTo(const Progress &p, std::ostream *out)
{
    *out << "(" << p.read << ", " << (p.total ? std::to_string(*p.total) : std::string("none")) << ")";
}

// Pages of `size` numbered nodes out of `available`, each page's cursor being the index of its
// first node. Records the cursors it was asked for.
struct Pages
{
    qint64 size = 100;
    // Far above the limits used here, so a test that leaves it alone ends for some reason other
    // than running out of nodes.
    qint64 available = 1'000'000;
    std::optional<qint64> totalCount;
    std::optional<qint64> issueCount;
    bool nullCursorAfterFirst = false;
    int failOnPage = 0; // 1-based; 0 never
    std::vector<std::optional<QString>> cursors;

    // The coroutine uses this after it suspends, so the Pages object must outlive the task. The
    // cursor is taken by value so that it lives in the coroutine's own frame.
    QCoro::Task<PagedConnection<int>> page(std::optional<QString> cursor)
    {
        // Recorded before anything can fail, so the size of cursors is the number of the current
        // page, and a page that throws is counted too.
        cursors.push_back(cursor);
        // Resume from the event loop, as a real request would.
        co_await async::sleepFor(std::chrono::milliseconds(0));
        if (failOnPage == int(cursors.size()))
            throw APIError::http(500, QStringLiteral("{\"message\":\"boom\"}"));
        // No cursor means the start. With size 100, cursor "100" gives nodes 100 to 199 and the
        // next cursor "200".
        const qint64 first = cursor ? cursor->toLongLong() : 0;
        PagedConnection<int> connection;
        for (qint64 i = first; i < std::min(first + size, available); ++i)
            connection.nodes.push_back(int(i));
        const qint64 next = first + qint64(connection.nodes.size());
        connection.pageInfo.hasNextPage = next < available;
        // Only the cursor is held back; hasNextPage stays as worked out above, which makes the
        // contradictory page that one test needs.
        if (!(nullCursorAfterFirst && cursors.size() == 1))
            connection.pageInfo.endCursor = QString::number(next);
        connection.totalCount = totalCount;
        connection.issueCount = issueCount;
        co_return connection;
    }

    GitHubAPI::PageFunction<int> function()
    {
        // Captures this, so the Pages object must stay in place while the returned function is in
        // use.
        return [this](std::optional<QString> cursor) { return page(std::move(cursor)); };
    }
};

QList<int> range(int count)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(i);
    return out;
}

} // namespace

TEST(FetchPages, StopsAtTheLimitEvenWhenMorePagesRemain)
{
    Pages pages;
    pages.size = 100;
    std::vector<Progress> reports;
    const QList<int> nodes = async::runToCompletion(GitHubAPI::fetchPages<int>(
        300, pages.function(), [&](qint64 read, std::optional<qint64> total) { reports.push_back({read, total}); }));
    EXPECT_EQ(nodes, range(300));
    // An ASSERT, since the indexing below would run past the end if there were fewer cursors.
    ASSERT_EQ(pages.cursors.size(), 3u);
    EXPECT_EQ(pages.cursors[0], std::nullopt);
    EXPECT_EQ(pages.cursors[1], QStringLiteral("100"));
    EXPECT_EQ(pages.cursors[2], QStringLiteral("200"));
    EXPECT_EQ(reports, (std::vector<Progress>{{100, {}}, {200, {}}, {300, {}}}));
}

TEST(FetchPages, CutsTheLastPageDownToTheLimit)
{
    Pages pages;
    pages.size = 15;
    std::vector<Progress> reports;
    const QList<int> nodes = async::runToCompletion(GitHubAPI::fetchPages<int>(
        1000, pages.function(), [&](qint64 read, std::optional<qint64> total) { reports.push_back({read, total}); }));
    // 66 pages of 15 make 990 nodes. The 67th brings 990 to 1004, of which only ten are kept, and
    // the last report says 1000 rather than 1005.
    EXPECT_EQ(pages.cursors.size(), 67u);
    EXPECT_EQ(nodes, range(1000));
    ASSERT_EQ(reports.size(), 67u);
    EXPECT_EQ(reports[65], (Progress{990, std::nullopt}));
    EXPECT_EQ(reports.back(), (Progress{1000, std::nullopt}));
}

TEST(FetchPages, ReportsTheTotalCutDownToTheLimit)
{
    struct Case
    {
        std::optional<qint64> totalCount;
        std::optional<qint64> issueCount;
        std::optional<qint64> reported;
    };
    // The reported total is the smaller of the count and the limit of 1000, and issueCount matters
    // only when totalCount is absent.
    const Case cases[] = {
        {2500, std::nullopt, 1000},
        {250, std::nullopt, 250},
        {std::nullopt, 4000, 1000},
        {std::nullopt, 40, 40},
        {300, 9000, 300}, // totalCount first
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        Pages pages;
        pages.size = 100;
        // Just one page's worth, so each case yields a single report.
        pages.available = 100;
        pages.totalCount = c.totalCount;
        pages.issueCount = c.issueCount;
        std::vector<Progress> reports;
        async::runToCompletion(GitHubAPI::fetchPages<int>(
            1000, pages.function(), [&](qint64 read, std::optional<qint64> total) { reports.push_back({read, total}); }));
        EXPECT_EQ(reports, (std::vector<Progress>{{100, c.reported}}));
    }
}

TEST(FetchPages, EndsWhenThePagesEnd)
{
    // Pages of 40, 40 and 20 nodes: the third starts at 80, stops at 100 and says that no more
    // follow. No progress callback is passed, as it is optional.
    Pages pages;
    pages.size = 40;
    pages.available = 100;
    const QList<int> nodes = async::runToCompletion(GitHubAPI::fetchPages<int>(1000, pages.function()));
    EXPECT_EQ(nodes, range(100));
    EXPECT_EQ(pages.cursors.size(), 3u);
}

TEST(FetchPages, EndsWhenAPageSaysMoreButGivesNoCursor)
{
    Pages pages;
    pages.size = 10;
    // Asking again without a cursor would start over at node 0 and repeat the same ten nodes, so
    // the read has to stop after one page.
    pages.nullCursorAfterFirst = true;
    const QList<int> nodes = async::runToCompletion(GitHubAPI::fetchPages<int>(1000, pages.function()));
    EXPECT_EQ(nodes, range(10));
    EXPECT_EQ(pages.cursors.size(), 1u);
}

TEST(FetchPages, AFailingPageFailsTheReadAndKeepsEarlierReports)
{
    Pages pages;
    pages.size = 100;
    // Pages one and two are reported before the third throws. Exactly three cursors also shows
    // that the failed page is not asked for again.
    pages.failOnPage = 3;
    std::vector<Progress> reports;
    const std::optional<APIError> error = failureOf<APIError>(GitHubAPI::fetchPages<int>(
        1000, pages.function(), [&](qint64 read, std::optional<qint64> total) { reports.push_back({read, total}); }));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->status(), 500);
    EXPECT_EQ(error->message(), QStringLiteral("GitHub returned HTTP 500: boom"));
    EXPECT_EQ(reports, (std::vector<Progress>{{100, {}}, {200, {}}}));
    EXPECT_EQ(pages.cursors.size(), 3u);
}

TEST(FetchPages, AZeroLimitAsksForNothing)
{
    Pages pages;
    // Plenty of nodes are available, so the empty result comes from the limit, which is checked
    // before the first page is requested.
    const QList<int> nodes = async::runToCompletion(GitHubAPI::fetchPages<int>(0, pages.function()));
    EXPECT_TRUE(nodes.isEmpty());
    EXPECT_TRUE(pages.cursors.empty());
}
