// The off-board page's board choices come from the project store: empty until the organisation's
// list is read, then every open board of the simulated GitHub, in the picker and the add menu.
#include "workload/OffBoardPage.h"
#include "workload/WorkloadPages.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "boards/ProjectStore.h"
#include "foundation/Async.h"
#include "issues/IssueListFixture.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// These tests load board lists through a ProjectStore that talks to the simulated GitHub and check
// what an OffBoardPage makes of them. The fixture reads the open boards with its own GraphQL
// query, so the expected list never passes through the store under test. A page gets its boards
// from workloadviews::boardList, and followBoardList passes on lists that are read after the page
// was built. The last test covers the triage button that workloadviews adds to the selection bar.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

class OffBoardBoardsTest : public SimFixture<IssueListFixture>
{
protected:
    void SetUp() override
    {
        SimFixture<IssueListFixture>::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the simulator is used.
        if (HasFatalFailure())
            return;
        m_auth.setToken(m_token);
        m_projects.clearCache();
        setIssues({IssueListFixture::record(QStringLiteral("I_1"), 1, 1)});
        // The open boards of acme as the simulated GitHub holds them.
        const auto reply = m_sim.graphql(
            QStringLiteral("query { organization(login: \"acme\") { projectsV2(first: 100) { nodes { id number title closed } } } }"),
            {}, m_token);
        // A missing key on this path ends as an empty array, so a failed query shows up in the
        // size check below.
        const QJsonArray nodes =
            reply.json()[QStringLiteral("data")][QStringLiteral("organization")][QStringLiteral("projectsV2")][QStringLiteral("nodes")].toArray();
        for (const QJsonValue node : nodes)
            if (!node[QStringLiteral("closed")].toBool())
                m_open.append(OrgBoard{node[QStringLiteral("id")].toString(), node[QStringLiteral("number")].toInteger(),
                                       node[QStringLiteral("title")].toString()});
        ASSERT_GE(m_open.size(), 2) << "the world needs boards to choose between";
    }

    // Takes its list by value, so sorting leaves the caller's order alone. Both sides of a
    // comparison pass through it, which leaves the order of the boards out of the check.
    static QList<OrgBoard> byNumber(QList<OrgBoard> boards)
    {
        std::sort(boards.begin(), boards.end(), [](const OrgBoard &a, const OrgBoard &b) { return a.number < b.number; });
        return boards;
    }

    // Built from members of the base fixture, which exist before it and outlive it.
    ProjectStore m_projects{m_auth, m_activity, m_accounts};
    AvatarCache m_avatars;
    QList<OrgBoard> m_open;
};

