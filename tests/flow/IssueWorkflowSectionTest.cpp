// The issue workflow section offscreen: what an organisation without a workflow sees, adding a
// status by name, and turning every status off.
#include "flow/IssueWorkflowSection.h"

#include "boards/ProjectStore.h"
#include "issues/IssueListFixture.h"
#include "issues/IssueWorkflowSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The tests work the section through its own widgets and then read the result back from its
// workflow, its rows or the stored configuration.
class IssueWorkflowSectionTest : public IssueListFixture
{
protected:
    // Not shown: showing it would load the organisation's boards.
    std::unique_ptr<IssueWorkflowSection> section()
    {
        // Each call builds a new section over the fixture's stores. Tests that need stored
        // settings or issues put them in place first, so that the section starts from them.
        return std::make_unique<IssueWorkflowSection>(m_configs, m_issues, m_projects, m_preferences, acme);
    }

    // Keeps the order of the rows, so comparing the result checks their order as well as their
    // names.
    QStringList rowNames(const IssueWorkflowSection &s) const
    {
        QStringList names;
        for (const workflowrows::StatusRow &row : s.rows())
            names.append(row.name);
        return names;
    }

    // Built from members of the base fixture, which exist before this one and are destroyed after
    // it.
    ProjectStore m_projects{m_auth, m_activity, m_accounts};
};

} // namespace

TEST_F(IssueWorkflowSectionTest, StartsFromTheDefaultWorkflow)
{
    auto s = section();
    EXPECT_EQ(s->boardPicker()->currentText(), QStringLiteral("Any board"));
    EXPECT_TRUE(s->fallBack()->isChecked());
    EXPECT_EQ(rowNames(*s), QStringList{QStringLiteral("In Progress")});
    ASSERT_EQ(s->statusToggles().size(), 1);
    EXPECT_TRUE(s->statusToggles().first()->isChecked());
    EXPECT_FALSE(s->showsExplanation());
    EXPECT_TRUE(s->showsAddRow());
    // Nothing is typed yet, so there is nothing to add.
    EXPECT_FALSE(s->addButton()->isEnabled());
}

TEST_F(IssueWorkflowSectionTest, AddsTrimmedNamesReplacingOneThatDiffersInCase)
{
    auto s = section();
    s->newStatus()->setText(QStringLiteral("   "));
    EXPECT_FALSE(s->addButton()->isEnabled());
    // Return reaches the section without going through the button, so the disabled button alone
    // would not stop an empty name. The set must stay as it was.
    QTest::keyClick(s->newStatus(), Qt::Key_Return);
    EXPECT_EQ(s->workflow().inProgressStatuses, QSet<QString>{QStringLiteral("In Progress")});

    // Trimmed, this is "in progress", which equals the existing "In Progress" but for case. The
    // new spelling takes the place of the old one, so the set still holds one name.
    s->newStatus()->setText(QStringLiteral("  in progress "));
    s->addButton()->click();
    EXPECT_EQ(s->workflow().inProgressStatuses, QSet<QString>{QStringLiteral("in progress")});
    EXPECT_TRUE(s->newStatus()->text().isEmpty());
    s->newStatus()->setText(QStringLiteral("In Review"));
    QTest::keyClick(s->newStatus(), Qt::Key_Return);
    EXPECT_EQ(s->workflow().inProgressStatuses, (QSet<QString>{QStringLiteral("in progress"), QStringLiteral("In Review")}));
    EXPECT_EQ(rowNames(*s), (QStringList{QStringLiteral("In Review"), QStringLiteral("in progress")}));
}

TEST_F(IssueWorkflowSectionTest, TurningEveryStatusOffLeavesTheExplanation)
{
    auto s = section();
    // With no board chosen and no history, a row exists only because its status counts. Turning
    // off the last one therefore removes the row too, and the explanation takes its place.
    s->statusToggles().first()->click();
    EXPECT_TRUE(s->workflow().inProgressStatuses.isEmpty());
    EXPECT_TRUE(s->rows().isEmpty());
    EXPECT_TRUE(s->showsExplanation());
    // Switching the fall-back off stores the whole workflow.
    s->fallBack()->click();
    // The stored workflow is optional, so it has to be there before the next line reads through
    // it.
    ASSERT_TRUE(m_configs.config(acme).get<IssueWorkflowSettings>().issueWorkflow);
    EXPECT_FALSE(m_configs.config(acme).get<IssueWorkflowSettings>().issueWorkflow->fallBackToPullRequests);
}

