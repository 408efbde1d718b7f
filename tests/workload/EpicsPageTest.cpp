// The epics page offscreen: a failed first sync shows its sentence with "Try Again" (which asks for
// the sync again) instead of spinning for ever, and the list unfolds an epic and opens an issue.
#include "workload/EpicsPage.h"

#include "issues/ItemSelections.h"
#include "issues/IssueListFixture.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"

#include <QCheckBox>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class EpicsPageTest : public IssueListFixture
{
protected:
    AvatarCache m_avatars;
};

TEST_F(EpicsPageTest, AFailedFirstSyncShowsTheErrorAndTryAgainAsksOnceMore)
{
    int syncs = 0;
    EpicsPage page(m_issues, m_configs, m_avatars, acme, nullptr,
                   [&syncs](const QString &org, CancellationToken) { syncs += org == u"acme" ? 1 : 0; });
    page.show();
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(page.shownContent(), EpicsModel::Content::Loading);

    m_issues.setError(acme, QStringLiteral("GitHub timed out. Try again in a moment."));
    EXPECT_EQ(page.shownContent(), EpicsModel::Content::Failed);
    EXPECT_EQ(page.errorText(), QStringLiteral("GitHub timed out. Try again in a moment."));
    QTest::mouseClick(page.tryAgainButton(), Qt::LeftButton);
    EXPECT_EQ(syncs, 2);

    setIssues({record(QStringLiteral("A"), 1, 1)});
    page.model().settle();
    EXPECT_EQ(page.shownContent(), EpicsModel::Content::Empty);
    EXPECT_EQ(page.countText(), QStringLiteral("0 epics"));
}

TEST_F(EpicsPageTest, UnfoldingAnEpicAndOpeningASubIssue)
{
    IssueRecord parent = record(QStringLiteral("E1"), 10, 1);
    IssueRecord a = record(QStringLiteral("A"), 11, 2);
    a.parentID = QStringLiteral("E1");
    setIssues({parent, a});
    std::optional<DetailSelection> opened;
    EpicsPage page(m_issues, m_configs, m_avatars, acme, [&opened](const DetailSelection &s) { opened = s; }, nullptr);
    page.resize(700, 400);
    page.show();
    page.model().settle();
    ASSERT_EQ(page.shownContent(), EpicsModel::Content::List);
    EXPECT_EQ(page.countText(), QStringLiteral("1 epic"));

    const QModelIndex epic = page.model().index(0);
    const QRect fold = page.delegate()->controlRect(page.list()->visualRect(epic), epic, EpicsModel::ExpandedRole);
    ASSERT_FALSE(fold.isEmpty());
    QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, fold.center());
    ASSERT_EQ(page.model().rowCount(), 2);
    EXPECT_FALSE(opened.has_value()); // folding opens nothing

    const QModelIndex sub = page.model().index(1);
    QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, page.list()->visualRect(sub).center());
    ASSERT_TRUE(opened.has_value());
    const auto *issue = opened->as<IssueReferenceSelection>();
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->reference.id, QStringLiteral("A"));
}

} // namespace
