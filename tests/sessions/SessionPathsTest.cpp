// Where sessions live: branch names from issue titles, working folders, the connect command and
// workspace settings, the harness checkout on this computer (stored, found among real git clones,
// or the default) and on the server, the sentence that stops a launch, and the older keys' move.
#include "sessions/SessionPaths.h"

#include "issues/IssueReference.h"
#include "harness/HarnessConfig.h"
#include "sessions/CodeSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Builds the reference the tests below share. Only number and title vary; the org is always acme,
// the repo acme/api, and the id follows from the number, so 42 gives I_42.
IssueReference issue(qint64 number, const QString &title)
{
    IssueReference reference;
    reference.org = QStringLiteral("acme");
    reference.id = QStringLiteral("I_") + QString::number(number);
    reference.number = number;
    reference.title = title;
    reference.repo = QStringLiteral("acme/api");
    return reference;
}

// Pins how a title becomes a branch: lower-cased ASCII letters and digits, every run of other
// characters turned into one hyphen, whole words kept up to 40 characters, the issue number in
// front. When no word survives, the name falls back to issue-N.
TEST(SessionPaths, BranchNamesFromTitles)
{
    // Issue 7 shows the cut: "refactor-the-authentication-middleware" is 38 characters and "-to"
    // would make 41, so it stops there. Issue 6 opens with a 45-letter word, which is not chopped,
    // so nothing is left and the fallback applies. Letters outside ASCII are dropped, not
    // transliterated: "émoji" becomes "moji", and a title wholly in Cyrillic leaves nothing.
    const std::tuple<qint64, const char *, const char *> cases[] = {
        {42, "Fix login: crash on Save (iOS 17)", "42-fix-login-crash-on-save-ios-17"},
        // Exactly 40 characters is kept; the next word would pass it.
        {12, "Add CSV export to the weekly digest page for team leads", "12-add-csv-export-to-the-weekly-digest-page"},
        {7, "Refactor the authentication middleware to support multiple providers", "7-refactor-the-authentication-middleware"},
        {5, "Ошибка входа", "issue-5"},
        {6, "Supercalifragilisticexpialidociousnessandmore is long", "issue-6"},
        {42, "Ü-Bahn / Tram (phase 2)", "42-bahn-tram-phase-2"},
        {8, "", "issue-8"},
        {9, "  émoji 🚀 rocket\nlaunch", "9-moji-rocket-launch"},
    };
    // The titles are UTF-8 bytes, hence fromUtf8 on both sides; the streamed title tells which row
    // failed.
    for (const auto &[number, title, branch] : cases)
        EXPECT_EQ(sessionpaths::sessionBranchName(issue(number, QString::fromUtf8(title))), QString::fromUtf8(branch)) << title;
    // Checks the table's own claim. The 40 characters are counted without the "12-" prefix, so the
    // whole branch name may be longer than 40.
    EXPECT_EQ(QStringLiteral("add-csv-export-to-the-weekly-digest-page").size(), 40);
}

TEST(SessionPaths, ConnectCommandAndWorkspaceSettings)
{
    Preferences preferences;
    EXPECT_FALSE(sessionpaths::connectCommand(preferences));
    EXPECT_EQ(sessionpaths::workspace(preferences), QStringLiteral("~/Dovrin"));

    // A command of nothing but whitespace counts as not set.
    preferences.setValue(sessionpaths::connectKey, QStringLiteral(" \t "));
    EXPECT_FALSE(sessionpaths::connectCommand(preferences));
    preferences.setValue(sessionpaths::connectKey, QStringLiteral("\tssh box\n"));
    // Only leading whitespace goes. The newline at the end stays part of the command, so trimming
    // both ends would fail here.
    EXPECT_EQ(sessionpaths::connectCommand(preferences), QStringLiteral("ssh box\n"));

    // An empty workspace falls back to the default like an unset one, but any other value is
    // returned untouched, leading space included, unlike the connect command.
    preferences.setValue(sessionpaths::workspaceKey, QString());
    EXPECT_EQ(sessionpaths::workspace(preferences), QStringLiteral("~/Dovrin"));
    preferences.setValue(sessionpaths::workspaceKey, QStringLiteral(" /srv/work"));
    EXPECT_EQ(sessionpaths::workspace(preferences), QStringLiteral(" /srv/work"));
}

