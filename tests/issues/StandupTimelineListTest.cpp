// The timeline list offscreen, driven as a user would: clicks land where the rows paint their
// picture, title and fold toggle, and what a row shows is read from its delegate.
#include "issues/StandupTimelineList.h"

#include "TimelineEntries.h"

#include "issues/ItemSelections.h"
#include "org/OrgSelections.h"
#include "ui/AvatarCache.h"
#include "ui/ChartPalette.h"
#include "platform/Theme.h"
#include "ui/Kit.h"
#include "ui/RowList.h"
#include "support/DigitsOfOneWidth.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Kind = StandupItem::Kind;

//! A list of the sample entries, shown wide enough for its titles.
std::unique_ptr<StandupTimelineList> shownList(StandupTimelineList::Options options, AvatarCache &avatars)
{
    // The first option lists every commit under its run, and the second shows people's pictures.
    // Tests pass them as a pair, so {false, true} means folded runs with pictures.
    auto list = std::make_unique<StandupTimelineList>(QStringLiteral("acme"), timelineEntries(), options, avatars);
    // Takes the height from the size hint so that the list has the height it asks for, which keeps
    // the rows within reach of the clicks.
    list->resize(640, list->sizeHint().height());
    list->show();
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    return list;
}

RowContent shown(const StandupTimelineList &list, int row)
{
    // Reads what the row would paint from the delegate, so a check sees the presentation and not
    // only the entry behind it.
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
    // visualRect gives viewport coordinates and controlRect works within that rectangle, which is
    // why the click goes to the viewport and not to the list widget itself.
    const QModelIndex index = list.model()->index(row);
    const QRect rect = list.delegate()->controlRect(list.list()->visualRect(index), index, role);
    // A failed ASSERT leaves only this helper. The calling test runs on, so its later checks may
    // fail as well.
    ASSERT_FALSE(rect.isEmpty()) << "row " << row << " paints no control for role " << role;
    QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

// The sample entries give five rows: an opened pull request, an opened issue, a run of three
// commits, a review and a lone commit. With all commits listed, even the lone commit is titled by
// its pull request, and its message moves to a line beneath.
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
    ASSERT_EQ(run.subLines.size(), 3);
    EXPECT_EQ(run.subLines[1].text, QStringLiteral("Second"));
    // Formats the expected time with the same function the list uses, so the check holds in any
    // locale or time zone.
    EXPECT_EQ(run.subLines[1].time, timelineTimeText(list->items()[2].commits[1].authoredAt));
    // This one commit brings 1204 of the run's first count. The run totals 1216 and 8, so the
    // other two commits together add the remaining 12 and 8.
    EXPECT_EQ(run.subLines[1].counts, (RowLineCounts{1204, 0}));
    // No trailing control means no fold toggle, since there is nothing left to unfold.
    EXPECT_TRUE(run.trailing.isEmpty());
    EXPECT_EQ(run.label, QStringLiteral("3 commits"));
    EXPECT_TRUE(run.detail.startsWith(QStringLiteral("api#7 · to "))) << run.detail.toStdString();
    // The run's counts are its commits' sums.
    EXPECT_EQ(run.counts, (RowLineCounts{1216, 8}));
    EXPECT_TRUE(run.avatar.has_value());
    EXPECT_EQ(run.avatarToolTip, QStringLiteral("ola"));
    // A single commit still gets its own line when all commits are listed, so the row has one line
    // and not none.
    EXPECT_EQ(shown(*list, 4).subLines.size(), 1);
    EXPECT_EQ(shown(*list, 4).detail, QStringLiteral("api#7"));
    // The run's three lines make its row taller than a row of one entry.
    EXPECT_GT(list->list()->visualRect(list->model()->index(2)).height(),
              list->list()->visualRect(list->model()->index(3)).height());
}

