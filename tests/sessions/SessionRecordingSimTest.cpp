// A session's record in the harness, against the simulated GitHub: the brief and session.json
// committed in one commit with its message, the pull requests the session opens added to the
// committed record, and failures kept as the session's record error.
#include "sessions/SessionStore.h"

#include "GitHubSim.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "github/AuthStore.h"
#include "github/GitHubHosts.h"
#include "harness/HarnessGitHub.h"
#include "harness/HarnessStore.h"
#include "harness/TeammateCommits.h"
#include "platform/Preferences.h"
#include "sessions/SessionActions.h"
#include "sessions/SessionRecord.h"
#include "support/QtPrinters.h"
#include "sessions/WaitUntil.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace {

// Each test starts with the shared simulator reset, a token just issued to it, and one session
// already in the store. Tests drive SessionStore, or SessionActions over it, then check the
// outcome from two sides: the simulator's request log shows which commits were asked for, and a
// fresh read through HarnessStore shows what the harness repository holds at its head. Some of the
// work goes on after a call returns, so tests either run its task to completion or wait for the
// log or the head to change.
class SessionRecordingSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // simulator. The tests share one simulator and the same sessions/api-42 folder, hence the
        // reset before each.
        ASSERT_TRUE(sim.isRunning());
        ASSERT_TRUE(sim.reset());
        sim.useForApplication();
        token = sim.issueToken();
        auth.setToken(token);
        harness = std::make_unique<HarnessStore>(auth);
        store = std::make_unique<SessionStore>(preferences, harness.get());
        store->addSession(recorded());
    }

    // Gives equal values at each call, so a test can compare the committed record with recorded()
    // itself. The time is in whole seconds, and harnessFolder stays unset until the store records
    // the session.
    CodeSession recorded() const
    {
        CodeSession s;
        s.id = id;
        s.issue = IssueReference{QStringLiteral("acme"), QStringLiteral("I_42"), 42, QStringLiteral("Fix login"),
                                 QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/42"))};
        s.repo = QStringLiteral("acme/api");
        s.branch = QStringLiteral("42-fix-login");
        s.createdAt = QDateTime::fromSecsSinceEpoch(1'772'442'000, Qt::UTC);
        s.harnessRepo = QStringLiteral("acme/harness");
        return s;
    }

    // The commit messages of the mutations sent since `from`, "headline|body".
    QStringList messagesSince(qsizetype from) const
    {
        // `from` is a log size taken earlier, so mid(from) holds just the requests sent after it.
        // Reads are skipped because their document differs. A match proves that a commit was asked
        // for, not that it was accepted.
        QStringList out;
        for (const QJsonObject &entry : sim.requestLog().mid(from))
            if (entry[u"document"_qs].toString() == harnessgithub::createCommitMutation) {
                const QJsonObject message =
                    entry[u"variables"_qs].toObject()[u"input"_qs].toObject()[u"message"_qs].toObject();
                // The bar is added even when there is no body: a headline alone reads "Dovrin:
                // acme/api#42 is finished|".
                out.append(message[u"headline"_qs].toString() + u'|' + message[u"body"_qs].toString());
            }
        return out;
    }

    std::optional<QString> atHead(const QString &path)
    {
        // The head is asked for anew at each call, so a commit made between two calls shows in the
        // second.
        auto reading = harness->fetchTexts(QStringLiteral("acme/harness"), teammate::harnessHead(sim, token), {path});
        return async::runToCompletion(std::move(reading)).value(path);
    }

    GitHubSim &sim = GitHubSim::shared();
    QString token;
    Preferences preferences;
    AuthStore auth{preferences};
    // The store gets a bare pointer to this and doesn't own it. Members are destroyed in reverse
    // order, so keep this declared before the store and after auth.
    std::unique_ptr<HarnessStore> harness;
    std::unique_ptr<SessionStore> store;
    const QUuid id = QUuid(QStringLiteral("{4242aaaa-0000-4000-8000-000000000042}"));
};

} // namespace

