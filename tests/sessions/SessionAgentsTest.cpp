// Second agents: the reviewer's first prompt, the helper's record and brief, the reviewer's
// instructions from the team, and findings turned into drafted diff comments on the parent.
#include "sessions/SessionAgents.h"

#include "foundation/Files.h"
#include "platform/Preferences.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionStore.h"
#include "sessions/TranscriptLines.h"
#include "sessions/WaitUntil.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

class IdleTerminal final : public sessions::SessionTerminalHandle
{
public:
    void start(const QString &, const QStringList &, const QStringList &, const QString &, const QString &) override
    {
        running = true;
    }
    bool isRunning() const override { return running; }
    // Claude is what runs in it, unless a test says otherwise.
    std::optional<bool> runsClaude() const override { return claude; }
    std::optional<bool> claude = true;
    void sendText(const QString &) override {}
    void sendKeys(const QString &) override {}
    void terminate() override { running = false; }
    bool running = false;
};

CodeSession parentSession(bool inHarness)
{
    CodeSession s;
    s.id = QUuid::createUuid();
    s.issue = IssueReference{QStringLiteral("acme"), QStringLiteral("I_12"), 12, QStringLiteral("Fix login"),
                             QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/12"))};
    s.repo = inHarness ? QStringLiteral("acme/harness") : QStringLiteral("acme/api");
    s.branch = QStringLiteral("12-fix-login");
    s.createdAt = QDateTime::currentDateTimeUtc();
    if (inHarness) {
        s.harnessRepo = QStringLiteral("acme/harness");
        s.harnessPath = QStringLiteral("/h/acme-harness");
        s.harnessFolder = QStringLiteral("sessions/acme-api-12");
    }
    return s;
}

class SessionAgentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.setTerminalFactory([] { return std::make_unique<IdleTerminal>(); });
    }

    // The reviewer's last reply, read by the store from its transcript.
    void reply(const CodeSession &reviewer, const QString &text)
    {
        store.ensureTerminal(reviewer);
        files::writeAtomically(home.path() + QStringLiteral("/.claude/projects/-work/")
                                   + reviewer.id.toString(QUuid::WithoutBraces) + QStringLiteral(".jsonl"),
                               lines::prompt("10:00:00", QStringLiteral("Review")) + lines::reply("10:00:09", text));
        ASSERT_TRUE(waitUntil([&] {
            store.poll();
            return store.transcripts().value(reviewer.id).lastReply.has_value();
        }));
    }

    QTemporaryDir home;
    ScopedEnvironment homeVariable{"HOME", home.path().toUtf8()};
    Preferences preferences;
    SessionStore store{preferences, nullptr};
};

} // namespace

TEST(ReviewHelperPrompt, NamesTheFolderAndTheBriefOfEitherKindOfParent)
{
    const QString tail = QStringLiteral(
        " (each repo's worktree, against where its branch left origin's default branch, committed or not) for bugs, "
        "missed cases, and code that doesn't fit the repo. Don't edit anything. End your reply with your findings as a "
        "fenced ```json block: a list of {\"path\": \"<repo folder>/<path in the repo>\", \"line\": <line in the new file>, "
        "\"comment\": \"<what's wrong and what to do>\"}, most important first.");
    EXPECT_EQ(sessionagents::reviewHelperPrompt(parentSession(true)),
              QStringLiteral("You're reviewing another agent's work on acme/api#12, \"Fix login\". The brief is in "
                             ".worktrees/12-fix-login/.dovrin/brief.md. Look at every change in .worktrees/12-fix-login/")
                  + tail);
    EXPECT_EQ(sessionagents::reviewHelperPrompt(parentSession(false)),
              QStringLiteral("You're reviewing another agent's work on acme/api#12, \"Fix login\". The brief is in "
                             ".dovrin/brief.md. Look at every change in this worktree")
                  + tail);
    EXPECT_EQ(sessionagents::defaultHelperPrompt(parentSession(false)),
              QStringLiteral("You're helping on acme/api#12, \"Fix login\". Another agent is implementing it in this worktree. "
                             "Read the brief, then write tests for what it's changing. Don't edit its files except to add tests."));
}