TEST_F(IssueWorkflowSectionTest, StatusesSeenInTheHistoryAreOfferedWithTheirMoves)
{
    IssueRecord moved = record(QStringLiteral("I1"), 1, 2);
    moved.createdAt = QDateTime::currentDateTimeUtc().addDays(-3);
    // Both moves name board 7, "Roadmap". This history is the only place where the section can
    // learn of that board, and it holds one move into each status.
    moved.statusChanges = {IssueStatusChange{moved.createdAt, QStringLiteral("Todo"), 7, QStringLiteral("Roadmap")},
                           IssueStatusChange{moved.createdAt.addDays(1), QStringLiteral("In Progress"), 7, QStringLiteral("Roadmap")}};
    setIssues({moved});
    auto s = section();
    // "In Progress" was seen in the history and also counts by default, yet it makes one row, not
    // two.
    EXPECT_EQ(s->rows().size(), 2);
    EXPECT_EQ(s->rows().first().moves, 1);
    // "Any board" comes first, followed by the one board seen in the moves.
    EXPECT_EQ(s->boardPicker()->count(), 2);
    EXPECT_EQ(s->boardPicker()->itemText(1), QStringLiteral("Roadmap"));
    s->boardPicker()->setCurrentIndex(1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // sends the signal itself.
    Q_EMIT s->boardPicker()->activated(1);
    EXPECT_EQ(s->workflow().projectNumber, 7);
    // With a board chosen, names can no longer be typed in.
    EXPECT_FALSE(s->showsAddRow());
}

TEST_F(IssueWorkflowSectionTest, AChosenBoardNobodyListsIsOfferedByNumberAndAnyBoardBringsBackTheAddRow)
{
    // Stored before the section is built, so board 12 is already chosen when it first fills its
    // picker.
    m_configs.updateSlice<IssueWorkflowSettings>(acme, [](IssueWorkflowSettings &settings) {
        IssueWorkflow workflow;
        workflow.projectNumber = 12;
        settings.issueWorkflow = workflow;
    });
    auto s = section();
    EXPECT_EQ(s->boardPicker()->currentText(), QStringLiteral("Project 12"));
    EXPECT_EQ(s->boardPicker()->count(), 2);
    EXPECT_FALSE(s->showsAddRow());
    // Not cached: the rows come from the in-progress set alone.
    EXPECT_EQ(rowNames(*s), QStringList{QStringLiteral("In Progress")});

    // Index 0 is "Any board". Choosing it clears the project number instead of storing a zero.
    s->boardPicker()->setCurrentIndex(0);
    Q_EMIT s->boardPicker()->activated(0);
    EXPECT_EQ(s->workflow().projectNumber, std::nullopt);
    EXPECT_EQ(s->boardPicker()->currentText(), QStringLiteral("Any board"));
    EXPECT_TRUE(s->showsAddRow());
}

TEST_F(IssueWorkflowSectionTest, AClickOnAStatusNameSwitchesItsToggleButNotOneBesideIt)
{
    auto s = section();
    ASSERT_EQ(s->statusToggles().size(), 1);
    QCheckBox *toggle = s->statusToggles().first();
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("In Progress"));
    QWidget *row = toggle->parentWidget();
    // The section is never shown, so the row gets its size by hand and its layout is run at once.
    // Without this the label's geometry would not be settled when the clicks are aimed by it.
    row->resize(400, 24);
    row->layout()->activate();
    const auto labels = row->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 1);
    QLabel *name = labels.first();
    ASSERT_EQ(name->text(), QStringLiteral("In Progress"));
    // Makes sure the first click misses the name: in a row 400 wide the label ends before 380, and
    // the click lands at 395.
    ASSERT_LT(name->geometry().right(), row->width() - 20);

    // Past the name's end the row is empty room: nothing changes.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, row->height() / 2));
    EXPECT_EQ(s->workflow().inProgressStatuses, QSet<QString>{QStringLiteral("In Progress")});

    // Switching the only status off empties the rows, so nothing after this click uses the row,
    // toggle or name pointers.
    QTest::mouseClick(row, Qt::LeftButton, {}, name->geometry().center());
    EXPECT_TRUE(s->workflow().inProgressStatuses.isEmpty());
    EXPECT_TRUE(s->rows().isEmpty());
}
