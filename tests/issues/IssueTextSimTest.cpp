// The issue text sync end to end against the simulated GitHub's small world: GitHub's schema accepts
// both of its documents, every issue of the history gets its row, and a word of a comment finds its
// issue through the index.
#include "issues/IssueTextQueries.h"
#include "issues/IssueTextSync.h"

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "issues/IssueNodes.h"
#include "issues/IssueStore.h"
#include "issuetext/IssueTextIndex.h"
#include "org/RawRecords.h"
#include "org/SnapshotQueries.h"
#include "platform/Preferences.h"
#include "storage/SyncActivity.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString acme = QStringLiteral("acme");

// One simulator serves the whole suite, while each test gets its own token, folder, preferences
// and activity. The simulator's request log therefore also holds the requests of earlier tests,
// and a test that counts requests must start from the log's size at that moment.
class IssueTextSimTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GitHubSim::Options options;
        options.preset = QStringLiteral("small");
        s_sim = std::make_unique<GitHubSim>(options);
        QString error;
        ASSERT_TRUE(s_sim->start(&error)) << error.toStdString();
    }
    static void TearDownTestSuite() { s_sim.reset(); }

    void SetUp() override
    {
        // A failed ASSERT here keeps the test body from running, so the tests can rely on a usable
        // folder and a token that is not empty.
        ASSERT_TRUE(m_folder.isValid());
        s_sim->useForApplication();
        m_token = s_sim->issueToken();
        ASSERT_FALSE(m_token.isEmpty());
        m_auth.setToken(m_token);
    }

    //! The organisation's issues as the issue search gives them, as a history.
    IssueHistory history()
    {
        // Reads a single page of 100 and keys the records by id. A node that could not be read has
        // no value and is left out, so it is missing from the expected ids as well.
        IssueHistory history;
        history.orgLogin = acme;
        const QJsonObject variables{{QStringLiteral("q"), QStringLiteral("org:acme is:issue")}};
        auto request = GitHubAPI(m_token).graphQL<SearchResponse<json::Lossy<RawIssueRecord>>>(
            orgqueries::searchPageQuery(100, issueNodeFragment()), variables);
        const auto page = async::runToCompletion(std::move(request));
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // do not compile in a function that returns one.
        EXPECT_FALSE(page.search.pageInfo.hasNextPage) << "the small world fits one page";
        for (const auto &node : page.search.nodes) {
            if (node.value) {
                const IssueRecord record = node.value->issueRecord();
                history.issues.insert(record.id, record);
            }
        }
        return history;
    }

    // Reset in TearDownTestSuite, so the simulator ends with the suite and not during the
    // destruction of statics at program exit.
    static inline std::unique_ptr<GitHubSim> s_sim;
    QTemporaryDir m_folder;
    QString m_token;
    // Declared before m_auth and m_accounts because both are constructed from it; members are
    // initialised in the order of their declaration.
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
};

TEST_F(IssueTextSimTest, TheTextsQueryReadsBodiesAndTheLastCommentsWithTheirAuthors)
{
    const IssueHistory issues = history();
    ASSERT_GE(issues.issues.size(), 20);
    // Twenty real ids and one unknown id make 21 asked for and 20 answered.
    QStringList ids = issues.issues.keys().mid(0, 20);
    ids.append(QStringLiteral("I_doesNotExist"));
    auto fetching = fetchIssueTexts(GitHubAPI(m_token), ids);
    const QList<FetchedIssueText> texts = async::runToCompletion(std::move(fetching));
    ASSERT_EQ(texts.size(), 20) << "the id that resolves to nothing gives no entry";
    qsizetype withComments = 0;
    for (const FetchedIssueText &text : texts) {
        EXPECT_TRUE(issues.issues.contains(text.id));
        EXPECT_TRUE(text.updatedAt.isValid());
        // An issue without comments has an empty text. Any other text begins with the "@" of its
        // first comment's author.
        if (!text.comments.isEmpty()) {
            ++withComments;
            EXPECT_TRUE(text.comments.startsWith(u'@')) << text.comments.toStdString();
        }
    }
    // Without this the check inside the loop could pass by never being reached.
    EXPECT_GT(withComments, 0) << "the world has comments";
}

