/*
 * Checks what pressing the button on an issue leads to: a question about recording, a launch
 * sheet, or a session straight away. The fixture wires its stores to a button and replaces two
 * outward calls, opening a window and recording, with a counter and a list of ids. A typical test
 * adds a harness to the org's configuration, sets the preferences it needs, presses the button and
 * then reads the session store, the counter and the list. Some buttons and check boxes are looked
 * up by object name, so renaming those objects in the views breaks tests here.
 */
#include "sessions/views/StartSessionButton.h"
#include "support/FeatureSlices.h"
#include "harness/HarnessSettings.h"

#include "claude/ClaudeSettings.h"
#include "details/DetailStore.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "foundation/Files.h"
#include "harness/HarnessParsing.h"
#include "harness/HarnessStore.h"
#include "sessions/SessionScript.h"
#include "sessions/views/PromptPickerSections.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionViewSettings.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString acme = QStringLiteral("acme");

// The number and title come back in texts the tests compare: 12 with "Fix the login" gives the
// folder sessions/api-12 and the branch 12-fix-the-login. Changing either here changes those
// expectations.
IssueReference issue(qint64 number, const QString &org = acme)
{
    return {org, QStringLiteral("I_%1").arg(number), number, QStringLiteral("Fix the login"), org + QStringLiteral("/api"),
            QUrl(QStringLiteral("https://github.com/%1/api/issues/%2").arg(org).arg(number))};
}

// Members are built in declaration order and destroyed in reverse, so a store has to stand below
// the ones passed to its constructor. GoogleTest makes a new fixture for each test, so the counter
// and list start empty, but buttons made within one test share them and the stores.
class StartSessionButtonTest : public ::testing::Test
{
protected:
    StartSessionButtonTest()
    {
        m_configs.addSlices(registerFeatureSlices);
        // The harness checkout lives in a folder of the test's own.
        preferences.setValue(QStringLiteral("sessionsWorkspace"), workspace.path());
    }

    // The button is handed the fixture's stores and two lambdas that capture the fixture, so it
    // must not outlive the test body. Stores must therefore be prepared through the fixture's
    // members, before or after this call.
    std::unique_ptr<StartSessionButton> make(const IssueReference &reference)
    {
        auto button = std::make_unique<StartSessionButton>(
            StartSessionButton::Stores{.sessions = sessions,
                                       .issues = m_issues,
                                       .details = m_details,
                                       .configs = m_configs,
                                       .harness = m_harnesses,
                                       .auth = m_auth,
                                       .preferences = preferences,
                                       .openWindow = [this] { ++windowsOpened; },
                                       .record =
                                           [this](const CodeSession &session, std::optional<QString>,
                                                  std::function<void()> done) {
                                               // Calling done before returning completes the
                                               // recording within the click, so a test can check
                                               // the results on its next line without running an
                                               // event loop.
                                               recorded.append(session.id);
                                               done();
                                           }},
            reference);
        button->show();
        return button;
    }

    //! Presses "Work on This" and answers the record question with `button`, the check box ticked
    //! or not.
    void answer(StartSessionButton &button, const char *choice, bool dontAskAgain)
    {
        // The click has to bring up the question, so this helper suits an org with one harness and
        // no stored wish to record without asking.
        button.click();
        QMessageBox *question = button.recordQuestion();
        // A failed ASSERT returns from this helper alone; the calling test goes on with its own
        // checks.
        ASSERT_NE(question, nullptr);
        // Ticked before the choice is pressed, because pressing it is what ends the question and
        // has the box read.
        question->checkBox()->setChecked(dontAskAgain);
        // Cancel is one of the message box's standard buttons and is looked up as such. Any other
        // choice has to be the object name of a push button in the box, as the pointer found is
        // used directly.
        if (QString::fromUtf8(choice) == u"cancel")
            question->button(QMessageBox::Cancel)->click();
        else
            question->findChild<QPushButton *>(QString::fromUtf8(choice))->click();
    }

    // The wish is stored under a key of the org's own, and an org with nothing stored counts as
    // asking.
    bool recordsWithoutAsking(const QString &org = acme) const
    {
        return preferences.boolValue(sessionsettings::recordWithoutAskingKey(org), false);
    }

    Preferences preferences;
    QTemporaryDir workspace;
    AuthStore m_auth{preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{preferences};
    IssueStore m_issues{m_auth, m_activity, preferences, m_accounts};
    DetailStore m_details{m_auth};
    HarnessStore m_harnesses{m_auth};
    UserDatabase m_database{preferences};
    OrgConfigStore m_configs{m_database, preferences};
    // Takes the harness store by pointer, so m_harnesses has to be declared above it.
    SessionStore sessions{preferences, &m_harnesses};
    int windowsOpened = 0;
    // Ids in the order the sessions were handed to the recorder; a session started without
    // recording leaves no entry.
    QList<QUuid> recorded;
};

} // namespace