// The steps build on one session and never clear an earlier setting, so each expectation also
// proves precedence: the session's harness path beats its remote workspace, which beats the
// workspace preference, which beats the default.
TEST(SessionPaths, WorkingFolders)
{
    Preferences preferences;
    CodeSession session;
    session.issue = issue(42, QStringLiteral("Fix login"));
    session.repo = QStringLiteral("api");
    session.branch = QStringLiteral("42-fix-login");
    EXPECT_EQ(sessionpaths::folderPath(session, preferences), QStringLiteral("~/Dovrin/api.worktrees/42-fix-login"));
    // folderPath keeps the tilde; localFolderPath expands it to this computer's home folder.
    EXPECT_EQ(sessionpaths::localFolderPath(session, preferences), QDir::homePath() + u"/Dovrin/api.worktrees/42-fix-login"_qs);

    preferences.setValue(sessionpaths::workspaceKey, QStringLiteral("/work"));
    EXPECT_EQ(sessionpaths::folderPath(session, preferences), QStringLiteral("/work/api.worktrees/42-fix-login"));
    session.remoteWorkspace = QStringLiteral("/srv");
    EXPECT_EQ(sessionpaths::folderPath(session, preferences), QStringLiteral("/srv/api.worktrees/42-fix-login"));
    // With a harness path the worktree sits inside that checkout, under .worktrees, and the repo
    // name "api" no longer appears in the path.
    session.harnessPath = QStringLiteral("~/code/acme-harness");
    EXPECT_EQ(sessionpaths::folderPath(session, preferences), QStringLiteral("~/code/acme-harness/.worktrees/42-fix-login"));

    // A session with a connect command has no folder on this computer, so the local path is empty
    // even though folderPath could still name one.
    session.connect = QStringLiteral("ssh box");
    EXPECT_FALSE(sessionpaths::localFolderPath(session, preferences));
}

TEST(SessionPaths, AbbreviatedPaths)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(sessionpaths::abbreviatedPath(home + u"/code"_qs), QStringLiteral("~/code"));
    EXPECT_EQ(sessionpaths::abbreviatedPath(home), QStringLiteral("~"));
    // The home folder must match as a whole path component: with a home of /home/ann,
    // /home/anna/code stays as it is.
    EXPECT_EQ(sessionpaths::abbreviatedPath(home + u"a/code"_qs), home + u"a/code"_qs);
    EXPECT_EQ(sessionpaths::expandHome(QStringLiteral("~/x")), home + u"/x"_qs);
    // Only a tilde followed by a slash is expanded here; "~x" is left alone.
    EXPECT_EQ(sessionpaths::expandHome(QStringLiteral("~x")), QStringLiteral("~x"));
}

// A home folder of its own with real git clones in it.
class HarnessCheckouts : public ::testing::Test
{
protected:
    // Points HOME at an empty temporary folder, so that the search for checkouts sees only what a
    // test puts there and not the developer's own clones.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
    }
    // The environment belongs to the whole process, so later tests would otherwise run with a HOME
    // that has been deleted.
    void TearDown() override { qputenv("HOME", savedHome); }

    // Makes a repository with an origin but no commits, without touching the network. init must
    // come before "remote add", which needs a repository to write to. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void clone(const QString &relative, const QString &remote)
    {
        const QString folder = home.path() + u'/' + relative;
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QStringList &arguments : {QStringList{u"init"_qs, u"-q"_qs}, QStringList{u"remote"_qs, u"add"_qs, u"origin"_qs, remote}}) {
            QProcess git;
            git.setWorkingDirectory(folder);
            git.start(QStringLiteral("git"), arguments);
            ASSERT_TRUE(git.waitForFinished());
            ASSERT_EQ(git.exitCode(), 0) << git.readAllStandardError().constData();
        }
    }

    QTemporaryDir home;
    QByteArray savedHome;
    Preferences preferences;
};