TEST_F(IssueTextSimTest, AFullPassIndexesTheHistoryAndACommentsWordFindsItsIssue)
{
    IssueStore store(m_auth, m_activity, m_preferences, m_accounts);
    const IssueHistory issues = history();
    // Must come before the sync, which takes the issues to fetch from the history in the store.
    store.setHistory(issues);
    IssueTextIndex index(m_folder.filePath(QStringLiteral("IssueText.sqlite")));
    IssueTextSync sync(store, index, m_accounts);
    // Taken after history(), whose own search also goes to GitHub and would otherwise be counted
    // among the pass's requests.
    const qsizetype logStart = s_sim->requestLog().size();

    async::runToCompletion(sync.sync(acme));

    const std::shared_ptr<SyncRun> run = m_activity.runs().value(acme).value(SyncRun::Kind::IssueText);
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->failure().has_value()) << run->failure().value_or(QString()).toStdString();
    EXPECT_EQ(run->step(IssueTextSync::stepId)->count, issues.issues.size());
    EXPECT_GT(run->step(IssueTextSync::stepId)->cost, 0) << "the text requests are charged to the step";
    // Comparing whole sets catches an issue that got no row as well as a row that belongs to no
    // issue.
    const QSet<QString> indexed = async::runToCompletion(index.ids(acme));
    EXPECT_EQ(indexed, QSet<QString>(issues.issues.keyBegin(), issues.issues.keyEnd()));
    // Read before the second pass below, which may move it; that pass's search is expected to
    // start from this value.
    const std::optional<QDateTime> syncedAt = async::runToCompletion(index.syncedAt(acme));
    ASSERT_TRUE(syncedAt.has_value());
    // Division rounded up: with batches of 50, 120 issues give (120 + 49) / 50 = 3 requests, and
    // 100 give 149 / 50 = 2.
    const qsizetype batches = (issues.issues.size() + IssueTextSync::batchSize - 1) / IssueTextSync::batchSize;
    const QList<QJsonObject> sent = s_sim->requestLog(logStart, QStringLiteral("path"), QStringLiteral("/graphql"));
    EXPECT_EQ(sent.size(), batches) << "no search on a first pass, one request per 50 issues";
    for (const QJsonObject &entry : sent)
        EXPECT_EQ(entry.value(QStringLiteral("status")).toInt(), 200);

    // A word that one issue has in its comments only, not in its title or description, finds it.
    auto fetching = fetchIssueTexts(GitHubAPI(m_token), issues.issues.keys().mid(0, 50));
    const QList<FetchedIssueText> texts = async::runToCompletion(std::move(fetching));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{5,}"));
    std::optional<std::pair<QString, QString>> probe; // word, issue
    for (const FetchedIssueText &text : texts) {
        const QString own = (issues.issues.value(text.id).title + u' ' + text.body).toLower();
        // section() drops everything up to the first ": ", so "@mara: Seen on staging." leaves
        // "Seen on staging." and the first author's login cannot become the probe. Once a probe is
        // found the condition stops this loop for the remaining texts too.
        for (auto it = word.globalMatch(text.comments.section(QStringLiteral(": "), 1)); it.hasNext() && !probe;) {
            const QString candidate = it.next().captured().toLower();
            // Only the first four letters are compared, which is stricter than the whole word:
            // "staging" is refused when the title or body has "stages", as both contain "stag".
            if (!own.contains(candidate.left(4)))
                probe = std::pair(candidate, text.id);
        }
    }
    ASSERT_TRUE(probe.has_value()) << "some comment has a word its issue says nowhere else";
    // Other issues may contain the word too, so the probe's issue only has to be among the hits,
    // not the first of them.
    const QList<IssueTextHit> hits = async::runToCompletion(index.search(acme, probe->first, 100));
    ASSERT_FALSE(hits.isEmpty()) << probe->first.toStdString();
    QStringList hitIds;
    for (const IssueTextHit &hit : hits)
        hitIds.append(hit.id);
    EXPECT_TRUE(hitIds.contains(probe->second)) << probe->first.toStdString();
    EXPECT_TRUE(hits.first().snippet.contains(QStringLiteral("[["))) << hits.first().snippet.toStdString();

    // The next pass searches for changes since this one, and GitHub's schema takes that search too.
    const qsizetype secondStart = s_sim->requestLog().size();
    async::runToCompletion(sync.sync(acme));
    const QList<QJsonObject> second = s_sim->requestLog(secondStart, QStringLiteral("path"), QStringLiteral("/graphql"));
    ASSERT_GE(second.size(), 1);
    // The search has to come before any request for texts, since its answer decides which issues
    // are fetched.
    const QJsonObject search = second.first();
    EXPECT_EQ(search.value(QStringLiteral("status")).toInt(), 200);
    // The window opens 300 seconds before the recorded time, so consecutive passes overlap by five
    // minutes.
    EXPECT_EQ(search.value(QStringLiteral("variables")).toObject().value(QStringLiteral("q")).toString(),
              issuetextqueries::changedIssuesSearch(acme, OwnerKind::Organisation, syncedAt->addSecs(-300)));
}

} // namespace