TEST_F(SessionAgentsTest, AHelpersPromptCarriesTheTitleWithoutControlsOrOverrides)
{
    CodeSession parent = parentSession(false);
    parent.issue.title = QStringLiteral("\x1b]0;owned\x07" "Fix \x1b[31mlo\u202Egin\x1b[0m\x1b[2J\x1b]52;c;aGk=\x07\x07");
    EXPECT_EQ(sessionagents::defaultHelperPrompt(parent),
              QStringLiteral("You're helping on acme/api#12, \"Fix login\". Another agent is implementing it in this worktree. "
                             "Read the brief, then write tests for what it's changing. Don't edit its files except to add tests."));
}

TEST_F(SessionAgentsTest, AHelperSharesItsParentsPlaceAndGetsACopyOfTheBrief)
{
    CodeSession parent = parentSession(true);
    parent.connect = QStringLiteral("ssh box");
    parent.pullRequests = {QUrl(QStringLiteral("https://github.com/acme/api/pull/3"))};
    store.addSession(parent);
    ASSERT_NO_THROW(files::writeAtomically(SessionStore::sessionFolder(parent.id) + QStringLiteral("/brief.md"), "# Brief\n"));

    const std::optional<CodeSession> helper
        = sessionagents::startHelper(store, parent.id, QStringLiteral("Tests"), QStringLiteral("Write tests"), false,
                                     [](const CodeSession &, const QStringList &) { return std::optional<QString>(QStringLiteral("team")); });
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->parentID, parent.id);
    EXPECT_EQ(helper->branch, parent.branch);
    EXPECT_EQ(helper->connect, parent.connect);
    EXPECT_EQ(helper->harnessFolder, parent.harnessFolder);
    EXPECT_TRUE(helper->pullRequests.isEmpty());
    EXPECT_EQ(helper->instructions, std::nullopt) << "only reviewers get the team's review prompts";
    EXPECT_FALSE(helper->isReviewer);
    EXPECT_EQ(helper->title(), QStringLiteral("Tests: Fix login"));
    EXPECT_EQ(sessionpaths::folderPath(*helper, preferences), sessionpaths::folderPath(parent, preferences));
    EXPECT_EQ(files::readFile(SessionStore::sessionFolder(helper->id) + QStringLiteral("/brief.md")), "# Brief\n");
    EXPECT_EQ(store.selectedTab(), helper->id);
    EXPECT_EQ(store.helpers(parent.id).size(), 1);

    EXPECT_FALSE(sessionagents::startHelper(store, QUuid::createUuid(), QStringLiteral("x"), QStringLiteral("y"), false));
}

// The helper's folder holds its brief and hooks like every session's: only the user may enter it,
// whatever the process's umask.
TEST_F(SessionAgentsTest, AHelpersFolderIsTheUsersAlone)
{
    const CodeSession parent = parentSession(false);
    store.addSession(parent);
    const mode_t before = ::umask(022);
    const std::optional<CodeSession> helper
        = sessionagents::startHelper(store, parent.id, QStringLiteral("Tests"), QStringLiteral("Write tests"), false);
    ::umask(before);
    ASSERT_TRUE(helper);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(SessionStore::sessionFolder(helper->id)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode_t(0700));
}

