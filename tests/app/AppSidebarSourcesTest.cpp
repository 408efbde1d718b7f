/*
 * Checks the counts and board lists that the sidebar reads for an organisation, and that it is
 * told when they change. The tests put data into the stores the sources are built on, read the
 * figure back through the sources and watch the changed signal, whose first argument is the
 * organisation. An empty optional means that nothing is known yet, which is kept apart from a
 * count of zero. Small issue histories are counted at once, while large ones and board lists
 * arrive later, so those tests have to run the event loop before they read the result.
 */
#include "app/AppSidebarSources.h"
#include "support/FeatureSlices.h"
#include "harness/HarnessSettings.h"

#include "boards/ProjectStore.h"

#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "foundation/Files.h"
#include "harness/HarnessParsing.h"
#include "harness/HarnessStore.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "workload/Workload.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

namespace {

const QString acme = QStringLiteral("acme");

// The id doubles as the title and the number is 1 for each record, so records differ by id alone.
// An issue counts as closed through closedAt and as on a board through an entry in projectFields.
IssueRecord issue(const QString &id, bool open, bool onBoard)
{
    IssueRecord record;
    record.id = id;
    record.number = 1;
    record.title = id;
    record.repo = QStringLiteral("acme/api");
    record.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc());
    if (!open)
        record.closedAt = record.createdAt.addDays(2);
    if (onBoard)
        record.projectFields.append(IssueProjectFields{3, QStringLiteral("Roadmap"), {}});
    return record;
}

// Members are built in the order declared and destroyed in reverse. Each takes references to ones
// above it, so m_sources has to stay last: it goes first, while the stores it refers to still
// exist.
class AppSidebarSourcesTest : public testing::Test
{
protected:
    // The destructor's body runs before any member is destroyed, so m_sources is still alive when
    // the histories are removed.
    ~AppSidebarSourcesTest() override { m_issues.removeAll(); }

    // Records are keyed by id, so of two with the same id the later one stays.
    void setIssues(const QList<IssueRecord> &records)
    {
        IssueHistory history;
        history.orgLogin = acme;
        for (const IssueRecord &record : records)
            history.issues.insert(record.id, record);
        m_issues.setHistory(std::move(history));
    }

    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    IssueStore m_issues{m_auth, m_activity, m_preferences, m_accounts};
    HarnessStore m_harnesses{m_auth};
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    AppSidebarSources m_sources{m_issues, m_harnesses, m_configs};
};

TEST_F(AppSidebarSourcesTest, NotOnABoardCountsOpenIssuesOnNoBoard)
{
    EXPECT_EQ(m_sources.notOnBoardCount(acme), std::nullopt) << "no history, no count";

    QSignalSpy changed(&m_sources, &SidebarSources::changed);
    // Four issues, of which two count: one is already on a board and one is closed.
    setIssues({issue(u"I_open"_qs, true, false), issue(u"I_open2"_qs, true, false), issue(u"I_board"_qs, true, true),
               issue(u"I_closed"_qs, false, false)});
    // No event loop runs in between: for a small history the signal comes during setHistory and
    // the new count can be read at once.
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toString(), acme);
    EXPECT_EQ(m_sources.notOnBoardCount(acme), 2);
    EXPECT_EQ(m_sources.notOnBoardCount(u"other"_qs), std::nullopt);

    // Adding an issue to a board in place changes the count and tells the sidebar.
    changed.clear();
    m_issues.addToProject(acme, u"I_open"_qs, 3, u"Roadmap"_qs);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(m_sources.notOnBoardCount(acme), 1);

    m_issues.removeAll();
    // Once the history is gone the answer is empty again, not zero.
    EXPECT_EQ(m_sources.notOnBoardCount(acme), std::nullopt);
}