// The button is made before the harness is added, so the second half shows that it follows a
// change in the configuration without being rebuilt.
TEST_F(StartSessionButtonTest, WithoutAHarnessWorkOnThisIsDisabledWithTheReason)
{
    const auto button = make(issue(12));
    EXPECT_EQ(button->text(), u"Work on This");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), u"Sessions run in the org's harness. Pick or create it in the org's Settings, under Harness.");
    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/harness"));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), u"Work on this issue with Claude Code, in acme/harness");
}

// The connect command is set but no path for acme/harness on that server, and with a single
// harness this is enough to disable the button.
TEST_F(StartSessionButtonTest, AServerWithoutTheHarnessPathThereIsASetupProblem)
{
    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/harness"));
    claude::connectCommandSetting.set(QStringLiteral("ssh box"), preferences);
    const auto button = make(issue(12));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(),
              u"Sessions run on your server. Set where acme/harness is checked out there in the org's Settings, under Harness.");
    // Several harnesses: the harness is picked when starting, so no check up front.
    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/infra-harness"));
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(StartSessionButtonTest, TheRecordQuestionExplainsWhatIsCommitted)
{
    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/harness"));
    const auto button = make(issue(12));
    button->click();
    QMessageBox *question = button->recordQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), u"Record this session in the harness?");
    EXPECT_EQ(question->text(), button->recordExplanation());
    // The folder api-12 joins the repository's name from acme/api with the issue's number, leaving
    // out the org.
    EXPECT_EQ(button->recordExplanation(),
              u"Dovrin commits sessions/api-12/brief.md and session.json to the harness it runs in, on its default "
              u"branch, so the team can see the session and any box can start it. When Claude opens a pull request, "
              u"it's added to session.json.");
    EXPECT_EQ(question->checkBox()->text(), u"Don't ask again for acme");
    QStringList buttons;
    for (QAbstractButton *choice : question->buttons())
        buttons.append(choice->text());
    EXPECT_TRUE(buttons.contains(QStringLiteral("Commit to Harness")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Don't Record")));
    // Read left to right as offered: commit, don't record, cancel.
    question->show();
    // Lets the shown box lay itself out; the button positions read below mean nothing before that.
    QCoreApplication::processEvents();
    // Positions are mapped to the message box, so buttons with different parents can be compared.
    // A button that isn't found gives -1: the first check below catches that for commitToHarness,
    // and the second for dontRecord, since -1 can't be greater than a position of 0 or more.
    const auto x = [question](const char *name) {
        const auto *found = question->findChild<QAbstractButton *>(QString::fromLatin1(name));
        return found ? found->mapTo(question, QPoint(0, 0)).x() : -1;
    };
    const int cancelX = question->button(QMessageBox::Cancel)->mapTo(question, QPoint(0, 0)).x();
    EXPECT_GE(x("commitToHarness"), 0);
    EXPECT_LT(x("commitToHarness"), x("dontRecord"));
    EXPECT_LT(x("dontRecord"), cancelX);
    question->button(QMessageBox::Cancel)->click();
    // Cancel drops the start altogether, unlike "Don't Record", which still starts a session.
    EXPECT_TRUE(sessions.sessions().isEmpty());
    EXPECT_EQ(windowsOpened, 0);
}

// Buttons for different issues are pressed in turn against the same preferences, so the order of
// the blocks matters: cancel and "Don't Record" have to come before the commit that stores the
// wish for acme.
TEST_F(StartSessionButtonTest, DontAskAgainHoldsOnlyWithACommit)
{
    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/harness"));
    harnesssettings::addHarness(m_configs, QStringLiteral("other"), QStringLiteral("other/harness"));
    {
        const auto button = make(issue(1));
        answer(*button, "cancel", true);
        EXPECT_FALSE(recordsWithoutAsking());
        EXPECT_TRUE(sessions.sessions().isEmpty());
    }
    {
        const auto button = make(issue(2));
        answer(*button, "dontRecord", true);
        EXPECT_FALSE(recordsWithoutAsking());
        // The cancelled issue 1 left no session, so the one counted here is issue 2's.
        ASSERT_EQ(sessions.sessions().size(), 1);
        EXPECT_TRUE(recorded.isEmpty());
        EXPECT_EQ(windowsOpened, 1);
        // The session exists: the face turns to "Open Session".
        EXPECT_EQ(button->text(), u"Open Session");
        EXPECT_EQ(button->toolTip(), u"Show this issue's Claude Code session, in acme/harness");
    }
    {
        const auto button = make(issue(3));
        answer(*button, "commitToHarness", true);
        EXPECT_TRUE(recordsWithoutAsking());
        // Issue 2's unrecorded session isn't in the list, so the first entry is issue 3's, whose
        // tab is also the selected one.
        EXPECT_EQ(recorded.size(), 1);
        EXPECT_EQ(sessions.selectedTab(), recorded.first());
    }
    {
        // The same organisation no longer asks...
        const auto button = make(issue(4));
        button->click();
        EXPECT_EQ(button->recordQuestion(), nullptr);
        EXPECT_EQ(recorded.size(), 2);
    }
    // ...another still does.
    const auto elsewhere = make(issue(5, QStringLiteral("other")));
    elsewhere->click();
    EXPECT_NE(elsewhere->recordQuestion(), nullptr);
    elsewhere->recordQuestion()->button(QMessageBox::Cancel)->click();
}

TEST_F(StartSessionButtonTest, OpenSessionShowsTheIssuesOwnSessionAndNeverStartsTwice)
{
    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/harness"));
    // Stored up front so that the click starts the session without a question to answer.
    preferences.setValue(sessionsettings::recordWithoutAskingKey(acme), true);
    const auto button = make(issue(12));
    button->click();
    // Has to be an ASSERT, because the next line dereferences the first entry, which an empty
    // store doesn't have.
    ASSERT_EQ(sessions.sessions().size(), 1);
    const CodeSession session = *sessions.sessions().cbegin();
    EXPECT_EQ(session.harnessRepo, u"acme/harness");
    // The slash in acme/harness becomes a hyphen, which gives one folder, acme-harness, directly
    // inside the workspace set by the fixture.
    EXPECT_EQ(session.harnessPath, workspace.path() + QStringLiteral("/acme-harness"));
    // Its brief was written into the session's folder.
    EXPECT_TRUE(QFile::exists(SessionStore::sessionFolder(session.id) + QStringLiteral("/brief.md")));

    // Closing the tab leaves the session in the store. The second click therefore finds it, opens
    // its tab again and calls for a window once more, which makes two calls for two clicks and one
    // session.
    sessions.closeTab(session.id);
    button->click();
    EXPECT_EQ(sessions.sessions().size(), 1);
    EXPECT_EQ(sessions.tabs(), QList<QUuid>{session.id});
    EXPECT_EQ(windowsOpened, 2);
}

TEST_F(StartSessionButtonTest, AnIssueNotSyncedYetTouchesOnlyItsOwnRepository)
{
    // Nothing was put into the issue store, so the repository can come only from the reference the
    // button was given.
    const auto button = make(issue(12));
    EXPECT_EQ(button->repositories(), QStringList{QStringLiteral("acme/api")});
}

namespace {

// The kind is derived from the path and dereferenced at once, so the path has to be one the parser
// knows, as the ones under prompts/ and skills/ here are.
HarnessDocument harnessDocument(const QString &path, const QString &text)
{
    return harnessparse::parseDocument(path, QStringLiteral("sha"), *harnessparse::kindForPath(path), text);
}

} // namespace

TEST_F(StartSessionButtonTest, TheLaunchSheetsChoiceGoesIntoTheSessionsFirstPrompt)
{
    // The team's library of the harness, as the harness store reads it from its cache.
    HarnessIndex index;
    index.parserVersion = HarnessIndex::currentParserVersion;
    index.repo = QStringLiteral("acme/harness");
    index.branch = QStringLiteral("main");
    index.commit = QStringLiteral("c1");
    index.fetchedAt = QDateTime::currentDateTimeUtc();
    // The prompt's "default: true" has it selected when the sheet opens, and its "skills:
    // [red-green]" refers to the second document by file name without folder and extension. That
    // is how the skill gets into the first prompt without being picked.
    index.documents = {
        harnessDocument(QStringLiteral("prompts/tdd.md"),
                        QStringLiteral("---\ntype: prompt\nuse: [work]\ndefault: true\nskills: [red-green]\n---\n\n# Test first\n\n"
                                       "Write a failing test for {{issue}} on {{branch}} first.\n")),
        harnessDocument(QStringLiteral("skills/red-green.md"), QStringLiteral("---\nsummary: One test at a time\n---\n# R\n")),
    };
    // The file name is made from the org and the repository, so both have to match the harness
    // added to the configuration below.
    files::writeAtomically(HarnessStore::cacheFolder() + u'/' + HarnessStore::cacheFileName(acme, index.repo), json::encode(index));
    // Built after the cache file is written, unlike the fixture's m_harnesses, so that the index
    // is there for it to read.
    HarnessStore harnesses(m_auth);
    SessionStore store(preferences, &harnesses);
    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/harness"));

    // Made by hand because make() would pass the fixture's own session and harness stores. It is
    // declared after the local stores, so it is destroyed before them.
    StartSessionButton button({.sessions = store,
                               .issues = m_issues,
                               .details = m_details,
                               .configs = m_configs,
                               .harness = harnesses,
                               .auth = m_auth,
                               .preferences = preferences,
                               .openWindow = [this] { ++windowsOpened; },
                               .record = [this](const CodeSession &session, std::optional<QString>,
                                                std::function<void()> done) {
                                   recorded.append(session.id);
                                   done();
                               }},
                              issue(12));
    button.show();
    button.click();
    EXPECT_EQ(button.recordQuestion(), nullptr) << "the sheet asks instead";
    SessionLaunchSheet *sheet = button.launchSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Work on acme/api#12"));
    EXPECT_EQ(sheet->startButton()->text(), QStringLiteral("Work on This"));
    EXPECT_EQ(sheet->harnessPicker(), nullptr) << "one harness";
    // Read before anything is touched, so this is the preselection made from the prompt's default.
    EXPECT_EQ(sheet->choice().prompts, QSet<QString>{QStringLiteral("prompts/tdd.md")});
    auto *recordToggle = sheet->findChild<QCheckBox *>(QStringLiteral("recordInHarness"));
    ASSERT_NE(recordToggle, nullptr);
    // Unticked so that the start below creates a session without calling the recorder.
    recordToggle->setChecked(false);
    sheet->pickers()->instructions()->setPlainText(QStringLiteral("Keep the diff small."));
    sheet->startButton()->click();

    ASSERT_EQ(store.sessions().size(), 1);
    EXPECT_TRUE(recorded.isEmpty()) << "the toggle was off";
    EXPECT_EQ(windowsOpened, 1);
    const CodeSession session = store.sessions().begin().value();
    // The parts come in a fixed order: the prompt, the skills, then the typed instructions. In the
    // prompt {{issue}} has become acme/api#12 and {{branch}} has become 12-fix-the-login; the
    // skill's line ends with the summary from its front matter.
    const QString expected = QStringLiteral(
        "From the team's prompt \"Test first\" (`prompts/tdd.md` in the harness):\n\n"
        "Write a failing test for acme/api#12 on 12-fix-the-login first.\n\n"
        "Use these skills from the harness: read each one before you start, and follow it where it applies.\n"
        "- `skills/red-green.md` (red-green): One test at a time\n\nKeep the diff small.");
    EXPECT_EQ(session.instructions, expected);
    // The start script hands it to claude as part of the first prompt.
    const QString script = sessions::harnessStartScript(session, QStringLiteral("/h"), QStringLiteral("/s"), {});
    EXPECT_TRUE(script.contains(QStringLiteral("Keep the diff small."))) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("prompts/tdd.md"))) << script.toStdString();
}