// Folding changes the height of a row, not the number of rows. Sizes are measured folded, then
// unfolded, then folded again, and the last must equal the first exactly.
TEST(StandupTimelineList, FoldedRunsUnfoldOnTheirToggleAndALoneCommitIsTitledByItsMessage)
{
    AvatarCache avatars;
    const auto list = shownList({false, false}, avatars);
    ASSERT_EQ(list->model()->rowCount(), 5);
    // Folded, the lone commit has no line beneath it to carry its message, so the message becomes
    // the title instead of the pull request's.
    EXPECT_EQ(shown(*list, 4).title, QStringLiteral("Lone"));
    EXPECT_TRUE(shown(*list, 4).trailing.isEmpty());
    EXPECT_FALSE(shown(*list, 0).avatar.has_value());
    // With pictures turned off the control is gone too, so there is no invisible area left that
    // would open a person.
    EXPECT_TRUE(list->delegate()
                    ->controlRect(list->list()->visualRect(list->model()->index(0)), list->model()->index(0),
                                  timelineroles::Person)
                    .isEmpty());

    ASSERT_EQ(shown(*list, 2).trailing.size(), 1);
    EXPECT_EQ(shown(*list, 2).trailing[0].toolTip, QStringLiteral("List the commits"));
    EXPECT_EQ(shown(*list, 2).trailing[0].symbol, QStringLiteral("chevron.right"));
    EXPECT_TRUE(digitsOfOneWidth(list->delegate()->timeFont())) << "the times stand in a column";
    EXPECT_TRUE(shown(*list, 2).subLines.isEmpty());
    // Both heights are taken before the click, as the row and the list are laid out anew
    // afterwards.
    const int foldedHeight = list->list()->visualRect(list->model()->index(2)).height();
    const int foldedList = list->list()->sizeHint().height();

    click(*list, 2, timelineroles::Unfolded);
    // Lets the pending layout run. Without it the rectangles read below could still be those of
    // the folded row.
    QCoreApplication::processEvents();
    // The three commits appear as lines inside row 2 and add no rows, so the indexes of later rows
    // stay as they were.
    ASSERT_EQ(list->model()->rowCount(), 5);
    ASSERT_EQ(shown(*list, 2).subLines.size(), 3);
    EXPECT_EQ(shown(*list, 2).trailing[0].toolTip, QStringLiteral("Fold the commits"));
    EXPECT_EQ(shown(*list, 2).trailing[0].symbol, QStringLiteral("chevron.down")) << "turned down while unfolded";
    // The open state is kept by the entry's identity and not by its row number.
    EXPECT_TRUE(list->unfolded().contains(list->items()[2].identity()));
    // The row and the list grow to show the commits.
    EXPECT_GT(list->list()->visualRect(list->model()->index(2)).height(), foldedHeight);
    EXPECT_GT(list->list()->sizeHint().height(), foldedList);

    click(*list, 2, timelineroles::Unfolded);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(*list, 2).subLines.isEmpty());
    // Equality, not merely a smaller value: folding must leave no extra space behind in the row,
    // and the next check asks the same of the list.
    EXPECT_EQ(list->list()->visualRect(list->model()->index(2)).height(), foldedHeight);
    EXPECT_EQ(list->list()->sizeHint().height(), foldedList);
}

TEST(StandupTimelineList, PicturesOpenThePersonAndTitlesTheItem)
{
    AvatarCache avatars;
    const auto list = shownList({true, true}, avatars);
    QList<DetailSelection> opened;
    QList<QUrl> visited;
    // Both routes are recorded, so the test can tell a page opened inside the application from an
    // address sent to the browser.
    list->setNavigate([&opened](const DetailSelection &selection) { opened.append(selection); });
    list->setUrlOpener([&visited](const QUrl &url) { visited.append(url); });

    // The clicks go to different rows, the picture of row 1 and then the title of row 0, and the
    // order of the selections follows them.
    click(*list, 1, timelineroles::Person);
    click(*list, 0, timelineroles::Link);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], DetailSelection(PersonSelection{QStringLiteral("mara")}));
    // The title opens the pull request's page inside the application, not GitHub.
    EXPECT_EQ(opened[1], StandupTimelineList::destination(list->org(), list->items()[0]));
    ASSERT_TRUE(opened[1].as<PullRequestReferenceSelection>());
    // The selection does carry the GitHub address, but as data for the page. The empty visited
    // list below shows that it was not opened.
    EXPECT_EQ(opened[1].as<PullRequestReferenceSelection>()->reference.url, QUrl(QStringLiteral("https://github.com/acme/api/pull/7")));
    EXPECT_TRUE(visited.isEmpty());

    // Past the end of a title the row takes no click.
    const QModelIndex first = list->model()->index(0);
    const QRect row = list->list()->visualRect(first);
    const QRect title = list->delegate()->controlRect(row, first, timelineroles::Link);
    // Clicks 40 pixels to the right of the title at the same height, still in row 0. Both lists
    // must stay as they were.
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, QPoint(title.right() + 40, title.center().y()));
    EXPECT_TRUE(visited.isEmpty());
    EXPECT_EQ(opened.size(), 2);
}