// A large history is counted on a worker: until its count lands the count before stands in (none
// before the first), and the sidebar is told once it has; the count is the one a scan gives.
TEST_F(AppSidebarSourcesTest, ALargeHistoryIsCountedOnAWorkerAndTheSidebarToldWhenItLands)
{
    // The size follows the inline limit, so the list stays above it if the limit changes. Two of
    // three issues are open (i % 3 != 0), and those below onNoBoard are on no board: 900 gives 600
    // that count, and 300 gives 200.
    const auto records = [](int onNoBoard) {
        QList<IssueRecord> list;
        for (int i = 0; i < int(AppSidebarSources::countInline) + 500; ++i)
            list.append(issue(QStringLiteral("I_%1").arg(i), i % 3 != 0, i >= onNoBoard));
        return list;
    };
    // Scans the whole history on the calling thread, as the reference for what the worker must
    // arrive at.
    const auto scanned = [this] { return sidebar::notOnBoardCount(*m_issues.history(acme)); };
    QSignalSpy changed(&m_sources, &SidebarSources::changed);

    setIssues(records(900));
    const int first = scanned();
    ASSERT_EQ(first, 600);
    // Drops the signals that setting the history caused, so that the wait below ends on the one
    // sent for the finished count.
    changed.clear();
    EXPECT_EQ(m_sources.notOnBoardCount(acme), std::nullopt) << "nothing counted yet";
    // qWaitFor processes events while it waits, which a result handed over from another thread
    // needs in order to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
    EXPECT_EQ(changed.last().at(0).toString(), acme);
    EXPECT_EQ(m_sources.notOnBoardCount(acme), first);

    // Another history: the count before, then the new one.
    setIssues(records(300));
    const int second = scanned();
    ASSERT_NE(second, first);
    changed.clear();
    // The old 600 is still given although the history has already been replaced, so the sidebar's
    // number does not vanish during a recount.
    EXPECT_EQ(m_sources.notOnBoardCount(acme), first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
    EXPECT_EQ(m_sources.notOnBoardCount(acme), second);

    // A change while a worker counts is counted again after it.
    m_issues.addToProject(acme, QStringLiteral("I_1"), 3, QStringLiteral("Roadmap"));
    EXPECT_EQ(m_sources.notOnBoardCount(acme), second);
    m_issues.addToProject(acme, QStringLiteral("I_2"), 3, QStringLiteral("Roadmap"));
    EXPECT_EQ(m_sources.notOnBoardCount(acme), second);
    // Waits for the value and not for a signal, since a count that holds just the first of the two
    // changes may land before the final one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_sources.notOnBoardCount(acme) == second - 2; }, 5000));
    EXPECT_EQ(scanned(), second - 2);
}

TEST(SidebarIssueCountTest, AllCountsTheIssuesPagesOpenIssuesOfTheWholeHistoryNotTheSnapshotsFirstPage)
{
    // The snapshot holds one issue (a search's first page); the history holds every one.
    OrgSnapshot snapshot;
    Issue first;
    first.id = QStringLiteral("I_a");
    first.repo = QStringLiteral("acme/api");
    snapshot.issues = {first};
    IssueHistory history;
    history.orgLogin = acme;
    // Puts an issue on no board into the history alone; the snapshot keeps its single issue. A
    // count of 4 can therefore come from nowhere but the history.
    const auto add = [&history](const QString &id, const QString &repo, QStringList assignees, bool open = true) {
        IssueRecord record = issue(id, open, false);
        record.repo = repo;
        record.assignees = std::move(assignees);
        history.issues.insert(id, record);
    };
    add(u"I_a"_qs, u"acme/api"_qs, {u"amy"_qs});
    add(u"I_b"_qs, u"acme/api"_qs, {});
    add(u"I_c"_qs, u"acme/web"_qs, {u"lee"_qs});
    add(u"I_d"_qs, u"acme/web"_qs, {});
    add(u"I_closed"_qs, u"acme/api"_qs, {u"amy"_qs}, false);
    const Team core{u"T1"_qs, u"core"_qs, u"Core"_qs, {u"amy"_qs}};

    struct Case
    {
        const char *what;
        std::optional<Team> team;
        NameSet excludedRepos;
        QSet<QString> hidden;
        bool showHidden;
        int count;
    };
    // Four issues are open. Leaving out "acme/web" drops I_c and I_d, and hiding I_b drops one
    // unless hidden ones are shown. The team's one member, amy, has I_a open; her I_closed does
    // not count.
    const Case cases[] = {
        {"every open issue", std::nullopt, {}, {}, false, 4},
        {"a repository left out", std::nullopt, NameSet{u"acme/web"_qs}, {}, false, 2},
        {"a hidden issue", std::nullopt, {}, {u"I_b"_qs}, false, 3},
        {"hidden ones shown", std::nullopt, {}, {u"I_b"_qs}, true, 4},
        {"a team: only its members' issues", core, {}, {}, false, 1},
    };
    for (const Case &c : cases) {
        WorkloadOptions options;
        options.filters.excludedRepos = c.excludedRepos;
        options.hidden = c.hidden;
        options.showHidden = c.showHidden;
        const Workload workload(snapshot, c.team, options);
        EXPECT_EQ(sidebar::openIssueCount(history, workload, options), c.count) << c.what;
    }
}

TEST_F(AppSidebarSourcesTest, HarnessCountsAreDescribedDocumentsOfTheOrganisationsHarnesses)
{
    m_configs.addSlices(registerFeatureSlices);
    HarnessIndex index;
    index.parserVersion = HarnessIndex::currentParserVersion;
    index.repo = u"acme/harness"_qs;
    index.branch = u"main"_qs;
    index.commit = u"c1"_qs;
    index.fetchedAt = QDateTime::currentDateTimeUtc();
    // Two plans and one skill, but "plans/b.md" has no front matter and so no summary. It is not
    // counted, which is why plans comes to 1 below.
    for (const auto &[path, text] : {std::pair{u"plans/a.md"_qs, u"---\nsummary: A\n---\n# A"_qs},
                                     std::pair{u"plans/b.md"_qs, u"# B, no front matter"_qs},
                                     std::pair{u"skills/s.md"_qs, u"---\nsummary: S\n---"_qs}})
        index.documents.append(harnessparse::parseDocument(path, path, *harnessparse::kindForPath(path), text));
    files::writeAtomically(HarnessStore::cacheFolder() + u'/' + HarnessStore::cacheFileName(acme, index.repo),
                           json::encode(index));
    // A new store, built after the cache file was written; the fixture's m_harnesses was built
    // before the file existed.
    HarnessStore harnesses(m_auth);
    AppSidebarSources sources(m_issues, harnesses, m_configs);
    // Cached documents do not count by themselves: the organisation's configuration must also name
    // the harness, which the next line adds.
    EXPECT_EQ(sources.harnessCount(acme, HarnessKind::plans), 0) << "no harness configured";
    harnesssettings::addHarness(m_configs, acme, u"acme/harness"_qs);
    EXPECT_EQ(sources.harnessCount(acme, HarnessKind::plans), 1);
    EXPECT_EQ(sources.harnessCount(acme, HarnessKind::skills), 1);
    EXPECT_EQ(sources.harnessCount(acme, HarnessKind::findings), 0);

    QSignalSpy changed(&sources, &SidebarSources::changed);
    harnesses.reset();
    // Exactly one signal for the reset. The harness is still configured, yet its count falls to
    // zero because the store no longer holds the documents.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(sources.harnessCount(acme, HarnessKind::plans), 0);
}

// In a fixture that was given no data, an unknown workload is empty, while the other sources
// answer with zero or an empty list.
TEST_F(AppSidebarSourcesTest, TheOtherSourcesReadNothingYet)
{
    EXPECT_EQ(m_sources.workload(acme), std::nullopt);
    EXPECT_EQ(m_sources.inboxAttention(acme, u"mara"_qs), 0);
    EXPECT_TRUE(m_sources.boards(acme).isEmpty());
    EXPECT_EQ(m_sources.waitingOnYou(acme), 0);
}

TEST_F(AppSidebarSourcesTest, TheBoardsAreTheProjectStoresListOnceLoaded)
{
    EXPECT_TRUE(m_sources.boards(acme).isEmpty());
    m_sources.loadBoards(acme); // without a store: nothing, and nothing breaks

    // Signed out, the store reads what is on disk and fetches nothing.
    const QString path = files::bundleFolder() + u'/' + ProjectStore::listLocation(acme);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // The number and title make up a board and the order of the file is kept: Roadmap stays ahead
    // of Bugs although its id sorts after it.
    files::writeAtomically(path, QByteArrayLiteral(R"([{"id":"PVT_2","number":2,"title":"Roadmap"},)"
                                                   R"({"id":"PVT_1","number":1234,"title":"Bugs"}])"));
    ProjectStore projects(m_auth, m_activity, m_accounts);
    m_sources.setProjects(&projects);
    // Setting the store does not load anything; the list stays empty until loadBoards is called.
    EXPECT_TRUE(m_sources.boards(acme).isEmpty());
    QSignalSpy changed(&m_sources, &SidebarSources::changed);
    // Asked for in capitals, yet the boards are found under "acme" and the signal carries that
    // spelling: the case of the login does not matter.
    m_sources.loadBoards(QStringLiteral("ACME"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_sources.boards(acme).isEmpty(); }, 5000));
    EXPECT_EQ(m_sources.boards(acme),
              (QList<SidebarBoard>{SidebarBoard{2, QStringLiteral("Roadmap")}, SidebarBoard{1234, QStringLiteral("Bugs")}}));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().first().toString(), acme);
    EXPECT_TRUE(m_sources.boards(QStringLiteral("other")).isEmpty());
    // The store is a local that is destroyed before the fixture's m_sources, so it is detached
    // first. Its boards go with it.
    m_sources.setProjects(nullptr);
    EXPECT_TRUE(m_sources.boards(acme).isEmpty());
}

} // namespace