TEST_F(HarnessCheckouts, TheFirstRealCloneOfExactlyThatRepositoryIsFound)
{
    const QString repo = QStringLiteral("acme/harness");
    EXPECT_FALSE(sessionpaths::findHarnessCheckout(repo, preferences));

    // A clone of another repository whose name only begins the same is not it.
    clone(QStringLiteral("Code/acme/harness"), QStringLiteral("https://github.com/acme/harness-old.git"));
    EXPECT_FALSE(sessionpaths::isCheckout(home.path() + u"/Code/acme/harness"_qs, u"acme"_qs, u"harness"_qs, preferences));
    EXPECT_FALSE(sessionpaths::findHarnessCheckout(repo, preferences));

    // The ssh form, owner and name in other letter case; later candidates than the first.
    clone(QStringLiteral("src/harness"), QStringLiteral("git@github.com:ACME/Harness.git"));
    clone(QStringLiteral("Dovrin/acme/harness"), QStringLiteral("https://github.com/acme/harness"));
    // Both new clones match, but src/harness is tried before Dovrin/acme/harness. The answer comes
    // back abbreviated with a tilde.
    EXPECT_EQ(sessionpaths::findHarnessCheckout(repo, preferences), QStringLiteral("~/src/harness"));
    // The second clone counts too: its remote has no .git suffix, and the folder may be given with
    // a tilde.
    EXPECT_TRUE(sessionpaths::isCheckout(QStringLiteral("~/Dovrin/acme/harness"), u"acme"_qs, u"harness"_qs, preferences));

    // The repository must be exactly owner/name. Matching clones exist by now, so an empty result
    // comes from the malformed name.
    for (const char *bad : {"harness", "acme/harness/x", "/", ""})
        EXPECT_FALSE(sessionpaths::findHarnessCheckout(QString::fromUtf8(bad), preferences)) << bad;

    // On another GitHub host the same owner and name are another repository.
    preferences.setValue(u"githubWebURL"_qs, u"https://ghe.example.com"_qs);
    EXPECT_FALSE(sessionpaths::isCheckout(QStringLiteral("~/src/harness"), u"acme"_qs, u"harness"_qs, preferences));
}