TEST(StandupTimelineList, RowsShowTheirTimeInAColumnTheKindInItsColourAndTheVerdictAfterTheTitle)
{
    AvatarCache avatars;
    const auto list = shownList({false, false}, avatars);
    ASSERT_EQ(list->model()->rowCount(), 5);
    // Expected looks by row. The tooltip of a review names its verdict, Approved, and not its
    // kind. The lone commit in row 4 is of a kind already covered by row 2.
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
        // Asks for the tooltip at the centre of the symbol, so this also checks that the symbol's
        // rectangle and its hover area agree.
        EXPECT_EQ(list->delegate()->toolTipAt(rect, index, symbol.center()), c.toolTip) << c.row;
        // The time stands in its own column before the symbol, not in the detail line.
        const QString time = timelineTimeText(list->items()[c.row].at);
        EXPECT_EQ(row.time, time) << c.row;
        EXPECT_FALSE(row.detail.contains(time)) << row.detail.toStdString();
        const QRect timeRect = list->delegate()->partRect(rect, index, RowDelegate::Part::Time);
        // QRect::right() is the last column that still belongs to the time, so a smaller value
        // than the symbol's left edge means that the two do not overlap.
        EXPECT_LT(timeRect.right(), symbol.left()) << c.row;
        // Never cut, whatever the locale's time looks like.
        EXPECT_GE(timeRect.width(), QFontMetrics(list->list()->font()).horizontalAdvance(time)) << c.row;
    }
    // The table compares with palette entries, which would also pass if two of those were the same
    // colour. This line makes sure that the two kinds really look different.
    EXPECT_NE(shown(*list, 0).symbolColor, shown(*list, 1).symbolColor);

    // The opened pull request's approval stands after its title, with the reviews as its tooltip.
    const QModelIndex opened = list->model()->index(0);
    const QRect rect = list->list()->visualRect(opened);
    const RowContent row = shown(*list, 0);
    // Only the start is compared, as the rest of the text follows the name.
    EXPECT_TRUE(row.pill.startsWith(QStringLiteral("Approved by @kim "))) << row.pill.toStdString();
    const QRect title = list->delegate()->partRect(rect, opened, RowDelegate::Part::Title);
    const QRect pill = list->delegate()->partRect(rect, opened, RowDelegate::Part::Pill);
    ASSERT_FALSE(pill.isEmpty());
    EXPECT_GT(pill.left(), title.right());
    // The tooltip has a heading and then one reviewer to a line, so the name comes after the line
    // break.
    EXPECT_TRUE(list->delegate()->toolTipAt(rect, opened, pill.center()).startsWith(QStringLiteral("Approved:\n@kim, ")));
    // An issue has no reviews, so its row has no pill.
    EXPECT_TRUE(shown(*list, 1).pill.isEmpty());
}

TEST(StandupTimelineList, ALineRunsThroughTheSymbolsAndStopsShortOfTheEnds)
{
    AvatarCache avatars;
    const auto list = shownList({true, false}, avatars);
    ASSERT_GE(list->model()->rowCount(), 2);
    // Pixels are needed here because the line is drawn between rows and is not one of the parts
    // whose rectangles the delegate reports.
    const QImage shot = list->list()->viewport()->grab().toImage();
    const QModelIndex first = list->model()->index(0);
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1);
    const QRect firstRow = list->list()->visualRect(first);
    const QRect lastRow = list->list()->visualRect(last);
    const QRect symbol = list->delegate()->partRect(firstRow, first, RowDelegate::Part::Symbol);
    ASSERT_FALSE(symbol.isEmpty());
    // The line runs through the centre of the symbols, so this column crosses it. The column six
    // pixels to the left serves as the background to compare with, and no fixed colour has to be
    // known.
    const int x = symbol.center().x();
    const auto at = [&](int px, int y) { return shot.pixelColor(px, y); };
    // Between the first row's symbol and the next row, where nothing else is drawn.
    const int between = firstRow.bottom();
    EXPECT_NE(at(x, between), at(x - 6, between)) << "the line between two rows' symbols";
    // Two pixels inside the top of the first row the two columns must match, as the line begins at
    // the first symbol and not at the edge of the list.
    EXPECT_EQ(at(x, firstRow.top() + 2), at(x - 6, firstRow.top() + 2)) << "nothing above the line's top";
    // The same check at the other end: the line stops at the last symbol and does not run to the
    // bottom of its row.
    EXPECT_EQ(at(x, lastRow.bottom() - 2), at(x - 6, lastRow.bottom() - 2)) << "nothing below its bottom";
}