TEST_F(OffBoardBoardsTest, ThePickerAndTheAddMenuListTheBoardsOnceTheStoreHasReadThem)
{
    OffBoardPage page(m_issues, m_hidden, m_auth, m_preferences, m_avatars, acme, std::nullopt,
                      workloadviews::boardList(m_projects), nullptr, nullptr);
    workloadviews::followBoardList(m_projects, page.model());
    page.resize(900, 600);
    page.show();
    EXPECT_TRUE(page.model().boards().isEmpty());
    // With no boards the picker holds its first entry alone, without the divider.
    EXPECT_EQ(page.boardPicker()->count(), 1);
    EXPECT_FALSE(page.addButton()->isEnabled());

    // Spying starts after the page is set up, so only signals caused by the load count.
    QSignalSpy summary(&page.model(), &OffBoardModel::summaryChanged);
    async::runToCompletion(m_projects.loadBoardList(acme));
    ASSERT_NE(m_projects.boardList(acme), nullptr);
    EXPECT_GE(summary.count(), 1);

    const QList<OrgBoard> boards = page.model().boards();
    EXPECT_EQ(byNumber(boards), byNumber(m_open));
    // The picker: "Not on any board", a divider, then one entry per board in the store's order.
    ASSERT_EQ(page.boardPicker()->count(), boards.size() + 2);
    EXPECT_EQ(page.boardPicker()->itemText(0), QStringLiteral("Not on any board"));
    // QComboBox marks a separator item with this text under the accessible description role.
    EXPECT_EQ(page.boardPicker()->itemData(1, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("separator"));
    // Entries 0 and 1 are taken, so board i sits at i + 2: with two boards the picker counts four
    // entries and the boards are at 2 and 3.
    for (qsizetype i = 0; i < boards.size(); ++i) {
        EXPECT_EQ(page.boardPicker()->itemText(int(i) + 2), QStringLiteral("Not on ") + boards.at(i).title);
        EXPECT_EQ(page.boardPicker()->itemData(int(i) + 2).toLongLong(), boards.at(i).number);
    }
    // The add menu of a selected row offers the same boards.
    page.model().setSelection({QStringLiteral("I_1")});
    EXPECT_TRUE(page.addButton()->isEnabled());
    QMenu *menu = page.addButton()->menu();
    // Emitting the signal by hand stands in for opening the menu: whatever fills it on opening
    // runs, and no popup appears.
    Q_EMIT menu->aboutToShow();
    QStringList titles;
    for (const QAction *action : menu->actions())
        titles.append(action->text());
    QStringList expected;
    for (const OrgBoard &board : boards)
        expected.append(board.title);
    EXPECT_EQ(titles, expected);
}

TEST_F(OffBoardBoardsTest, AnotherOwnersListLeavesThePageAlone)
{
    OffBoardPage page(m_issues, m_hidden, m_auth, m_preferences, m_avatars, QStringLiteral("ACME"), std::nullopt,
                      workloadviews::boardList(m_projects), nullptr, nullptr);
    workloadviews::followBoardList(m_projects, page.model());
    QSignalSpy summary(&page.model(), &OffBoardModel::summaryChanged);
    QSignalSpy lists(&m_projects, &ProjectStore::boardListChanged);
    // The signed-in person's own boards: another owner's list.
    async::runToCompletion(m_projects.loadBoardList(QStringLiteral("mara")));
    // The store did announce a list, so the zero summary count below means the page ignored it,
    // not that nothing happened.
    ASSERT_EQ(lists.count(), 1);
    EXPECT_EQ(lists.first().first().toString(), u"mara");
    EXPECT_EQ(summary.count(), 0);
    EXPECT_TRUE(page.model().boards().isEmpty());
    // The owner compares ignoring letter case, as GitHub compares logins.
    async::runToCompletion(m_projects.loadBoardList(acme));
    EXPECT_GE(summary.count(), 1);
    EXPECT_EQ(byNumber(page.model().boards()), byNumber(m_open));
}

TEST_F(OffBoardBoardsTest, TheSelectionBarOffersTriageOnlyWhenSomeoneProvidesIt)
{
    OffBoardPage page(m_issues, m_hidden, m_auth, m_preferences, m_avatars, acme, std::nullopt,
                      workloadviews::boardList(m_projects), nullptr, nullptr);
    // Without a callback no button is added, so the one found further down comes from the second
    // call.
    workloadviews::addTriageButton(nullptr, page);
    EXPECT_EQ(page.selectionBar()->findChild<QPushButton *>(QStringLiteral("triage")), nullptr);

    QList<std::pair<QString, QStringList>> asked;
    QWidget *over = nullptr;
    workloadviews::addTriageButton(
        [&](const QString &org, const QStringList &ids, QWidget *parent) {
            asked.append({org, ids});
            over = parent;
        },
        page);
    auto *triage = page.selectionBar()->findChild<QPushButton *>(QStringLiteral("triage"));
    ASSERT_NE(triage, nullptr);
    // The second id belongs to no row; it must be gone from what the callback receives.
    page.model().setSelection({QStringLiteral("I_1"), QStringLiteral("not shown")});
    triage->click();
    // Only the shown issues of the selection are triaged.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first, acme);
    EXPECT_EQ(asked.first().second, QStringList{QStringLiteral("I_1")});
    // The callback gets the page itself as the parent widget.
    EXPECT_EQ(over, &page);
}

} // namespace