TEST_F(StartSessionButtonTest, TwoHarnessesAlwaysOpenTheLaunchSheetWhichAsksToRecordOnlyWhileTheUserIsAsked)
{
    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/harness"));
    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/infra-harness"));
    // Both rounds can use issue 12 because neither starts a session, so the button still offers to
    // start one the second time.
    for (const bool withoutAsking : {false, true}) {
        SCOPED_TRACE(withoutAsking ? "records without asking" : "asks to record");
        preferences.setValue(sessionsettings::recordWithoutAskingKey(acme), withoutAsking);
        const auto button = make(issue(12));
        button->click();
        EXPECT_EQ(button->recordQuestion(), nullptr);
        SessionLaunchSheet *sheet = button->launchSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_NE(sheet->harnessPicker(), nullptr) << "the harness is picked in the sheet";
        auto *recordToggle = sheet->findChild<QCheckBox *>(QStringLiteral("recordInHarness"));
        // The check box is there in the first round, where the wish is false, and absent in the
        // second. Its absence is an expected result, so the pointer is tested again before use.
        EXPECT_EQ(recordToggle != nullptr, !withoutAsking);
        if (recordToggle) {
            EXPECT_TRUE(recordToggle->isChecked());
        }
        // Closed without pressing its start button, which is what keeps the session store empty
        // for the last check.
        sheet->close();
    }
    EXPECT_TRUE(sessions.sessions().isEmpty()) << "nothing starts until the sheet's own start";
}