TEST(StandupTimelineList, WithoutAPageStackASubjectOpensNothing)
{
    AvatarCache avatars;
    const auto list = shownList({false, true}, avatars);
    QList<QUrl> visited;
    // No navigate callback is set, but the opener is. If a click fell back to the browser, it
    // would be recorded here.
    list->setUrlOpener([&visited](const QUrl &url) { visited.append(url); });
    // Row 0 is a pull request and row 1 an issue, so both kinds of subject are tried.
    for (int row : {0, 1})
        click(*list, row, timelineroles::Link);
    EXPECT_TRUE(visited.isEmpty()) << "a subject never goes to GitHub in the page's stead";
}

// One line: label, subject, detail, counts, badge and fold button, left to right on one baseline.
TEST(StandupTimelineList, ARowReadsOnOneLineInItsOrder)
{
    AvatarCache avatars;
    const auto list = shownList({false, false}, avatars);
    using Part = RowDelegate::Part;
    // The parts expected in each row, from left to right. A row has either a pill or counts here:
    // the pull request shows its approval, and the commit rows show their lines.
    const struct
    {
        int row;
        QString label;
        QList<Part> order;
    } cases[] = {
        {0, QStringLiteral("Opened"), {Part::Label, Part::Title, Part::Detail, Part::Pill}},
        {2, QStringLiteral("3 commits"), {Part::Label, Part::Title, Part::Detail, Part::Counts}},
        {4, QStringLiteral("Committed"), {Part::Label, Part::Title, Part::Detail, Part::Counts}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        const QModelIndex index = list->model()->index(c.row);
        const QRect rect = list->list()->visualRect(index);
        EXPECT_EQ(shown(*list, c.row).label, c.label);
        const QRect symbol = list->delegate()->partRect(rect, index, Part::Symbol);
        // Holds the right edge of the part before. It starts at the symbol, so the label must
        // already stand clear of it.
        int right = symbol.right();
        for (const Part part : c.order) {
            const QRect at = list->delegate()->partRect(rect, index, part);
            ASSERT_FALSE(at.isEmpty()) << int(part);
            // Strictly greater, so two neighbouring parts may not share even one column of pixels.
            EXPECT_GT(at.left(), right) << int(part);
            // Every part stands beside the symbol, not on a line beneath it.
            EXPECT_LE(at.top(), symbol.bottom()) << int(part);
            // Together with the check above, this means that the part and the symbol overlap in
            // height. That allows for parts of different heights on one line.
            EXPECT_GE(at.bottom(), symbol.top()) << int(part);
            right = at.right();
        }
        // The label is never cut.
        EXPECT_GE(list->delegate()->partRect(rect, index, Part::Label).width(),
                  QFontMetrics(theme::font(TextStyle::Callout, QFont::Medium)).horizontalAdvance(c.label));
    }
    // The run's fold button comes after its counts, on the same line.
    const QModelIndex run = list->model()->index(2);
    const QRect runRect = list->list()->visualRect(run);
    const QRect fold = list->delegate()->controlRect(runRect, run, timelineroles::Unfolded);
    // The fold button is a control and not one of the parts in the table, so its place after the
    // counts is checked separately.
    EXPECT_GT(fold.left(), list->delegate()->partRect(runRect, run, Part::Counts).right());
    EXPECT_EQ(fold.size(), QSize(16, 16)) << "clickable as a whole";
    EXPECT_LE(fold.top(), list->delegate()->partRect(runRect, run, Part::Title).bottom());
    // Only commit rows count lines.
    EXPECT_FALSE(shown(*list, 0).counts.has_value());
    // Row 0 has no counts, and its rectangle for them is empty, so no gap is kept for them.
    EXPECT_TRUE(list->delegate()->partRect(list->list()->visualRect(list->model()->index(0)), list->model()->index(0), Part::Counts).isEmpty());
    EXPECT_TRUE(digitsOfOneWidth(kit::withMonospacedDigits(theme::font(TextStyle::Caption))));
}

TEST(StandupTimelineList, ALongSubjectGivesWayAfterTheDetailAndShowsWholeOnHover)
{
    AvatarCache avatars;
    const auto list = shownList({false, false}, avatars);
    const QModelIndex index = list->model()->index(0);
    using Part = RowDelegate::Part;
    const QString title = shown(*list, 0).title;
    const int whole = QFontMetrics(theme::font(TextStyle::Callout)).horizontalAdvance(title);
    // The delegate works out its parts from the rectangle it is given, so different widths can be
    // tried without resizing the list. At 2000 pixels nothing is cut.
    const QRect wide(0, 0, 2000, list->list()->visualRect(index).height());
    EXPECT_GE(list->delegate()->partRect(wide, index, Part::Title).width(), whole);
    const int detailWhole = list->delegate()->partRect(wide, index, Part::Detail).width();

    // Short of room, the detail shrinks first; then the subject, while the label and badge stay whole.
    const int label = list->delegate()->partRect(wide, index, Part::Label).width();
    const int pill = list->delegate()->partRect(wide, index, Part::Pill).width();
    // Removes half the detail's width from what the row needs. If the pill ends at 500 and the
    // detail is 120 wide, the row gets 440: the detail can give up the missing 60 and the title
    // stays whole.
    const QRect tight(0, 0, list->delegate()->partRect(wide, index, Part::Pill).right() - detailWhole / 2, wide.height());
    EXPECT_GE(list->delegate()->partRect(tight, index, Part::Title).width(), whole);
    EXPECT_LT(list->delegate()->partRect(tight, index, Part::Detail).width(), detailWhole);
    // The right edge is the last column inside the pill, so one is added to turn it into the width
    // the whole row needs.
    const int natural = list->delegate()->partRect(wide, index, Part::Pill).right() + 1;
    // Too narrow even without any detail. With a need of 501, a detail of 120 and a title of 100,
    // the row gets 331, so the title must give up space as well.
    const QRect narrow(0, 0, natural - detailWhole - whole / 2, wide.height());
    EXPECT_LT(list->delegate()->partRect(narrow, index, Part::Title).width(), whole);
    EXPECT_EQ(list->delegate()->partRect(narrow, index, Part::Label).width(), label);
    EXPECT_EQ(list->delegate()->partRect(narrow, index, Part::Pill).width(), pill);
    // Shrinking has to be enough: the pill still ends inside the narrow row and is not pushed past
    // its edge.
    EXPECT_LE(list->delegate()->partRect(narrow, index, Part::Pill).right(), narrow.right());
    // The subject's tooltip is its whole text.
    const QRect at = list->delegate()->partRect(narrow, index, Part::Title);
    EXPECT_EQ(list->delegate()->toolTipAt(narrow, index, at.center()), QStringLiteral("Fix the timeout"));
}

// Runs once without and once with pictures. The column of pictures takes 30 pixels, so everything
// after it moves by that much: the commit times from 80 to 110, the symbol's centre from 59 to 89.
TEST(StandupTimelineList, CommitLinesStandInColumnsUnderTheTextAndOpenTheirCommit)
{
    AvatarCache avatars;
    for (const bool withAvatars : {false, true}) {
        SCOPED_TRACE(withAvatars);
        const auto list = shownList({true, withAvatars}, avatars);
        QList<QUrl> visited;
        list->setUrlOpener([&visited](const QUrl &url) { visited.append(url); });
        const QModelIndex run = list->model()->index(2);
        const QRect rect = list->list()->visualRect(run);
        const int indent = withAvatars ? 110 : 80;
        const RowDelegate &delegate = *list->delegate();
        using Part = RowDelegate::Part;
        // The timeline's line runs through the symbols' centres.
        EXPECT_NEAR(delegate.partRect(rect, run, Part::Symbol).center().x() - rect.left(), withAvatars ? 89 : 59, 1);
        for (int line = 0; line < 3; ++line) {
            SCOPED_TRACE(line);
            const QRect time = delegate.subLineRect(rect, run, line, Part::SubLineTime);
            const QRect text = delegate.subLineRect(rect, run, line, Part::SubLineText);
            const QRect counts = delegate.subLineRect(rect, run, line, Part::SubLineCounts);
            // The same left edge for each of the three lines is what makes the times a column. It
            // lies 21 pixels right of the symbol's centre, with or without pictures.
            EXPECT_EQ(time.left() - rect.left(), indent);
            EXPECT_GE(time.width(), 40);
            EXPECT_GT(text.left(), time.right());
            EXPECT_GT(counts.left(), text.right());
            // Equal tops put the time and the message of a commit on the same line.
            EXPECT_EQ(text.top(), time.top());
            EXPECT_GT(time.top(), delegate.partRect(rect, run, Part::Title).bottom()) << "beneath the row's line";
            // The first line has none before it to compare with. The later ones must begin below
            // the end of the line above.
            if (line > 0) {
                EXPECT_GT(time.top(), delegate.subLineRect(rect, run, line - 1, Part::SubLineTime).bottom());
            }
        }
        EXPECT_TRUE(delegate.subLineRect(rect, run, 3, Part::SubLineTime).isEmpty());

        const QRect second = delegate.subLineRect(rect, run, 1, Part::SubLineText);
        EXPECT_EQ(delegate.toolTipAt(rect, run, second.center()), QStringLiteral("Open the commit on GitHub"));
        // The second commit has an address, so its click is the one that must reach the opener.
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, second.center());
        // The third has no address: its message is its tooltip, and a click opens nothing.
        const QRect third = delegate.subLineRect(rect, run, 2, Part::SubLineText);
        EXPECT_EQ(delegate.toolTipAt(rect, run, third.center()), QStringLiteral("Third"));
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, third.center());
        // Compared after both clicks, so the single entry shows that the second line opened its
        // commit and the third added nothing.
        EXPECT_EQ(visited, (QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/commit/b2"))}));
    }
}

// The menu depends on the point as well as on the row: the picture offers the person, the subject
// offers its page, and the detail text offers nothing.
TEST(StandupTimelineList, ThePictureAndTheSubjectOfferToOpenElsewhere)
{
    AvatarCache avatars;
    const auto list = shownList({false, true}, avatars);
    const QModelIndex index = list->model()->index(0);
    const QRect rect = list->list()->visualRect(index);
    const RowDelegate &delegate = *list->delegate();
    const QPoint picture = delegate.controlRect(rect, index, timelineroles::Person).center();
    const QPoint subject = delegate.controlRect(rect, index, timelineroles::Link).center();
    const QPoint detail = delegate.partRect(rect, index, RowDelegate::Part::Detail).center();
    // Checked before setOpenElsewhere is called. The same point gives a menu further down, so it
    // is the missing callback that makes the difference.
    EXPECT_EQ(list->list()->menuFor(index, subject), nullptr) << "none where the window offers none";

    QList<DetailSelection> offered;
    list->setOpenElsewhere([&offered](QMenu &menu, const DetailSelection &destination) {
        offered.append(destination);
        menu.addAction(QStringLiteral("Open in New Tab"));
    });
    const struct
    {
        QPoint at;
        // Empty where no menu is expected. The loop derives both checks from it, the presence of
        // the menu and what the callback was offered.
        std::optional<DetailSelection> destination;
    } cases[] = {
        {picture, DetailSelection(PersonSelection{list->items()[0].person.login})},
        {subject, StandupTimelineList::destination(list->org(), list->items()[0])},
        {detail, std::nullopt},
    };
    for (const auto &c : cases) {
        // The list is shared by the cases, so it is emptied to make each comparison cover one
        // request only.
        offered.clear();
        const std::unique_ptr<QMenu> menu = list->list()->menuFor(index, c.at);
        EXPECT_EQ(menu != nullptr, c.destination.has_value());
        // For the detail the list must stay empty, which shows that the callback is not even asked
        // when the point has no destination.
        EXPECT_EQ(offered, c.destination ? QList<DetailSelection>{*c.destination} : QList<DetailSelection>{});
    }
}

// A list shown narrow first (a page not yet given its width) lays its rows out again as it widens,
// so their subjects are not cut to the first width.
TEST(StandupTimelineList, RowsFollowTheListsWidth)
{
    AvatarCache avatars;
    const auto list = shownList({false, false}, avatars);
    const QModelIndex index = list->model()->index(0);
    list->resize(300, list->height());
    // Lets the rows be laid out at 300 before the list widens. Without this step the narrow width
    // might never take effect and the test would prove little.
    QCoreApplication::processEvents();
    list->resize(1000, list->height());
    QCoreApplication::processEvents();
    // Runs the event loop for a moment longer, so that a layout put off by a timer can finish
    // before the rectangles are read.
    QTest::qWait(1);
    // The row must fill the viewport at its new width and not keep the one from the first layout.
    EXPECT_EQ(list->list()->visualRect(index).width(), list->list()->viewport()->width());
    EXPECT_GE(list->delegate()->partRect(list->list()->visualRect(index), index, RowDelegate::Part::Title).width(),
              QFontMetrics(theme::font(TextStyle::Callout)).horizontalAdvance(shown(*list, 0).title));
}