TEST_F(HarnessCheckouts, AWorktreeWhoseGitIsAFileIsNoCheckout)
{
    clone(QStringLiteral("Code/harness"), QStringLiteral("https://github.com/acme/harness"));
    // The .git folder has to go first, since a file cannot be opened for writing where a directory
    // stands.
    QDir(home.path() + u"/Code/harness/.git"_qs).removeRecursively();
    QFile file(home.path() + u"/Code/harness/.git"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("gitdir: /elsewhere\n");
    file.close();
    EXPECT_FALSE(sessionpaths::findHarnessCheckout(QStringLiteral("acme/harness"), preferences));
}

TEST_F(HarnessCheckouts, StoredThenFoundThenDefault)
{
    const QString org = QStringLiteral("acme");
    // With nothing stored and no clone in the home folder, the path is the workspace plus org and
    // repository name joined by a hyphen.
    EXPECT_EQ(sessionpaths::harnessPath(org, u"acme/harness"_qs, preferences), QStringLiteral("~/Dovrin/acme-harness"));
    EXPECT_EQ(sessionpaths::harnessPath(org, u"acme/infra"_qs, preferences), QStringLiteral("~/Dovrin/acme-infra"));
    EXPECT_EQ(sessionpaths::defaultHarnessPath(org, u"acme/team-docs"_qs, preferences), QStringLiteral("~/Dovrin/acme-team-docs"));
    // Without an owner, the whole string is taken as the repository name.
    EXPECT_EQ(sessionpaths::defaultHarnessPath(org, u"harness"_qs, preferences), QStringLiteral("~/Dovrin/acme-harness"));

    clone(QStringLiteral("code/harness"), QStringLiteral("https://github.com/acme/harness"));
    EXPECT_EQ(sessionpaths::harnessPath(org, u"acme/harness"_qs, preferences), QStringLiteral("~/code/harness"));

    // A blank stored path counts as none, so the found clone still wins; a real one is trimmed at
    // both ends and beats the clone.
    preferences.setValue(u"sessionsHarnessPath.acme.acme/harness"_qs, QStringLiteral("  \t"));
    EXPECT_EQ(sessionpaths::harnessPath(org, u"acme/harness"_qs, preferences), QStringLiteral("~/code/harness"));
    preferences.setValue(u"sessionsHarnessPath.acme.acme/harness"_qs, QStringLiteral(" ~/mine "));
    EXPECT_EQ(sessionpaths::harnessPath(org, u"acme/harness"_qs, preferences), QStringLiteral("~/mine"));

    preferences.setValue(sessionpaths::workspaceKey, QStringLiteral("/work"));
    // Asks for the default directly, because harnessPath would still return the stored ~/mine.
    EXPECT_EQ(sessionpaths::defaultHarnessPath(org, u"acme/harness"_qs, preferences), QStringLiteral("/work/acme-harness"));
}

TEST(SessionPaths, TheSentencesThatStopALaunch)
{
    Preferences preferences;
    const HarnessConfig harness{QStringLiteral("acme/harness"), {}, {}, {}};
    EXPECT_EQ(sessionpaths::harnessSetupProblem(u"acme"_qs, std::nullopt, u"Reviews"_qs, preferences),
              QStringLiteral("Reviews run in the org's harness. Pick or create it in the org's Settings, under Harness."));
    EXPECT_EQ(sessionpaths::harnessSetupProblem(u"acme"_qs, std::nullopt, u"Sessions"_qs, preferences),
              QStringLiteral("Sessions run in the org's harness. Pick or create it in the org's Settings, under Harness."));
    // Without a connect command, a configured harness is enough to launch.
    EXPECT_FALSE(sessionpaths::harnessSetupProblem(u"acme"_qs, harness, u"Sessions"_qs, preferences));

    preferences.setValue(sessionpaths::connectKey, QStringLiteral("ssh box"));
    // This sentence always begins with "Sessions", even when asked on behalf of "Reviews" as
    // below.
    const QString serverSentence = QStringLiteral(
        "Sessions run on your server. Set where acme/harness is checked out there in the org's Settings, under Harness.");
    EXPECT_EQ(sessionpaths::harnessSetupProblem(u"acme"_qs, harness, u"Reviews"_qs, preferences), serverSentence);
    EXPECT_FALSE(sessionpaths::remoteHarnessPath(u"acme"_qs, u"acme/harness"_qs, preferences));

    // Storing the server's path, trimmed when read, is what clears the problem.
    preferences.setValue(u"sessionsRemoteHarnessPath.acme.acme/harness"_qs, QStringLiteral(" /srv/harness\t"));
    EXPECT_EQ(sessionpaths::remoteHarnessPath(u"acme"_qs, u"acme/harness"_qs, preferences), QStringLiteral("/srv/harness"));
    EXPECT_FALSE(sessionpaths::harnessSetupProblem(u"acme"_qs, harness, u"Sessions"_qs, preferences));
}

TEST(SessionPaths, OlderKeysMoveOnlyIntoEmptyNewOnes)
{
    Preferences preferences;
    preferences.setValue(u"sessionsHarnessPath.acme"_qs, QStringLiteral("~/old"));
    preferences.setValue(u"sessionsRemoteHarnessPath.acme"_qs, QStringLiteral("/srv/old"));
    // The new remote key is already filled, so the old remote value must not overwrite it; the new
    // local key is empty and takes the old one.
    preferences.setValue(u"sessionsRemoteHarnessPath.acme.acme/harness"_qs, QStringLiteral("/srv/new"));
    preferences.setValue(u"sessionsHarnessPath.other"_qs, QStringLiteral("~/other"));

    sessionpaths::migrateHarnessPathKeys(u"acme"_qs, u"acme/harness"_qs, preferences);
    EXPECT_EQ(preferences.stringValue(u"sessionsHarnessPath.acme.acme/harness"_qs), QStringLiteral("~/old"));
    EXPECT_EQ(preferences.stringValue(u"sessionsRemoteHarnessPath.acme.acme/harness"_qs), QStringLiteral("/srv/new"));
    EXPECT_FALSE(preferences.contains(u"sessionsHarnessPath.acme"_qs));
    // The old key goes even when its value was not carried over.
    EXPECT_FALSE(preferences.contains(u"sessionsRemoteHarnessPath.acme"_qs));
    // Only the org passed in is migrated.
    EXPECT_EQ(preferences.stringValue(u"sessionsHarnessPath.other"_qs), QStringLiteral("~/other"));
}

} // namespace
