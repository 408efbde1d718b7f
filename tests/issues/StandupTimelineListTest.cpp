#include "issues/IssueTimeline.h"
#include "issues/StandupTimelineList.h"

#include "IssueSamples.h"

#include "org/OrgSelections.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Kind = StandupItem::Kind;

//! An issue whose pull request has a run of three commits, then a lone one after a review.
QList<StandupItem> entries()
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    record.author = QStringLiteral("mara");
    record.linkedPullRequests = {IssueLinkedPullRequest{7, QUrl(QStringLiteral("https://github.com/acme/api/pull/7")),
                                                        utc(2025, 3, 1, 8), std::nullopt, QStringLiteral("OPEN"), {}}};
    WorkLogPullRequest pull;
    pull.id = QStringLiteral("PR_7");
    pull.number = 7;
    pull.title = QStringLiteral("Fix the timeout");
    pull.url = QUrl(QStringLiteral("https://github.com/acme/api/pull/7"));
    pull.repo = QStringLiteral("acme/api");
    pull.author = QStringLiteral("ola");
    pull.createdAt = utc(2025, 3, 1, 8);
    pull.commits = {WorkLogCommit{utc(2025, 3, 2, 9), std::nullopt, QStringLiteral("First")},
                    WorkLogCommit{utc(2025, 3, 2, 10), std::nullopt, QStringLiteral("Second")},
                    WorkLogCommit{utc(2025, 3, 2, 11), std::nullopt, QStringLiteral("Third")},
                    WorkLogCommit{utc(2025, 3, 3, 11), std::nullopt, QStringLiteral("Lone")}};
    pull.reviews = {WorkLogReview{utc(2025, 3, 2, 12), QStringLiteral("kim")}};
    issuetimeline::Sources sources;
    sources.org = QStringLiteral("acme");
    sources.cachedPullRequest = [pull](const QString &, const QUrl &) { return std::optional(pull); };
    return issuetimeline::timelineItems(record, sources);
}

QStringList titles(const StandupTimelineList &list)
{
    QStringList out;
    for (const StandupTimelineRow *row : list.rows())
        out.append(row->titleButton()->text());
    return out;
}

} // namespace

TEST(StandupTimelineList, ShowingAllCommitsListsThemAndOffersNoFold)
{
    AvatarCache avatars;
    StandupTimelineList list(QStringLiteral("acme"), entries(), {true, true}, avatars);
    ASSERT_EQ(list.rows().size(), 5);
    EXPECT_EQ(titles(list), (QStringList{"Fix the timeout", "Issue 1", "Fix the timeout", "Fix the timeout",
                                         "Fix the timeout"}));
    const StandupTimelineRow *run = list.rows()[2];
    EXPECT_EQ(run->item().kind, Kind::Commits);
    EXPECT_EQ(run->commitLabels().size(), 3);
    EXPECT_TRUE(run->commitLabels()[1]->text().startsWith(QStringLiteral("Second")));
    EXPECT_EQ(run->foldButton(), nullptr);
    EXPECT_TRUE(run->actionLabel()->text().startsWith(QStringLiteral("ola pushed 3 commits · acme/api#7")));
    EXPECT_EQ(list.rows()[4]->commitLabels().size(), 1);
}

TEST(StandupTimelineList, FoldedRunsUnfoldOnTheirToggleAndALoneCommitIsTitledByItsMessage)
{
    AvatarCache avatars;
    StandupTimelineList list(QStringLiteral("acme"), entries(), {false, false}, avatars);
    ASSERT_EQ(list.rows().size(), 5);
    EXPECT_EQ(list.rows()[4]->titleButton()->text(), QStringLiteral("Lone"));
    EXPECT_EQ(list.rows()[4]->foldButton(), nullptr);
    EXPECT_EQ(list.rows()[0]->avatarButton(), nullptr);

    QToolButton *fold = list.rows()[2]->foldButton();
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(fold->toolTip(), QStringLiteral("List the commits"));
    EXPECT_TRUE(list.rows()[2]->commitLabels().isEmpty());
    fold->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(list.rows().size(), 5);
    EXPECT_EQ(list.rows()[2]->commitLabels().size(), 3);
    EXPECT_EQ(list.rows()[2]->foldButton()->toolTip(), QStringLiteral("Fold the commits"));
    EXPECT_TRUE(list.unfolded().contains(list.rows()[2]->item().identity()));
    list.rows()[2]->foldButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.rows()[2]->commitLabels().isEmpty());
}

TEST(StandupTimelineList, PicturesOpenThePersonAndTitlesTheItem)
{
    AvatarCache avatars;
    StandupTimelineList list(QStringLiteral("acme"), entries(), {true, true}, avatars);
    QList<DetailSelection> opened;
    QList<QUrl> visited;
    list.setNavigate([&opened](const DetailSelection &selection) { opened.append(selection); });
    list.setUrlOpener([&visited](const QUrl &url) { visited.append(url); });
    list.rows()[1]->avatarButton()->click();
    list.rows()[0]->titleButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], DetailSelection(PersonSelection{QStringLiteral("mara")}));
    EXPECT_EQ(visited, (QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/pull/7"))}));
}