TEST_F(SessionRecordingSimTest, TheBriefAndTheRecordInOneCommitThenEachPullRequest)
{
    files::writeAtomically(SessionStore::sessionFolder(id) + QStringLiteral("/brief.md"), "# Fix login\n\nThe brief.\n");
    // Taken after SetUp and the brief, so the list below holds only what recording sends.
    const qsizetype mark = sim.requestLog().size();
    async::runToCompletion(store->recordInHarness(id, QStringLiteral("octocat")));

    EXPECT_TRUE(store->recordErrors().isEmpty());
    EXPECT_EQ(store->session(id)->harnessFolder, QStringLiteral("sessions/api-42"));
    // One message for two files: the brief and session.json went in together.
    EXPECT_EQ(messagesSince(mark), QStringList{QStringLiteral("Dovrin: session on acme/api#42|Fix login, on 42-fix-login.")});
    EXPECT_EQ(atHead(QStringLiteral("sessions/api-42/brief.md")), QStringLiteral("# Fix login\n\nThe brief.\n"));
    const std::optional<QString> text = atHead(QStringLiteral("sessions/api-42/session.json"));
    ASSERT_TRUE(text);
    const std::optional<SessionRecord> record = SessionRecord::fromJsonText(text->toUtf8());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->issue, QStringLiteral("acme/api#42"));
    EXPECT_EQ(record->repos, QStringList{QStringLiteral("acme/api")});
    EXPECT_EQ(record->startedBy, QStringLiteral("octocat"));
    EXPECT_EQ(record->box, QSysInfo::machineHostName());
    EXPECT_EQ(record->startedAt, recorded().createdAt);
    EXPECT_FALSE(record->finishedAt);
    // The saved list knows the record's folder.
    async::runToCompletion(store->saved());
    // Read only once saved() has completed, since the file may lag behind the list in memory.
    EXPECT_TRUE(QString::fromUtf8(files::readFile(SessionStore::sessionsFile())).contains(QStringLiteral("sessions/api-42")));

    // A pull request the session reports reaches the committed record.
    // On the web host Dovrin is set to: the simulator's.
    const QUrl pr = github::webUrl(preferences, QStringLiteral("acme/api/pull/9"));
    // Checked first, so an address on the wrong host fails here and not as a timeout in the wait
    // below.
    ASSERT_TRUE(store->openablePullRequest(pr));
    const qsizetype before = sim.requestLog().size();
    store->addPullRequestURL(pr, id);
    ASSERT_TRUE(waitUntil([&] { return messagesSince(before).size() == 1; }));
    EXPECT_EQ(messagesSince(before).first(), QStringLiteral("Dovrin: acme/api#42 has a pull request|") + pr.toString());
    // The log shows the commit as soon as it is sent, which may be before the head has moved.
    // Waiting for text that differs from the first record keeps the next read from getting the old
    // one.
    ASSERT_TRUE(waitUntil([&] { return atHead(QStringLiteral("sessions/api-42/session.json")) != text; }));
    const std::optional<SessionRecord> updated =
        SessionRecord::fromJsonText(atHead(QStringLiteral("sessions/api-42/session.json"))->toUtf8());
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->pullRequests, QList<QUrl>{pr});
    EXPECT_EQ(updated->startedBy, QStringLiteral("octocat")) << "the rest is written back as it was read";

    // Asked again for an address the record holds: no commit.
    const qsizetype again = sim.requestLog().size();
    store->recordPullRequestInHarness(pr, id);
    ASSERT_TRUE(waitUntil([&] { return sim.requestLog().size() > again + 1; })) << "head read, then the texts";
    // Both reads are in the log by now, but a commit would follow only after their answers. These
    // rounds of the event loop give an unwanted one the chance to show up.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(messagesSince(again).isEmpty());
    EXPECT_TRUE(store->recordErrors().isEmpty());
}

