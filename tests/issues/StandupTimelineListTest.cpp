// The timeline list offscreen, driven as a user would: clicks land where the rows paint their
// picture, title and fold toggle, and what a row shows is read from its delegate.
#include "issues/StandupTimelineList.h"

#include "TimelineEntries.h"

#include "issues/ItemSelections.h"
#include "org/OrgSelections.h"
#include "ui/AvatarCache.h"
#include "ui/ChartPalette.h"
#include "ui/RowList.h"
#include "support/DigitsOfOneWidth.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using Kind = StandupItem::Kind;

//! A list of the sample entries, shown wide enough for its titles.
std::unique_ptr<StandupTimelineList> shownList(StandupTimelineList::Options options, AvatarCache &avatars)
{
    auto list = std::make_unique<StandupTimelineList>(QStringLiteral("acme"), timelineEntries(), options, avatars);
    list->resize(640, list->sizeHint().height());
    list->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    return list;
}

RowContent shown(const StandupTimelineList &list, int row)
{
    return list.delegate()->content(list.model()->index(row));
}

QStringList titles(const StandupTimelineList &list)
{
    QStringList out;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        out.append(shown(list, row).title);
    return out;
}

//! Clicks the middle of where row `row` paints the control writing `role`.
void click(const StandupTimelineList &list, int row, int role)
{
    const QModelIndex index = list.model()->index(row);
    const QRect rect = list.delegate()->controlRect(list.list()->visualRect(index), index, role);
    ASSERT_FALSE(rect.isEmpty()) << "row " << row << " paints no control for role " << role;
    QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

TEST(StandupTimelineList, ShowingAllCommitsListsThemAndOffersNoFold)
{
    AvatarCache avatars;
    const auto list = shownList({true, true}, avatars);
    ASSERT_EQ(list->model()->rowCount(), 5);
    EXPECT_EQ(titles(*list), (QStringList{"Fix the timeout", "Issue 1", "Fix the timeout", "Fix the timeout",
                                          "Fix the timeout"}));
    const RowContent run = shown(*list, 2);
    EXPECT_EQ(list->model()->rowAt(list->model()->index(2))->item.kind, Kind::Commits);
    EXPECT_EQ(run.symbol, QStringLiteral("smallcircle.filled.circle"));
    ASSERT_EQ(run.lines.size(), 3);
    EXPECT_TRUE(run.lines[1].startsWith(QStringLiteral("Second · ola · "))) << run.lines[1].toStdString();
    EXPECT_TRUE(run.trailing.isEmpty());
    EXPECT_TRUE(run.detail.startsWith(QStringLiteral("3 commits · api#7 · to "))) << run.detail.toStdString();
    EXPECT_TRUE(run.avatar.has_value());
    EXPECT_EQ(run.avatarToolTip, QStringLiteral("ola"));
    EXPECT_EQ(shown(*list, 4).lines.size(), 1);
    // The run's three lines make its row taller than a row of one entry.
    EXPECT_GT(list->list()->visualRect(list->model()->index(2)).height(),
              list->list()->visualRect(list->model()->index(3)).height());
}

TEST(StandupTimelineList, FoldedRunsUnfoldOnTheirToggleAndALoneCommitIsTitledByItsMessage)
{
    AvatarCache avatars;
    const auto list = shownList({false, false}, avatars);
    ASSERT_EQ(list->model()->rowCount(), 5);
    EXPECT_EQ(shown(*list, 4).title, QStringLiteral("Lone"));
    EXPECT_TRUE(shown(*list, 4).trailing.isEmpty());
    EXPECT_FALSE(shown(*list, 0).avatar.has_value());
    EXPECT_TRUE(list->delegate()
                    ->controlRect(list->list()->visualRect(list->model()->index(0)), list->model()->index(0),
                                  timelineroles::Person)
                    .isEmpty());

    ASSERT_EQ(shown(*list, 2).trailing.size(), 1);
    EXPECT_EQ(shown(*list, 2).trailing[0].toolTip, QStringLiteral("List the commits"));
    EXPECT_EQ(shown(*list, 2).trailing[0].symbol, QStringLiteral("chevron.right"));
    EXPECT_TRUE(digitsOfOneWidth(list->delegate()->timeFont())) << "the times stand in a column";
    EXPECT_TRUE(shown(*list, 2).lines.isEmpty());
    const int foldedHeight = list->list()->visualRect(list->model()->index(2)).height();
    const int foldedList = list->list()->sizeHint().height();

    click(*list, 2, timelineroles::Unfolded);
    QCoreApplication::processEvents();
    ASSERT_EQ(list->model()->rowCount(), 5);
    ASSERT_EQ(shown(*list, 2).lines.size(), 3);
    EXPECT_EQ(shown(*list, 2).trailing[0].toolTip, QStringLiteral("Fold the commits"));
    EXPECT_EQ(shown(*list, 2).trailing[0].symbol, QStringLiteral("chevron.down")) << "turned down while unfolded";
    EXPECT_TRUE(list->unfolded().contains(list->items()[2].identity()));
    // The row and the list grow to show the commits.
    EXPECT_GT(list->list()->visualRect(list->model()->index(2)).height(), foldedHeight);
    EXPECT_GT(list->list()->sizeHint().height(), foldedList);

    click(*list, 2, timelineroles::Unfolded);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(*list, 2).lines.isEmpty());
    EXPECT_EQ(list->list()->visualRect(list->model()->index(2)).height(), foldedHeight);
    EXPECT_EQ(list->list()->sizeHint().height(), foldedList);
}