TEST_F(AppSidebarSourcesTest, PageCountsAreTheOnesFeaturesRegistered)
{
    const PageId recap(u"Recap");
    EXPECT_EQ(m_sources.pageCount(QStringLiteral("acme"), recap), std::nullopt) << "none before counts are given";

    SidebarCounts counts;
    // The function is called with the organisation asked for, so one registration can answer
    // differently for each: 6 for acme and 1 for others.
    counts.add(recap, [](const QString &org) { return org == u"acme" ? 6 : 1; });
    QSignalSpy changed(&m_sources, &SidebarSources::changed);
    m_sources.setPageCounts(&counts);
    EXPECT_EQ(changed.size(), 1) << "the sidebar reads again once counts are given";
    EXPECT_EQ(m_sources.pageCount(QStringLiteral("acme"), recap), 6);
    EXPECT_EQ(m_sources.pageCount(QStringLiteral("other"), recap), 1);
    // A page nobody registered a count for has none, which differs from a count of zero.
    EXPECT_EQ(m_sources.pageCount(QStringLiteral("acme"), PageId(u"Inbox")), std::nullopt);

    // A notification from the counts is passed on as changed with the same organisation, and makes
    // the second signal after the one from setPageCounts.
    counts.notify(QStringLiteral("acme"));
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.last().first().toString(), QStringLiteral("acme"));
}