TEST_F(SessionRecordingSimTest, NoHarnessNothingAndAFailureKeptAsTheRecordError)
{
    CodeSession unowned = recorded();
    unowned.id = QUuid(QStringLiteral("{4242aaaa-0000-4000-8000-000000000043}"));
    unowned.harnessRepo.reset();
    store->addSession(unowned);
    const qsizetype mark = sim.requestLog().size();
    async::runToCompletion(store->recordInHarness(unowned.id, std::nullopt));
    // The whole log is compared, not just the commits: without a harness not even a read is sent.
    EXPECT_EQ(sim.requestLog().size(), mark);
    EXPECT_TRUE(store->recordErrors().isEmpty());

    // No slash, so it can't be split into owner and name. The error is kept under the session's id
    // and the folder stays unset.
    store->updateSession(id, [](CodeSession &s) { s.harnessRepo = QStringLiteral("acme"); });
    async::runToCompletion(store->recordInHarness(id, std::nullopt));
    EXPECT_EQ(store->recordErrors().value(id), QStringLiteral("acme isn't owner/name."));
    EXPECT_FALSE(store->session(id)->harnessFolder);

    // A later success clears it.
    store->updateSession(id, [](CodeSession &s) { s.harnessRepo = QStringLiteral("acme/harness"); });
    async::runToCompletion(store->recordInHarness(id, std::nullopt));
    EXPECT_TRUE(store->recordErrors().isEmpty());
    EXPECT_EQ(store->session(id)->harnessFolder, QStringLiteral("sessions/api-42"));
    const std::optional<SessionRecord> record =
        SessionRecord::fromJsonText(atHead(QStringLiteral("sessions/api-42/session.json"))->toUtf8());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->startedBy) << "no login known";
    // A null and an empty QString compare equal, while an optional without a value would not equal
    // either.
    EXPECT_EQ(atHead(QStringLiteral("sessions/api-42/brief.md")), QString()) << "no brief: an empty one";
}

TEST_F(SessionRecordingSimTest, MarkingTheRecordFinishedCommitsOnceOnTheConfiguredBranch)
{
    async::runToCompletion(store->recordInHarness(id, QStringLiteral("octocat")));
    ASSERT_EQ(store->session(id)->harnessFolder, QStringLiteral("sessions/api-42"));
    std::optional<HarnessConfig> configured = HarnessConfig{QStringLiteral("acme/harness"), std::nullopt, std::nullopt, {}};
    QStringList asked;
    // The lambda captures `configured` by reference, so the branch set further down reaches these
    // same actions without building them again.
    SessionActions actions(*store, harness.get(), [&](const QString &org, const QString &repo) {
        asked.append(org + u' ' + repo);
        return configured;
    });

    const qsizetype mark = sim.requestLog().size();
    async::runToCompletion(actions.markRecordFinished(id));
    EXPECT_EQ(asked, QStringList{QStringLiteral("acme acme/harness")});
    EXPECT_EQ(messagesSince(mark), QStringList{QStringLiteral("Dovrin: acme/api#42 is finished|")});
    const std::optional<SessionRecord> record =
        SessionRecord::fromJsonText(atHead(QStringLiteral("sessions/api-42/session.json"))->toUtf8());
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->finishedAt);
    EXPECT_EQ(record->startedBy, QStringLiteral("octocat"));

    // The record now has its finishedAt, so a second call may read it but must not commit.
    const qsizetype again = sim.requestLog().size();
    async::runToCompletion(actions.markRecordFinished(id));
    EXPECT_TRUE(messagesSince(again).isEmpty()) << "already finished";

    // A harness configured on another branch is read and committed there, never on the default.
    configured->branch = QStringLiteral("sessions-log");
    const qsizetype branched = sim.requestLog().size();
    async::runToCompletion(actions.markRecordFinished(id));
    bool namedTheBranch = false;
    // The record on the default branch is already finished, so a lack of commits alone would prove
    // nothing about the branch. The variables are searched as JSON text, whichever of them carries
    // the name.
    for (const QJsonObject &entry : sim.requestLog().mid(branched))
        namedTheBranch = namedTheBranch
                         || QJsonDocument(entry[u"variables"_qs].toObject()).toJson().contains("sessions-log");
    EXPECT_TRUE(namedTheBranch);
    EXPECT_TRUE(messagesSince(branched).isEmpty()) << "the simulated harness has no such branch: nothing committed";
}
