// The "Ask" page as a window builds it, over the simulated GitHub's acme: a conversation's
// workload.json is the workload of the team the window has chosen at its first question.
#include "claude/AskOrgPage.h"
#include "app/PageTable.h"

#include "FakeClaude.h"
#include "app/AppContext.h"
#include "shell/Registries.h"
#include "shell/TeamChoice.h"
#include "claude/ClaudeFeature.h"
#include "claude/QuestionField.h"
#include "foundation/Async.h"
#include "issues/IssueStore.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgStore.h"
#include "platform/WindowState.h"
#include "storage/SyncRefresh.h"
#include "workload/WorkloadCache.h"
#include "support/QtPrinters.h"
#include "support/SignedInApp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString acme = QStringLiteral("acme");

// Runs the signed-in app with acme already synced and the fake claude program beside it, so a test
// can compare what the app holds with the files a run was given.
class AskTeamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        startSignedIn(m_context);
        // A fatal failure inside startSignedIn() returns from that function alone. Without this
        // check SetUp would go on with an app that isn't signed in.
        if (HasFatalFailure())
            return;
        // Blocks until the sync is done, because the tests read acme's teams and workloads
        // straight away.
        async::runToCompletion(m_context.refresh().refresh({acme}));
        ASSERT_NE(m_context.orgs().snapshot(acme), nullptr);
        claudeviews::registerFeature(m_context.shell());
    }

    //! The logins of a team's workload as the workload pages keep it.
    QSet<QString> workloadOf(const std::optional<QString> &teamID) const
    {
        // Stays empty both when there is no workload and when nobody is in it; the search for two
        // teams passes over either case.
        QSet<QString> logins;
        if (const std::optional<Workload> workload = m_context.workloads().workload(acme, teamID))
            for (const PersonWork &work : workload->people())
                logins.insert(work.person.login);
        return logins;
    }

    //! The logins of the workload.json the last run of the stand-in was given.
    QSet<QString> writtenLogins() const
    {
        // The folder is that of the latest run, so call this after the question's answer has come.
        QFile file(m_fake.workingFolder() + QStringLiteral("/workload.json"));
        // An ASSERT can't be used in a function that returns a value, so a file that won't open is
        // reported here and the result is an empty set.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        QSet<QString> logins;
        // Expects an array of objects at the top level. Anything else parses to an empty array and
        // so to an empty set, which the comparison with a team's people then rejects.
        for (const QJsonValue row : QJsonDocument::fromJson(file.readAll()).array())
            logins.insert(row[QStringLiteral("login")].toString());
        return logins;
    }

    AppContext m_context;
    FakeClaude m_fake;
};

} // namespace

