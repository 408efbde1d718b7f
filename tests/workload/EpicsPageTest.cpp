// The epics page offscreen: a failed first sync shows its sentence with "Try Again" (which asks for
// the sync again) instead of spinning for ever, and the list unfolds an epic and opens an issue.
#include "workload/EpicsPage.h"

#include "issues/ItemSelections.h"
#include "harness/HarnessIndexSamples.h"
#include "harness/HarnessSettings.h"
#include "metrics/MetricsWindow.h"
#include "platform/WindowState.h"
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
    //! The cache file of acme/harness's index of `files` (path, text) at `commit`, which a harness
    //! store made afterwards reads.
    static void writeIndex(const QList<std::pair<QString, QString>> &files, const QString &commit)
    {
        writeHarnessIndex(acme, harnessIndexWith(files, commit));
    }

    AvatarCache m_avatars;
};

TEST_F(EpicsPageTest, AFailedFirstSyncShowsTheErrorAndTryAgainAsksOnceMore)
{
    int syncs = 0;
    EpicsPage page(m_issues, m_configs, nullptr, m_preferences, m_avatars, acme, QString(), nullptr,
                   [&syncs](const QString &org, int, CancellationToken) { syncs += org == u"acme" ? 1 : 0; });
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
    EpicsPage page(m_issues, m_configs, nullptr, m_preferences, m_avatars, acme, QString(),
                   [&opened](const DetailSelection &s) { opened = s; }, nullptr);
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

TEST_F(EpicsPageTest, TheSyncCoversTheWindowsMetricsWindowAndThePeriodBefore)
{
    const QString windowKey = WindowState::storedKey(u"main-3"_qs, metricsWindowSetting.name());
    const struct
    {
        std::optional<qint64> user;
        std::optional<qint64> window;
        qint64 days;
    } cases[] = {
        {std::nullopt, std::nullopt, 61}, // the last 30 days and the 30 before, and today
        {90, std::nullopt, 181},          // the user's choice where the window has none
        {90, 7, 15},                      // the window's own
    };
    for (const auto &c : cases) {
        c.user ? m_preferences.setValue(metricsWindowSetting.name(), *c.user) : m_preferences.remove(metricsWindowSetting.name());
        c.window ? m_preferences.setValue(windowKey, *c.window) : m_preferences.remove(windowKey);
        QList<int> days;
        EpicsPage page(m_issues, m_configs, nullptr, m_preferences, m_avatars, acme, u"main-3"_qs, nullptr,
                       [&days](const QString &, int asked, CancellationToken) { days.append(asked); });
        page.show();
        EXPECT_EQ(days, QList<int>{int(c.days)}) << c.days;
    }
}

TEST_F(EpicsPageTest, PlansAreCountedFromTheHarnessIndexAndFollowIt)
{
    IssueRecord parent = record(QStringLiteral("E1"), 10, 1);
    parent.repo = u"acme/api"_qs;
    IssueRecord child = record(QStringLiteral("A"), 11, 2);
    child.parentID = QStringLiteral("E1");
    setIssues({parent, child});
    harnesssettings::addHarness(m_configs, acme, u"acme/harness"_qs);
    // Two documents make acme/api#10 their subject with a summary; one has no summary, one only
    // mentions it.
    writeIndex({{u"plans/search.md"_qs, u"---\nsummary: Search for all\nissue: acme/api#10\n---\n# Search"_qs},
                {u"requirements/search.md"_qs, u"---\nsummary: What search needs\nissue: acme/api#10\n---\n# Needs"_qs},
                {u"plans/bare.md"_qs, u"---\nissue: acme/api#10\n---\n# Bare"_qs},
                {u"plans/other.md"_qs, u"---\nsummary: Other\n---\n# Other\nSee acme/api#10."_qs}},
               u"c1"_qs);
    HarnessStore harnesses(m_auth);
    EpicsPage page(m_issues, m_configs, &harnesses, m_preferences, m_avatars, acme, QString(), nullptr, nullptr);
    page.show();
    page.model().settle();
    ASSERT_EQ(page.model().rowCount(), 1);
    EXPECT_EQ(page.model().rowAt(page.model().index(0))->plans, 2);

    // A harness read afresh without them: the count follows, and no plans hides the label.
    writeIndex({{u"plans/other.md"_qs, u"---\nsummary: Other\n---\n# Other"_qs}}, u"c2"_qs);
    HarnessStore emptier(m_auth);
    EpicsPage without(m_issues, m_configs, &emptier, m_preferences, m_avatars, acme, QString(), nullptr, nullptr);
    without.model().settle();
    EXPECT_EQ(without.model().rowAt(without.model().index(0))->plans, 0);
}

} // namespace