TEST_F(SessionAgentsTest, AReviewerGetsTheTeamsReviewPromptsOnlyWithAHarness)
{
    QStringList askedRepos;
    const sessionagents::ReviewInstructions team = [&](const CodeSession &, const QStringList &repos) {
        askedRepos = repos;
        return std::optional<QString>(QStringLiteral("Check the error handling."));
    };
    const CodeSession harnessParent = parentSession(true);
    const CodeSession plainParent = parentSession(false);
    store.addSession(harnessParent);
    store.addSession(plainParent);
    const auto reviewer = sessionagents::startHelper(store, harnessParent.id, QStringLiteral("Review"), QStringLiteral("p"), true,
                                                     team, {QStringLiteral("acme/web")});
    ASSERT_TRUE(reviewer);
    EXPECT_TRUE(reviewer->isReviewer);
    EXPECT_EQ(reviewer->instructions, QStringLiteral("Check the error handling.\n\n") + sessionagents::reviewClosing);
    EXPECT_EQ(askedRepos, (QStringList{QStringLiteral("acme/api"), QStringLiteral("acme/web")}));
    const auto plain = sessionagents::startHelper(store, plainParent.id, QStringLiteral("Review"), QStringLiteral("p"), true, team);
    EXPECT_EQ(plain->instructions, std::nullopt);
    const auto none = sessionagents::startHelper(store, harnessParent.id, QStringLiteral("Review"), QStringLiteral("p"), true,
                                                 [](const CodeSession &, const QStringList &) { return std::optional<QString>(); });
    EXPECT_EQ(none->instructions, std::nullopt);
}

TEST_F(SessionAgentsTest, FindingsBecomeCommentsOnTheParentsWorktrees)
{
    const CodeSession parent = parentSession(true);
    store.addSession(parent);
    const auto reviewer = sessionagents::startHelper(store, parent.id, QStringLiteral("Review"), QStringLiteral("p"), true);
    reply(*reviewer, QStringLiteral("Done.\n\n```json\n[{\"path\": \".worktrees/12-fix-login/api/docs/setup.md\", \"line\": 4, "
                                    "\"comment\": \"Say which port.\"},{\"path\": \"api/docs/setup.md\", \"comment\": \"Typo.\"},"
                                    "{\"path\": \"README.md\", \"line\": 2, \"comment\": \"Stale.\", \"severity\": \"nit\"}]\n```"));
    const QString folder = sessionpaths::folderPath(parent, preferences);

    EXPECT_EQ(sessionagents::importReviewerFindings(store, reviewer->id), 3);
    const QList<DiffComment> drafts = store.drafts().value(parent.id);
    ASSERT_EQ(drafts.size(), 3);
    struct Expected
    {
        QString worktree;
        QString name;
        QString path;
        int line;
        QString body;
    };
    const Expected expected[] = {
        {folder + QStringLiteral("/api"), QStringLiteral("api"), QStringLiteral("docs/setup.md"), 4, QStringLiteral("Say which port.")},
        {folder + QStringLiteral("/api"), QStringLiteral("api"), QStringLiteral("docs/setup.md"), 1, QStringLiteral("Typo.")},
        {folder, QStringLiteral("12-fix-login"), QStringLiteral("README.md"), 2, QStringLiteral("Stale.")},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(drafts[i].worktree, expected[i].worktree) << i;
        EXPECT_EQ(drafts[i].worktreeName, expected[i].name) << i;
        EXPECT_EQ(drafts[i].path, expected[i].path) << i;
        EXPECT_EQ(drafts[i].line, expected[i].line) << i;
        EXPECT_EQ(drafts[i].body, expected[i].body) << i;
        EXPECT_FALSE(drafts[i].isOld);
    }
    EXPECT_EQ(sessionagents::importReviewerFindings(store, reviewer->id), 3) << "importing again adds them again";
    EXPECT_EQ(store.drafts().value(parent.id).size(), 6);
    EXPECT_EQ(sessionagents::importReviewerFindings(store, parent.id), 0) << "no parent of its own";
}

TEST_F(SessionAgentsTest, FindingsOfAPlainParentKeepTheirPath)
{
    const CodeSession parent = parentSession(false);
    store.addSession(parent);
    const auto reviewer = sessionagents::startHelper(store, parent.id, QStringLiteral("Review"), QStringLiteral("p"), true);
    reply(*reviewer, QStringLiteral("```json\n[{\"path\": \"docs/setup.md\", \"line\": 9, \"comment\": \"Why?\"}]\n```"));
    ASSERT_EQ(sessionagents::importReviewerFindings(store, reviewer->id), 1);
    const DiffComment comment = store.drafts().value(parent.id).first();
    EXPECT_EQ(comment.worktree, sessionpaths::folderPath(parent, preferences));
    EXPECT_EQ(comment.path, QStringLiteral("docs/setup.md"));
}