TEST_F(AskTeamTest, TheFirstQuestionWritesTheWorkloadOfTheTeamChosenThen)
{
    // Two teams whose workloads differ.
    const OrgSnapshot &snapshot = *m_context.orgs().snapshot(acme);
    std::optional<Team> first;
    std::optional<Team> second;
    for (const Team &team : snapshot.teams) {
        const QSet<QString> people = workloadOf(team.id);
        if (people.isEmpty())
            continue;
        // The first team with any work is kept, then the first later one whose people differ from
        // it. With the sets {}, {a}, {a}, {b} the second and fourth teams are chosen.
        if (!first)
            first = team;
        else if (people != workloadOf(first->id)) {
            second = team;
            break;
        }
    }
    ASSERT_TRUE(first && second) << "the world needs two teams with different work in flight";

    m_fake.setReply("Fine.");
    // Declared before the page, so it outlives the page that reads the team through the
    // environment's pointer.
    TeamChoice choice;
    PageEnvironment environment;
    environment.org = acme;
    environment.team = &choice;
    environment.windowId = QStringLiteral("ask-test");
    const TopLevelPage *registered = m_context.pages().find(pageids::ask);
    ASSERT_NE(registered, nullptr);
    // Made without a parent widget, so this pointer is the page's only owner.
    std::unique_ptr<QWidget> made(registered->make(environment, nullptr));
    auto *page = qobject_cast<AskOrgPage *>(made.get());
    ASSERT_NE(page, nullptr);
    page->show();
    // Stop shows from the click until the run is over, so its being hidden again marks the end of
    // the answer.
    const auto ask = [page](const QString &question) {
        page->questionField()->setText(question);
        page->askButton()->click();
        return turnUntil([page] { return page->stopButton()->isHidden(); });
    };

    // The window's metrics window, chosen on another of its pages, is named at once.
    const auto described = [page](const QString &phrase) {
        QStringList texts;
        for (const QLabel *label : page->findChildren<QLabel *>())
            texts.append(label->text());
        return texts.join(u'\n').contains(QStringLiteral("delivery for ") + phrase + QStringLiteral(" and before"));
    };
    // Writes the setting under the page's own window id and preferences. The test calls nothing on
    // the page, so the new text shows that the page itself notices the change.
    WindowState window(environment.windowId, m_context.preferences());
    window.setValue(metricsWindowSetting.name(), qint64(-3));
    EXPECT_TRUE(described(QStringLiteral("this quarter")));
    // The quarter was only meant for the text check, so the window's state is dropped before the
    // questions are asked.
    window.forget();

    // The team is chosen after the page was built.
    choice.setId(first->id);
    ASSERT_TRUE(ask(QStringLiteral("Who is busy?")));
    const QSet<QString> firstWritten = writtenLogins();
    EXPECT_EQ(firstWritten, workloadOf(first->id));
    // Checked against the team's member list as well, because the comparison above would also hold
    // if the workload itself included people from outside the team.
    for (const QString &login : firstWritten)
        EXPECT_TRUE(first->members.contains(login)) << login.toStdString();

    // Another team, and a new conversation: its context is the other team's.
    choice.setId(second->id);
    page->newConversationButton()->click();
    ASSERT_TRUE(ask(QStringLiteral("Who is busy now?")));
    const QSet<QString> secondWritten = writtenLogins();
    EXPECT_EQ(secondWritten, workloadOf(second->id));
    // Rules out that the first conversation's file was read a second time.
    EXPECT_NE(secondWritten, firstWritten);
    for (const QString &login : secondWritten)
        EXPECT_TRUE(second->members.contains(login)) << login.toStdString();

    // No team: the whole organisation.
    choice.setId(std::nullopt);
    page->newConversationButton()->click();
    ASSERT_TRUE(ask(QStringLiteral("And everyone?")));
    // Without a team the same lookup gives the workload of all of acme.
    EXPECT_EQ(writtenLogins(), workloadOf(std::nullopt));
}

TEST_F(AskTeamTest, AQuestionRightAfterLaunchWritesTheIssueHistory)
{
    // No issues page has been opened: the store holds no history of acme yet.
    ASSERT_EQ(m_context.issues().history(acme), nullptr);
    m_fake.setReply("Fine.");
    // Only the org is set; neither a team choice nor a window id is needed to ask.
    PageEnvironment environment;
    environment.org = acme;
    std::unique_ptr<QWidget> made(m_context.pages().find(pageids::ask)->make(environment, nullptr));
    auto *page = qobject_cast<AskOrgPage *>(made.get());
    ASSERT_NE(page, nullptr);
    page->show();
    page->questionField()->setText(QStringLiteral("What is open?"));
    page->askButton()->click();
    // This wait takes in the sync of the history as well as the run, since the context is written
    // before claude is started.
    ASSERT_TRUE(turnUntil([page] { return page->stopButton()->isHidden(); }));

    // Looked up after the answer: it was null at the start of the test, so the question is what
    // brought it in.
    const IssueHistory *history = m_context.issues().history(acme);
    ASSERT_NE(history, nullptr) << "the question synced the history";
    QFile file(m_fake.workingFolder() + QStringLiteral("/issues.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the first question's context has the issue history";
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
    EXPECT_FALSE(rows.isEmpty());
    // The file may hold fewer issues than the history but not more. The check above is needed too,
    // since an empty list would pass this one.
    EXPECT_LE(rows.size(), history->issues.size());
}