TEST(StandupTimelineList, PicturesOpenThePersonAndTitlesTheItem)
{
    AvatarCache avatars;
    const auto list = shownList({true, true}, avatars);
    QList<DetailSelection> opened;
    QList<QUrl> visited;
    list->setNavigate([&opened](const DetailSelection &selection) { opened.append(selection); });
    list->setUrlOpener([&visited](const QUrl &url) { visited.append(url); });

    click(*list, 1, timelineroles::Person);
    click(*list, 0, timelineroles::Link);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], DetailSelection(PersonSelection{QStringLiteral("mara")}));
    // The title opens the pull request's page inside the application, not GitHub.
    EXPECT_EQ(opened[1], StandupTimelineList::destination(list->org(), list->items()[0]));
    ASSERT_TRUE(opened[1].as<PullRequestReferenceSelection>());
    EXPECT_EQ(opened[1].as<PullRequestReferenceSelection>()->reference.url, QUrl(QStringLiteral("https://github.com/acme/api/pull/7")));
    EXPECT_TRUE(visited.isEmpty());

    // Past the end of a title the row takes no click.
    const QModelIndex first = list->model()->index(0);
    const QRect row = list->list()->visualRect(first);
    const QRect title = list->delegate()->controlRect(row, first, timelineroles::Link);
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, QPoint(title.right() + 40, title.center().y()));
    EXPECT_TRUE(visited.isEmpty());
    EXPECT_EQ(opened.size(), 2);
}

TEST(StandupTimelineList, RowsShowTheirTimeInAColumnTheKindInItsColourAndTheVerdictAfterTheTitle)
{
    AvatarCache avatars;
    const auto list = shownList({false, false}, avatars);
    ASSERT_EQ(list->model()->rowCount(), 5);
    const struct
    {
        int row;
        Kind kind;
        QColor color;
        QString toolTip;
    } cases[] = {
        {0, Kind::Opened, chart::paletteColor(2), QStringLiteral("PR opened")},
        {1, Kind::IssueOpened, chart::paletteColor(4), QStringLiteral("Issue opened")},
        {2, Kind::Commits, chart::paletteColor(0), QStringLiteral("Commits")},
        {3, Kind::Review, chart::paletteColor(1), QStringLiteral("Approved")},
    };
    for (const auto &c : cases) {
        const QModelIndex index = list->model()->index(c.row);
        const QRect rect = list->list()->visualRect(index);
        const RowContent row = shown(*list, c.row);
        ASSERT_EQ(list->items()[c.row].kind, c.kind) << c.row;
        EXPECT_EQ(row.symbolColor, c.color) << c.row;
        const QRect symbol = list->delegate()->partRect(rect, index, RowDelegate::Part::Symbol);
        EXPECT_EQ(list->delegate()->toolTipAt(rect, index, symbol.center()), c.toolTip) << c.row;
        // The time stands in its own column before the symbol, not in the detail line.
        const QString time = timelineTimeText(list->items()[c.row].at);
        EXPECT_EQ(row.time, time) << c.row;
        EXPECT_FALSE(row.detail.contains(time)) << row.detail.toStdString();
        const QRect timeRect = list->delegate()->partRect(rect, index, RowDelegate::Part::Time);
        EXPECT_LT(timeRect.right(), symbol.left()) << c.row;
        // Never cut, whatever the locale's time looks like.
        EXPECT_GE(timeRect.width(), QFontMetrics(list->list()->font()).horizontalAdvance(time)) << c.row;
    }
    EXPECT_NE(shown(*list, 0).symbolColor, shown(*list, 1).symbolColor);

    // The opened pull request's approval stands after its title, with the reviews as its tooltip.
    const QModelIndex opened = list->model()->index(0);
    const QRect rect = list->list()->visualRect(opened);
    const RowContent row = shown(*list, 0);
    EXPECT_TRUE(row.pill.startsWith(QStringLiteral("Approved by @kim "))) << row.pill.toStdString();
    const QRect title = list->delegate()->partRect(rect, opened, RowDelegate::Part::Title);
    const QRect pill = list->delegate()->partRect(rect, opened, RowDelegate::Part::Pill);
    ASSERT_FALSE(pill.isEmpty());
    EXPECT_GT(pill.left(), title.right());
    EXPECT_TRUE(list->delegate()->toolTipAt(rect, opened, pill.center()).startsWith(QStringLiteral("Approved:\n@kim, ")));
    EXPECT_TRUE(shown(*list, 1).pill.isEmpty());
}

TEST(StandupTimelineList, ALineRunsThroughTheSymbolsAndStopsShortOfTheEnds)
{
    AvatarCache avatars;
    const auto list = shownList({true, false}, avatars);
    ASSERT_GE(list->model()->rowCount(), 2);
    const QImage shot = list->list()->viewport()->grab().toImage();
    const QModelIndex first = list->model()->index(0);
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1);
    const QRect firstRow = list->list()->visualRect(first);
    const QRect lastRow = list->list()->visualRect(last);
    const QRect symbol = list->delegate()->partRect(firstRow, first, RowDelegate::Part::Symbol);
    ASSERT_FALSE(symbol.isEmpty());
    const int x = symbol.center().x();
    const auto at = [&](int px, int y) { return shot.pixelColor(px, y); };
    // Between the first row's symbol and the next row, where nothing else is drawn.
    const int between = firstRow.bottom();
    EXPECT_NE(at(x, between), at(x - 6, between)) << "the line between two rows' symbols";
    EXPECT_EQ(at(x, firstRow.top() + 2), at(x - 6, firstRow.top() + 2)) << "nothing above the line's top";
    EXPECT_EQ(at(x, lastRow.bottom() - 2), at(x - 6, lastRow.bottom() - 2)) << "nothing below its bottom";
}
