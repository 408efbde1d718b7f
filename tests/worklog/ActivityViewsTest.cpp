// The Activity page's painted views offscreen, driven with the pointer as a user would: the work
// log's hover card and where it sits, the menus of names, dots and bars, the threads' person cells,
// the reviews a person gave, and the punchcards' pictures.
#include "worklog/views/ActivityPage.h"
#include "worklog/views/ActivityViews.h"

#include "WorkLogSamples.h"
#include "support/PaintCount.h"

#include "dates/PeopleDates.h"
#include "dates/TimelineMarkView.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/ChartPalette.h"
#include "ui/PageScrollArea.h"
#include "worklog/Punchcard.h"
#include "worklog/ThreadLanes.h"
#include "worklog/WorkLogGrid.h"
#include "support/DigitsOfOneWidth.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHelpEvent>
#include <QToolTip>
#include <QMenu>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// The columns, the punchcards and the expected times share this zone, so midnight falls on a
// column edge wherever a case is laid out. With another zone here the events made by utc() would
// shift inside their days and the expected hours and dates would no longer match.
const QTimeZone zone = QTimeZone::utc();

// Without an avatar the person has no picture address at all, which is how a test leaves somebody
// out of the picture requests. The display name differs from the login, "Name of pat" for "pat",
// so a check on one can't pass by way of the other.
Person person(const QString &login, std::optional<QUrl> avatar = std::nullopt)
{
    return Person{login, QStringLiteral("Name of ") + login, avatar ? std::optional(LazyUrl(*avatar)) : std::nullopt};
}

// Columns are laid end to end from 1 March 2025, the end of one being the start of the next.
// days(3) gives 1 to 2, 2 to 3 and 3 to 4 March. Counts up to 30 stay within the month; 31 would
// ask for a 32 March.
QList<WorkLogColumn> days(int count)
{
    QList<WorkLogColumn> columns;
    for (int i = 0; i < count; ++i)
        columns.append({utc(2025, 3, 1 + i), utc(2025, 3, 2 + i)});
    return columns;
}

//! A day off is the faintest foreground at a third of its own opacity over the ground.
void expectDayOffShade(const QColor &off, const QColor &ground)
{
    const QColor shade = theme::color(ThemeColor::TextQuaternary);
    // The theme colour may itself be translucent, so the two opacities multiply. A shade of
    // opacity 0.2, for example, covers the ground at 0.35 × 0.2 = 0.07.
    const double alpha = 0.35 * shade.alphaF();
    // Ordinary source-over blending of one channel. At an alpha of 0.07, a black shade over a
    // white ground leaves 1 × 0.93 + 0 × 0.07 = 0.93.
    const auto blended = [&](double from, double over) { return from * (1 - alpha) + over * alpha; };
    // Channels run from 0 to 1 here while a drawn pixel holds 8 bits, so the tolerance is one and
    // a half steps of 255: enough for rounding, too little to let a visibly different opacity
    // through.
    EXPECT_NEAR(off.redF(), blended(ground.redF(), shade.redF()), 1.5 / 255);
    EXPECT_NEAR(off.greenF(), blended(ground.greenF(), shade.greenF()), 1.5 / 255);
    EXPECT_NEAR(off.blueF(), blended(ground.blueF(), shade.blueF()), 1.5 / 255);
}

//! What a menu offers, its dividers left out.
QStringList itemsOf(const QMenu *menu)
{
    // A null menu gives an empty list, so a place without a menu can be compared with {} in the
    // same way as one whose items are known.
    QStringList texts;
    if (menu)
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                texts.append(action->text());
    return texts;
}

//! Menus as a window with tabs offers them: "Dates and Time Off" for a person, and the items that
//! open a page elsewhere, which record what they were asked to open.
struct RecordingMenus
{
    QStringList dates;
    QStringList opened;

    // The actions keep a pointer to this recorder, so it must stay where it is and live for as
    // long as a menu made from it can be triggered. The person or pull request is captured by
    // value, because an action runs after the call that filled the menu has returned.
    ActivityMenus menus()
    {
        return {[this](QMenu &menu, const Person &who) {
                    // This item is added first, and several tests reach it through
                    // actions().first(). Putting another item before it would make them trigger
                    // the wrong action.
                    menu.addAction(QStringLiteral("Dates and Time Off"), [this, who] { dates.append(who.login); });
                    menu.addSeparator();
                    menu.addAction(QStringLiteral("Open in New Tab"), [this, who] { opened.append(QStringLiteral("person ") + who.login); });
                    menu.addAction(QStringLiteral("Open in New Window"), [this, who] { opened.append(QStringLiteral("person ") + who.login); });
                },
                [this](QMenu &menu, const WorkLogPullRequest &pull) {
                    menu.addAction(QStringLiteral("Open in New Tab"), [this, pull] { opened.append(QStringLiteral("pr ") + pull.id); });
                    menu.addAction(QStringLiteral("Open in New Window"), [this, pull] { opened.append(QStringLiteral("pr ") + pull.id); });
                }};
    }
};

// Tests call show() to fill and expose the view, then use dotPoint() to aim the pointer. The
// positions come from the view's current layout, so dotPoint() is meaningful only after show().
class WorkLogGridViewTest : public ::testing::Test
{
protected:
    //! One row of three day columns, the middle one holding one opened event `offset` from the
    //! cell's centre, the view 170 + 3 × 100 points wide.
    void show(QPointF offset, const QString &title = QStringLiteral("Fix retries"))
    {
        WorkLogPullRequest pull = samplePull(7);
        pull.title = title;
        const QList<WorkLogEvent> events = worklog::events(pull);
        // The lists after the person run parallel to the columns, one entry for each day: the
        // dots, whether it is a day off, and its mark. Only the middle day holds a dot, so its
        // neighbours serve as empty cells.
        WorkLogGridView::Row row{person(QStringLiteral("pat")), {{}, {PackedDot{events.first(), offset, 5}}, {}}, {false, false, false},
                                 {std::nullopt, std::nullopt, std::nullopt}};
        m_view.setContent(days(3), WorkLogScale::Days, {row}, zone);
        m_view.resize(WorkLogGridView::nameWidth + 300, 300);
        m_view.show();
        // A failed ASSERT in a helper returns from the helper and not from the test that called
        // it. The failure is still recorded, but the caller's remaining lines run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }

    // The offset has to be the one given to show(), since dots are placed relative to the centre
    // of their cell. The result is rounded to whole points, as mouse events need.
    QPoint dotPoint(QPointF offset) const { return (m_view.cellRect(0, 1).center() + offset).toPoint(); }

    WorkLogGridView m_view;
};

} // namespace

// The card's place depends on the dot's height in its cell and not on the pointer. The same view
// is refilled for each case, and the last move of a case takes its card away, so the next one can
// begin by checking that there is none.
TEST_F(WorkLogGridViewTest, TheHoverCardSitsInTheHalfOfTheCellAwayFromTheDot)
{
    struct Case
    {
        const char *name;
        QPointF offset;
        //! The card's centre from the cell's top.
        double middle;
    };
    // An offset of 30 puts the dot below the centre, so the card is centred 22 points under the
    // cell's top. An offset of -30 or 0 puts it 22 points above the cell's foot. The zero case
    // fixes which side a tie falls on.
    const QList<Case> cases{
        {"a dot in the lower half: the card near the top", {0, 30}, 22},
        {"a dot in the upper half: the card near the bottom", {0, -30}, WorkLogGridView::rowHeight - 22},
        {"a dot on the middle line counts as the upper half", {0, 0}, WorkLogGridView::rowHeight - 22},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.offset);
        EXPECT_FALSE(m_view.hoverCard()) << "no card before the pointer comes";
        QTest::mouseMove(&m_view, dotPoint(c.offset));
        const std::optional<WorkLogGridView::HoverCard> card = m_view.hoverCard();
        ASSERT_TRUE(card);
        const QRectF cell = m_view.cellRect(0, 1);
        EXPECT_EQ(card->text, worklog::events(samplePull(7)).first().summary());
        EXPECT_DOUBLE_EQ(card->rect.width(), 220);
        EXPECT_DOUBLE_EQ(card->rect.center().x(), cell.center().x());
        EXPECT_DOUBLE_EQ(card->rect.center().y(), cell.top() + c.middle);
        // The cell is 100 points wide and the card 220, with a shared centre, so the card extends
        // 60 points beyond either side. A repaint on hover therefore has to cover more than the
        // hovered cell.
        EXPECT_GT(card->rect.width(), cell.width()) << "wider than its cell, it reaches over the neighbours";
        // Empty space inside the cell, then leaving the view, take the card away.
        QTest::mouseMove(&m_view, (cell.topLeft() + QPointF(3, 3)).toPoint());
        EXPECT_FALSE(m_view.hoverCard());
    }
}

TEST_F(WorkLogGridViewTest, ALongSummaryKeepsToTwoLinesOfTheCard)
{
    // A space goes in after every nine letters, so the text has places to wrap. The 400 letters
    // make 44 words of nine and a rest of four, 444 characters in all, far more than two lines of
    // the card hold.
    show({0, 20}, QString(400, u'x').replace(QRegularExpression(QStringLiteral("(x{9})")), QStringLiteral("\\1 ")));
    QTest::mouseMove(&m_view, dotPoint({0, 20}));
    const std::optional<WorkLogGridView::HoverCard> card = m_view.hoverCard();
    ASSERT_TRUE(card);
    const QFontMetricsF caption(theme::font(TextStyle::Caption));
    // The card is its lines of text plus 12 points. With a line spacing of 13, for example, two
    // lines allow at most 38 points and the next check wants more than 25. The 0.01 absorbs
    // floating-point error.
    EXPECT_LE(card->rect.height(), 2 * caption.lineSpacing() + 12 + 0.01);
    EXPECT_GT(card->rect.height(), caption.lineSpacing() + 12) << "it wraps to a second line";
}

// What a menu offers depends on where it is asked for: a name gives the person's items, a dot the
// pull request's, and anywhere else no menu at all. Triggering an item then shows that it was
// built for the right person or pull request.
TEST_F(WorkLogGridViewTest, TheNameAndTheDotsOfferTheirOwnMenus)
{
    show({0, 0});
    RecordingMenus recording;
    m_view.setMenus(recording.menus());
    // The middle of the first row. Rows begin below the header, so its height has to be added
    // before any row's offset.
    const double rowMiddle = WorkLogGridView::headerHeight + WorkLogGridView::rowHeight / 2.0;
    struct Case
    {
        const char *name;
        QPointF at;
        QStringList items;
        QString opened;
    };
    const QList<Case> cases{
        {"the name cell", {40, rowMiddle}, {"Dates and Time Off", "Open in New Tab", "Open in New Window"}, "person pat"},
        {"a dot", QPointF(dotPoint({0, 0})), {"Open in New Tab", "Open in New Window"}, "pr PR_7"},
        {"an empty cell", m_view.cellRect(0, 2).center(), {}, {}},
        {"the column labels", {300, 10}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison below is with the whole list, so what an earlier case opened has to go
        // first.
        recording.opened.clear();
        const std::unique_ptr<QMenu> menu = m_view.menuAt(c.at);
        EXPECT_EQ(itemsOf(menu.get()), c.items);
        if (!menu)
            continue;
        const QList<QAction *> actions = menu->actions();
        // The item is found by its text because its position differs: it comes after "Dates and
        // Time Off" and a divider in a person's menu, but first in a dot's menu.
        const auto tab = std::find_if(actions.cbegin(), actions.cend(),
                                      [](const QAction *a) { return a->text() == QLatin1String("Open in New Tab"); });
        ASSERT_NE(tab, actions.cend());
        (*tab)->trigger();
        EXPECT_EQ(recording.opened, QStringList{c.opened});
    }
    std::unique_ptr<QMenu> names = m_view.menuAt({40, rowMiddle});
    names->actions().first()->trigger();
    // The loop triggered only "Open in New Tab", so no dates were recorded before this point, and
    // exactly one entry is right.
    EXPECT_EQ(recording.dates, QStringList{QStringLiteral("pat")});
}

// A lane's summary counts the pull requests the person opened and the reviews they gave to others.
// Each part has a singular and a plural, and a part with nothing to count is left out.
TEST(ThreadsViewTest, APersonCellSaysWhatTheLaneHolds)
{
    WorkLogPullRequest mine = samplePull(1, QStringLiteral("pat"));
    mine.createdAt = utc(2025, 3, 2, 9);
    WorkLogPullRequest theirs = samplePull(2, QStringLiteral("sam"));
    theirs.createdAt = utc(2025, 3, 2, 9);
    // Both reviews are pat's and both are on sam's pull request, so they count for the reviewer's
    // lane and add nothing to the author's.
    theirs.reviews = {WorkLogReview{utc(2025, 3, 2, 12), QStringLiteral("pat"), QStringLiteral("APPROVED")},
                      WorkLogReview{utc(2025, 3, 3, 12), QStringLiteral("pat"), QStringLiteral("COMMENTED")}};
    WorkLogPullRequest another = samplePull(3, QStringLiteral("sam"));
    another.createdAt = utc(2025, 3, 3, 9);
    const ThreadLanes lanes = ThreadLanes::make({mine, theirs, another},
                                                {person(QStringLiteral("pat")), person(QStringLiteral("sam")), person(QStringLiteral("kim"))},
                                                utc(2025, 3, 1), utc(2025, 3, 4), utc(2025, 3, 4));
    ASSERT_EQ(lanes.lanes.size(), 3);
    const QStringList summaries{ThreadsView::laneSummary(lanes.lanes[0]), ThreadsView::laneSummary(lanes.lanes[1]),
                                ThreadsView::laneSummary(lanes.lanes[2])};
    // pat has one pull request and two reviews. sam has two pull requests and gave no review. kim
    // has neither, and gets an empty text instead of a pair of zeros.
    EXPECT_EQ(summaries, (QStringList{QStringLiteral("1 PR \u00B7 2 reviews"), QStringLiteral("2 PRs"), QString()}));

    // A lane made by hand for someone with no pull requests: the summary is then the review part
    // alone, in the singular and without the separating dot.
    ThreadLanes::Lane reviewer{person(QStringLiteral("lee")), {}, 0, {worklog::events(theirs).first()}};
    EXPECT_EQ(ThreadsView::laneSummary(reviewer), QStringLiteral("1 review"));
}

// pat opened nothing and only reviewed, sam opened the pull request. One lane therefore has a
// review dot and no bar, and the other a bar, which lets the test tell apart what a dot, a bar, a
// person's cell and empty space answer.
TEST(ThreadsViewTest, TheReviewsAPersonGaveOpenWhatTheyReviewedAndBarsAndCellsHaveMenus)
{
    WorkLogPullRequest theirs = samplePull(2, QStringLiteral("sam"));
    theirs.createdAt = utc(2025, 3, 1, 9);
    theirs.reviews = {WorkLogReview{utc(2025, 3, 2, 12), QStringLiteral("pat"), QStringLiteral("APPROVED")}};
    const ThreadLanes lanes = ThreadLanes::make({theirs}, {person(QStringLiteral("pat")), person(QStringLiteral("sam"))}, utc(2025, 3, 1),
                                                utc(2025, 3, 4), utc(2025, 3, 4));
    QList<ThreadsView::Lane> painted;
    // The view's lane wraps the computed one together with its bands, none here, and its days off,
    // one flag for each of the three columns.
    for (const ThreadLanes::Lane &lane : lanes.lanes)
        painted.append({lane, {}, {false, false, false}});
    ThreadsView view;
    view.setContent(days(3), WorkLogScale::Days, painted, zone);
    view.resize(ThreadsView::nameWidth + 300, 400);
    QStringList opened;
    view.setOpen([&opened](const WorkLogPullRequest &pull) { opened.append(pull.id); });
    RecordingMenus recording;
    view.setMenus(recording.menus());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // pat's lane: the review dot, 9 points across, centred 10.5 points above the lane's foot at
    // noon of the second day; it takes clicks 3 points beyond its edge.
    const double foot = view.laneTop(0) + threadbands::laneHeight(0);
    // The time scale measures from the right edge of the name column, so the column's width is
    // added. With 300 points for three days, noon of the second day lies 1.5 × 100 = 150 points
    // into the scale. The view must have its final size before this is read.
    const double x = ThreadsView::nameWidth + view.scale().position(utc(2025, 3, 2, 12));
    struct Case
    {
        const char *name;
        QPointF at;
        bool review;
    };
    // The dot's radius is 4.5 points and the margin 3, so it answers up to 7.5 points from its
    // centre. 7 points to the right is inside and 8 outside; 19 points above the foot is 8.5 above
    // the centre, outside as well.
    const QList<Case> cases{
        {"the dot's centre", {x, foot - 10.5}, true},
        {"within 3 points of its edge", {x + 7, foot - 10.5}, true},
        {"beyond that", {x + 8, foot - 10.5}, false},
        {"above the dot", {x, foot - 19}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // Finding the review, its hover text and the click have to agree at each point. If one of
        // them used another hit area, the pointer could promise a review that a click doesn't
        // open.
        EXPECT_EQ(view.givenReviewAt(c.at) != nullptr, c.review);
        EXPECT_EQ(view.helpAt(c.at).startsWith(QStringLiteral("Review \u00B7 acme/api#2")), c.review);
        QTest::mouseClick(&view, Qt::LeftButton, {}, c.at.toPoint());
        EXPECT_EQ(opened, c.review ? QStringList{QStringLiteral("PR_2")} : QStringList{});
    }

    // sam's bar offers to open its pull request elsewhere; sam's cell "Dates and Time Off".
    const ThreadLanes::Bar &bar = view.lanes()[1].lane.bars.first();
    // A point 3 points after the bar's start and 22 points below the lane's top. It is taken from
    // the bar's own start time, so it follows the scale if the width changes.
    const QPointF onBar(ThreadsView::nameWidth + view.scale().position(bar.start) + 3, view.laneTop(1) + 8 + 14);
    EXPECT_EQ(itemsOf(view.menuAt(onBar).get()), (QStringList{QStringLiteral("Open in New Tab"), QStringLiteral("Open in New Window")}));
    const QPointF onCell(30, view.laneTop(1) + 20);
    EXPECT_EQ(view.personAt(onCell), 1);
    std::unique_ptr<QMenu> cell = view.menuAt(onCell);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->actions().first()->text(), QStringLiteral("Dates and Time Off"));
    cell->actions().first()->trigger();
    EXPECT_EQ(recording.dates, QStringList{QStringLiteral("sam")});
    // 250 points into the scale is the middle of the third day, well away from pat's dot at 150,
    // so there is neither a bar nor a review under the point.
    EXPECT_FALSE(view.menuAt(QPointF(ThreadsView::nameWidth + 250, view.laneTop(0) + 20))) << "empty lane space has no menu";
}

// A bar's border tells merged, open and closed apart: green, green dashed 3 on and 2 off, grey;
// the dashes keep their length (butt caps) and the corners are mitred.
TEST(ThreadsViewTest, ABarsBorderFollowsItsState)
{
    WorkLogPullRequest pull = samplePull(2, QStringLiteral("sam"));
    pull.createdAt = utc(2025, 3, 1, 1);
    WorkLogPullRequest merged = pull;
    // A merged pull request may carry a closing time too. The border must look at the merge first,
    // or this one would turn grey as if it had been closed without merging.
    merged.mergedAt = utc(2025, 3, 2);
    merged.closedAt = utc(2025, 3, 2, 1);
    WorkLogPullRequest closed = pull;
    closed.closedAt = utc(2025, 3, 2);
    struct Case
    {
        const char *name;
        WorkLogPullRequest pull;
        QColor color;
        QList<qreal> dashes;
    };
    // An empty dash list stands for a solid line. Open and merged share a colour and differ by the
    // dashes alone, while closed differs from merged by colour.
    const Case cases[] = {
        {"open", pull, chart::paletteColor(2), {3, 2}},
        {"merged, also closed", merged, chart::paletteColor(2), {}},
        {"closed unmerged", closed, chart::neutralColor(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ThreadLanes lanes = ThreadLanes::make({c.pull}, {person(QStringLiteral("sam"))}, utc(2025, 3, 1), utc(2025, 3, 4),
                                                    utc(2025, 3, 4));
        // value(0) gives an empty lane if none was made, so the check fails cleanly instead of
        // reading past the end of the list.
        ASSERT_EQ(lanes.lanes.value(0).bars.size(), 1);
        const QPen pen = ThreadsView::barBorder(lanes.lanes[0].bars.first());
        // QColor::rgb() leaves the opacity out, so the hue is compared here and the opacity of
        // 0.55 on the next line.
        EXPECT_EQ(pen.color().rgb(), c.color.rgb());
        EXPECT_NEAR(pen.color().alphaF(), 0.55, 0.01);
        EXPECT_EQ(pen.widthF(), 1);
        EXPECT_EQ(pen.style() == Qt::SolidLine, c.dashes.isEmpty());
        if (!c.dashes.isEmpty()) {
            // Qt measures dashes in pen widths. The pen is 1 wide, so 3 and 2 are also points.
            EXPECT_EQ(pen.dashPattern(), c.dashes);
        }
        // Other caps would extend a dash by half the pen width at both ends: a dash of 3 would
        // look like 4 and a gap of 2 like 1.
        EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
        EXPECT_EQ(pen.joinStyle(), Qt::MiterJoin);
        EXPECT_EQ(pen.miterLimit(), 10);
    }

    // Its rounded shape takes the pointer; the corner outside the curve does not.
    const ThreadLanes lanes = ThreadLanes::make({pull}, {person(QStringLiteral("sam"))}, utc(2025, 3, 1), utc(2025, 3, 4), utc(2025, 3, 4));
    ThreadsView view;
    // This view is neither shown nor painted. Finding a bar under a point needs only the content
    // and the size, so both are set before the rectangle is read.
    view.setContent(days(3), WorkLogScale::Days, {{lanes.lanes[0], {}, {false, false, false}}}, zone);
    view.resize(ThreadsView::nameWidth + 600, 300);
    const QRectF bar = view.barRect(0, lanes.lanes[0].bars.first());
    EXPECT_NE(view.barAt(bar.center()), nullptr);
    EXPECT_NE(view.barAt(QPointF(bar.left() + 5, bar.top() + 0.5)), nullptr) << "the straight top edge";
    // Half a point in from both edges is outside a circular corner once its radius is more than
    // about 1.7 points. A plain test against the bar's rectangle would find the bar here.
    EXPECT_EQ(view.barAt(bar.topLeft() + QPointF(0.5, 0.5)), nullptr) << "outside the rounded corner";
}

// A lane's day off is shaded as the day grid shades one: the faintest foreground at a third,
// over the whole lane height; a working day stays the view's ground.
TEST(ThreadsViewTest, ADayOffIsShadedWithTheFaintestForegroundAtAThird)
{
    // A person gets a lane even without pull requests, so days off can be tested with nothing else
    // drawn in the timeline.
    const ThreadLanes lanes = ThreadLanes::make({}, {person(QStringLiteral("pat"))}, utc(2025, 3, 1), utc(2025, 3, 3), utc(2025, 3, 3));
    ThreadsView view;
    view.setContent(days(2), WorkLogScale::Days, {{lanes.lanes[0], {}, {true, false}}}, zone);
    view.resize(ThreadsView::nameWidth + 200, 300);
    const QImage drawn = view.grab().toImage();
    // Near the lane's top, clear of the empty-state text in its middle.
    const int y = view.laneTop(0) + 4;
    // Takes a position in days from 1 March: 0.5 is noon of the first day, 43200 seconds in, and
    // 1.5 noon of the second. With 100 points a day these are 50 and 150 points into the scale,
    // far from the lines between days.
    const auto spot = [&](double dayMiddle) {
        return drawn.pixelColor(QPoint(int(ThreadsView::nameWidth + view.scale().position(utc(2025, 3, 1).addSecs(qint64(dayMiddle * 86400)))), y));
    };
    const QColor ground = view.palette().color(view.backgroundRole());
    EXPECT_EQ(spot(1.5).rgb(), ground.rgb()) << "a working day is not shaded";
    expectDayOffShade(spot(0.5), ground);
}

// A bar's label is written in the caption style whatever the view's own font, on one line: with a
// large view font its letters stand no taller than the caption's line.
TEST(ThreadsViewTest, ABarsLabelIsInTheCaptionStyleOnOneLine)
{
    WorkLogPullRequest pull = samplePull(2, QStringLiteral("sam"));
    pull.createdAt = utc(2025, 3, 1, 1);
    pull.title = QStringLiteral("Fix retries when the upload is cut");
    const ThreadLanes lanes = ThreadLanes::make({pull}, {person(QStringLiteral("sam"))}, utc(2025, 3, 1), utc(2025, 3, 4), utc(2025, 3, 4));
    ASSERT_EQ(lanes.lanes.size(), 1);
    ASSERT_EQ(lanes.lanes[0].bars.size(), 1);
    ThreadsView view;
    QFont large = view.font();
    // Much larger than a caption, so a label that took the view's own font would stand too tall or
    // wrap, and the count of inked rows below would show it.
    large.setPointSizeF(30);
    view.setFont(large);
    // Fixed black on white makes the brightness test below independent of the platform's theme.
    // Under a dark theme the ground itself would count as ink.
    QPalette light = view.palette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    view.setPalette(light);
    view.setContent(days(3), WorkLogScale::Days, {{lanes.lanes[0], {}, {false, false, false}}}, zone);
    view.resize(ThreadsView::nameWidth + 600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage shot = view.grab().toImage();
    // The picture is in device pixels and the rectangles in points, so a position is multiplied by
    // this ratio before a pixel is read.
    const qreal ratio = shot.devicePixelRatio();
    // Inside the bar's border, the rows holding dark ink.
    const QRect inside = view.barRect(0, lanes.lanes[0].bars.first()).adjusted(3, 2, -3, -2).toRect();
    int first = -1;
    int last = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // A grey value below 100 counts as ink. One such pixel is enough for a row, hence the
            // break; the first row found is kept while the last moves down, so a gap between
            // strokes doesn't end the range.
            if (qGray(shot.pixel(int(x * ratio), int(y * ratio))) < 100) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    ASSERT_GE(first, 0) << "the label is drawn";
    // Both ends count: ink from row 40 to row 49 is 10 rows. Two lines of text, or letters of 30
    // points, would span more than one caption line.
    EXPECT_LE(last - first + 1, QFontMetrics(theme::font(TextStyle::Caption)).height());
}

// A band's label too long for the band ends in "…" and shows whole on hover; one that fits has no
// hover text of its own.
TEST(ThreadsViewTest, ABandsLabelIsCutWithAnEllipsisAndShowsWholeOnHover)
{
    const ThreadLanes lanes = ThreadLanes::make({}, {person(QStringLiteral("pat"))}, utc(2025, 3, 1), utc(2025, 3, 4), utc(2025, 3, 4));
    ASSERT_EQ(lanes.lanes.size(), 1);
    const TimelineMark boxing{QStringLiteral("Boxing Day (substitute day)"), TimelineMark::Tint::BankHoliday, std::nullopt};
    const TimelineMark leave{QStringLiteral("Off"), TimelineMark::Tint::Holiday, std::nullopt};
    // One band with a label too long for its day and one with a short label, on days that don't
    // touch, so that hovering over one can't answer for the other.
    const QList<threadbands::Band> bands{{QStringLiteral("bank"), utc(2025, 3, 3), utc(2025, 3, 4), boxing},
                                         {QStringLiteral("off"), utc(2025, 3, 1), utc(2025, 3, 2), leave}};
    ThreadsView view;
    view.setContent(days(3), WorkLogScale::Days, {{lanes.lanes.first(), bands, {false, false, false}}}, zone);
    // 240 points for three days leaves about 80 for a band of one day. The assertion on the width
    // below keeps this premise visible, since the label is cut only in a narrow band.
    view.resize(ThreadsView::nameWidth + 240, 300);
    const QRectF bank = view.bandRect(0, bands[0]);
    ASSERT_LT(bank.width(), 100.0);
    const QString shown = view.shownBandLabel(bands[0], bank.width());
    // Only the first letters and the ending are checked, because how many letters fit depends on
    // the font.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Box"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_EQ(view.helpAt(bank.center()), boxing.label);
    const QRectF off = view.bandRect(0, bands[1]);
    EXPECT_EQ(view.shownBandLabel(bands[1], off.width()), leave.label);
    EXPECT_EQ(view.helpAt(off.center()), QString());
}

// A lane's band is the shared day mark: a mark without a colour is the grey wash every day mark
// has, and its label stands where every mark's label stands.
TEST(ThreadsViewTest, ABandIsDrawnAsTheDayMarkIs)
{
    const ThreadLanes lanes = ThreadLanes::make({}, {person(QStringLiteral("pat"))}, utc(2025, 3, 1), utc(2025, 3, 4), utc(2025, 3, 4));
    ASSERT_EQ(lanes.lanes.size(), 1);
    const TimelineMark left{QStringLiteral("Left"), std::nullopt, std::nullopt};
    const QList<threadbands::Band> bands{{QStringLiteral("left"), utc(2025, 3, 2), utc(2025, 3, 4), left}};
    // Makes a new view for each picture, so the two pictures differ in the bands alone. The white
    // ground keeps the result independent of the platform's theme.
    const auto shot = [&lanes](const QList<threadbands::Band> &shown) {
        ThreadsView view;
        QPalette light = view.palette();
        light.setColor(QPalette::Window, Qt::white);
        view.setPalette(light);
        view.setContent(days(3), WorkLogScale::Days, {{lanes.lanes.first(), shown, {false, false, false}}}, zone);
        view.resize(ThreadsView::nameWidth + 300, 300);
        return view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    // A further view of the same content and size, used just to learn where the band is laid. Its
    // size has to match the one in the lambda above, or the rectangle would describe another
    // layout.
    ThreadsView measure;
    measure.setContent(days(3), WorkLogScale::Days, {{lanes.lanes.first(), bands, {false, false, false}}}, zone);
    measure.resize(ThreadsView::nameWidth + 300, 300);
    const QRect band = measure.bandRect(0, bands[0]).toRect();
    ASSERT_GT(band.width(), 40);

    const QImage drawn = shot(bands);
    // The expected picture is the lane without bands, on which the shared mark painter then draws
    // the same mark in the band's rectangle. Any difference left comes from the way the lane draws
    // its band.
    QImage expected = shot({});
    ASSERT_EQ(drawn.size(), expected.size());
    {
        QPainter painter(&expected);
        painter.scale(expected.devicePixelRatio(), expected.devicePixelRatio());
        TimelineMarkView::paint(painter, left, band);
    }
    const qreal ratio = drawn.devicePixelRatio();
    const auto near = [](QRgb a, QRgb b) {
        // Two steps in a channel are let through for rounding in blending and smoothed letter
        // edges. A different tint or a shifted label goes well beyond that.
        return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 && std::abs(qBlue(a) - qBlue(b)) <= 2;
    };
    // Inside the band below its label, and where its label begins.
    for (const QPoint at : {QPoint(band.right() - 4, band.bottom() - 4), QPoint(band.left() + 2, band.top() + 2)}) {
        const QRgb got = drawn.pixel(int(at.x() * ratio), int(at.y() * ratio));
        const QRgb want = expected.pixel(int(at.x() * ratio), int(at.y() * ratio));
        EXPECT_TRUE(near(got, want)) << at.x() << "," << at.y() << ": " << QColor(got).name().toStdString() << " vs "
                                     << QColor(want).name().toStdString();
    }
    // The lane's foot line is drawn over its bands.
    int differing = 0;
    // QRect::bottom() is the last row inside the rectangle, so stopping before it leaves out the
    // row with the foot line, which the expected picture has painted over.
    for (int y = band.top(); y < band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            differing += !near(drawn.pixel(int(x * ratio), int(y * ratio)), expected.pixel(int(x * ratio), int(y * ratio)));
    EXPECT_EQ(differing, 0) << "the label too is drawn as the day mark draws it";
}

// Two people have a picture address and one has none. The test watches which addresses fail, and
// how often, to learn what painting asked for.
TEST(PunchcardsViewTest, EachCardAsksForItsPersonsPicture)
{
    // Declared before the view that uses it, so it is destroyed after the view.
    AvatarCache avatars;
    PunchcardsView view;
    view.setAvatars(&avatars);
    // Pictures at a closed loopback port: asked for, never arriving.
    const QUrl pat(QStringLiteral("http://127.0.0.1:9/pat.png"));
    const QUrl sam(QStringLiteral("http://127.0.0.1:9/sam.png"));
    const QList<Punchcard> cards
        = Punchcard::build({}, {person(QStringLiteral("pat"), pat), person(QStringLiteral("sam"), sam), person(QStringLiteral("kim"))},
                           utc(2025, 3, 1), utc(2025, 3, 2), {}, WorkWeek::defaultWeek(), zone);
    QList<PunchcardsView::Card> shown;
    for (const Punchcard &card : cards)
        shown.append({card, WorkWeek::defaultWeek(), {}, std::nullopt});
    // The spy has to listen before the view is shown, since painting starts the requests and their
    // failures may follow soon after.
    QSignalSpy failed(&avatars, &AvatarCache::failed);
    view.setContent(shown);
    view.resize(800, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QTest::qWaitFor([&failed] { return failed.size() >= 2; }, 10000));
    // Time for further paints after the failures. A view that asked again on every paint would
    // produce a third failure in this pause.
    QTest::qWait(50);
    QSet<QUrl> asked;
    for (const QList<QVariant> &call : failed)
        asked.insert(call.first().toUrl());
    // A set drops repeats, so this shows only that the right addresses were asked for. The count
    // on the next line shows that neither was asked for twice.
    EXPECT_EQ(asked, (QSet<QUrl>{pat, sam})) << "kim has no picture to ask for";
    EXPECT_EQ(failed.size(), 2) << "a picture that failed is not asked for again at every paint";
    EXPECT_DOUBLE_EQ(view.avatarRect(0).width(), 22);
}

namespace {

//! pat's punchcard of commits at the given UTC times, over 3 to 9 March 2025 (Monday to Sunday).
PunchcardsView::Card patsCard(const QList<QDateTime> &commits, std::optional<int> day = std::nullopt)
{
    WorkLogPullRequest pull = samplePull(1, QStringLiteral("pat"));
    // Opened a month before the week shown, so the opening isn't counted and the commits are the
    // card's only events.
    pull.createdAt = utc(2025, 2, 1);
    for (const QDateTime &at : commits) {
        WorkLogCommit commit = sampleCommit(at, QStringLiteral("pat"));
        // With no offset from UTC, a commit lands in the hour it was given: 10:30 goes to the slot
        // from 10 to 11.
        commit.utcOffset = 0;
        pull.commits.append(commit);
    }
    // The end is exclusive, so the range holds seven whole days with Monday as row 0. A day passed
    // to this helper uses the same numbering: 2 is Wednesday.
    const QList<Punchcard> cards = Punchcard::build({pull}, {person(QStringLiteral("pat"))}, utc(2025, 3, 3), utc(2025, 3, 10), {},
                                                    WorkWeek::defaultWeek(), zone);
    return {cards.first(), WorkWeek::defaultWeek(), {}, day};
}

} // namespace

TEST(PunchcardsViewTest, ARowPerWeekdayOrTheDayShownAndThoseItsActivityReached)
{
    struct Case
    {
        const char *name;
        PunchcardsView::Card card;
        QList<int> rows;
        double gridHeight;
    };
    // A week's rows are 15 points high, 7 × 15 = 105, and the rows of a single day 24, so two of
    // them make 48. In the third case the commit at 01:00 on Thursday adds row 3, and without it
    // the shown day stands alone. A day without activity still keeps its row.
    const QList<Case> cases{
        {"the week: Monday to Sunday", patsCard({utc(2025, 3, 5, 10)}), {0, 1, 2, 3, 4, 5, 6}, 105},
        {"one Wednesday", patsCard({utc(2025, 3, 5, 10)}, 2), {2}, 24},
        {"a Wednesday whose activity reached Thursday", patsCard({utc(2025, 3, 5, 10), utc(2025, 3, 6, 1)}, 2), {2, 3}, 48},
        {"a Wednesday without activity", patsCard({}, 2), {2}, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PunchcardsView::rowsOf(c.card), c.rows);
        PunchcardsView view;
        view.setContent({c.card});
        view.resize(500, 400);
        EXPECT_DOUBLE_EQ(view.gridRect(0).height(), c.gridHeight);
    }
}

// A card's name and caption, cut with "…" in a narrow card, show whole on hover; in a card wide
// enough they have no tooltip, and the zone label keeps its own.
TEST(PunchcardsViewTest, ACutNameOrCaptionShowsWholeOnHover)
{
    // Three working days from 08:00 to 17:00 and a Saturday: every part of the summary.
    PunchcardsView::Card card = patsCard({utc(2025, 3, 3, 8), utc(2025, 3, 3, 17), utc(2025, 3, 4, 8), utc(2025, 3, 4, 17),
                                          utc(2025, 3, 5, 8), utc(2025, 3, 5, 17), utc(2025, 3, 8, 10)});
    const QString name = QStringLiteral("Bartholomew Featherstonehaugh-Cholmondeley of Little Snoring");
    card.card.person.name = name;
    PunchcardsView view;
    view.setContent({card});
    const QString caption = view.captionOf(0);
    ASSERT_TRUE(caption.endsWith(QStringLiteral("usually 08:00 - 17:00"))) << caption.toStdString();
    struct Case
    {
        int width;
        bool cut;
    };
    // Both widths give one column, so the card is as wide as the view and the only thing that
    // changes is the room for the texts.
    for (const Case c : {Case{380, true}, Case{775, false}}) {
        SCOPED_TRACE(c.width);
        view.resize(c.width, 600);
        const QRectF grid = view.gridRect(0);
        // The caption sits under the hour axis; the name after the picture.
        const QPointF captionPoint(grid.left() + 20, view.cardRect(0).bottom() - PunchcardsView::inset - 4);
        const QPointF namePoint(view.avatarRect(0).right() + 20, view.avatarRect(0).center().y());
        // Checks the premise with the real font: the caption must be wider than the grid in the
        // narrow case and fit in the wide one. A font of other proportions then fails here and not
        // in the hover checks.
        ASSERT_EQ(QFontMetricsF(theme::font(TextStyle::Caption)).horizontalAdvance(caption) > grid.width(), c.cut);
        EXPECT_EQ(view.helpAt(captionPoint), c.cut ? caption : QString());
        EXPECT_EQ(view.helpAt(namePoint), c.cut ? name : QString());
        // Near the card's right edge, level with the picture, is the zone label. It answers with
        // its own help in both widths, so a cut name beside it must not take its place.
        EXPECT_EQ(view.helpAt(QPointF(view.cardRect(0).right() - PunchcardsView::inset - 5, view.avatarRect(0).center().y())),
                  PunchcardsView::zoneHelp(card.card));
    }
}

// The number of columns follows from the width and not from the number of cards: three cards in a
// view of 2000 points still get the width of a fifth.
TEST(PunchcardsViewTest, CardsShareTheWidthAtThreeHundredAndEightyPointsEachAtLeast)
{
    PunchcardsView view;
    view.setContent({patsCard({}), patsCard({}), patsCard({})});
    struct Case
    {
        int width;
        int columns;
    };
    // With 16 points between cards, two columns need 2 × 380 + 16 = 776, so 775 still gives one.
    // 1200 holds three, as 3 × 380 + 32 = 1172, and 2000 holds five, as 5 × 380 + 64 = 1964.
    for (const Case c : {Case{380, 1}, Case{775, 1}, Case{776, 2}, Case{1200, 3}, Case{2000, 5}}) {
        SCOPED_TRACE(c.width);
        view.resize(c.width, 2000);
        EXPECT_EQ(view.columnCount(), c.columns);
        // The gaps are taken off first and the rest is shared equally. For 1200 points and three
        // columns that is (1200 - 32) / 3, about 389.3 for a card.
        const double width = (c.width - 16.0 * (c.columns - 1)) / c.columns;
        EXPECT_DOUBLE_EQ(view.cardRect(0).width(), width);
        if (c.columns > 1) {
            EXPECT_DOUBLE_EQ(view.cardRect(1).left(), width + 16);
            EXPECT_DOUBLE_EQ(view.cardRect(1).top(), view.cardRect(0).top());
        } else {
            // With a single column the second card goes below the first, with the same gap of 16
            // points.
            EXPECT_DOUBLE_EQ(view.cardRect(1).top(), view.cardRect(0).bottom() + 16);
        }
    }
}

TEST(PunchcardsViewTest, DotsGrowInAreaWithTheirCount)
{
    struct Case
    {
        qint64 count;
        qint64 busiest;
        double radius;
    };
    // A cell of 14 × 15 points: the busiest slot's dot is 14 / 2 - 1 = 6 across its radius.
    const QList<Case> cases{{1, 1, 6}, {3, 3, 6}, {1, 16, 1.5}, {4, 16, 3}, {16, 16, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_DOUBLE_EQ(PunchcardsView::dotRadius(c.count, c.busiest, 14, 15), c.radius);
    }
}

TEST(PunchcardsViewTest, TheHourAxisIsInCaption2WithDigitsOfOneWidth)
{
    const QFont caption2 = theme::font(TextStyle::Caption2);
    // In a monospaced family all digits are equally wide anyway, so the check after this one would
    // pass even if the axis font had been left unchanged.
    ASSERT_NE(caption2.families().value(0), theme::monospacedFamily()) << "caption2 would hide the difference";
    const QFont axis = PunchcardsView::hourAxisFont();
    EXPECT_TRUE(digitsOfOneWidth(axis));
    EXPECT_EQ(axis.pointSizeF(), caption2.pointSizeF());
    // Qt keeps a font's size in points or in pixels and reports -1 for the other. Comparing both
    // covers either way the theme may set it.
    EXPECT_EQ(axis.pixelSize(), caption2.pixelSize());
    EXPECT_EQ(axis.weight(), caption2.weight());
}

TEST(PunchcardsViewTest, HoveringASlotNamesItInTheCaption)
{
    PunchcardsView view;
    // Two commits within the same hour on Wednesday: one slot with a count of two, and every other
    // slot empty.
    view.setContent({patsCard({utc(2025, 3, 5, 10), utc(2025, 3, 5, 10, 30)})});
    view.resize(500, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRectF grid = view.gridRect(0);
    // The day labels take the left part of the grid and the 24 hours share what is left.
    const double cell = (grid.width() - PunchcardsView::labelWidth) / 24;
    // The middle of a slot, for rows counted from Monday as 0 and the 15-point rows of a whole
    // week. Row 2 at 10 o'clock is 10.5 cells past the labels and 37.5 points down.
    const auto point = [&](int row, int hour) {
        return QPointF(grid.left() + PunchcardsView::labelWidth + (hour + 0.5) * cell, grid.top() + (row + 0.5) * 15).toPoint();
    };
    // Qt numbers weekdays from Monday as 1, so Wednesday is 3 here while it is row 2 in the grid.
    const QString day = QLocale().dayName(3, QLocale::ShortFormat);
    struct Case
    {
        const char *name;
        QPoint at;
        QString caption;
    };
    // A slot under the pointer replaces the summary in the caption, even when it is empty. Off the
    // slots, on the day labels or below the grid, the summary comes back. The last hour ends at
    // 24:00, not at 00:00 of the next day.
    const QList<Case> cases{
        {"a busy slot", point(2, 10), day + QStringLiteral(" 10:00 - 11:00 \u00B7 2 commits")},
        {"an empty slot", point(2, 9), day + QStringLiteral(" 09:00 - 10:00 \u00B7 nothing")},
        {"the last hour", point(2, 23), day + QStringLiteral(" 23:00 - 24:00 \u00B7 nothing")},
        {"the day labels", QPointF(grid.left() + 10, grid.top() + 2.5 * 15).toPoint(), QStringLiteral("2 events \u00B7 0% outside hours")},
        {"below the grid", QPointF(grid.left() + 100, grid.bottom() + 5).toPoint(), QStringLiteral("2 events \u00B7 0% outside hours")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseMove(&view, c.at);
        EXPECT_TRUE(view.captionOf(0).startsWith(c.caption)) << view.captionOf(0).toStdString();
    }
}

TEST(ColumnLabelsTest, ALabelSaysWhatItsColumnCovers)
{
    QWidget widget;
    // As wide as a name column of 170 points and three columns of 100, the layout that the calls
    // below describe through their arguments.
    widget.resize(170 + 3 * 100, 300);
    const QList<WorkLogColumn> weeks{{utc(2025, 3, 3), utc(2025, 3, 10)}, {utc(2025, 3, 10), utc(2025, 3, 17)},
                                     {utc(2025, 3, 17), utc(2025, 3, 24)}};
    struct Case
    {
        const char *name;
        QList<WorkLogColumn> columns;
        WorkLogScale scale;
        QPointF at;
        QString help;
    };
    // 150 points past the names is the second column, 2 March, and 250 the third, the week from 17
    // March. An x of 100 is over the names and a y of 60 is under the label strip of 44 points, so
    // neither gives any help text.
    const QList<Case> cases{
        {"a day", days(3), WorkLogScale::Days, {170 + 150, 20}, QLocale().toString(QDate(2025, 3, 2), QLocale::LongFormat)},
        {"a week", weeks, WorkLogScale::Weeks, {170 + 250, 20}, QStringLiteral("Week of ") + peopledates::abbreviatedDate(utc(2025, 3, 17), zone)},
        {"over the names", days(3), WorkLogScale::Days, {100, 20}, QString()},
        {"below the labels", days(3), WorkLogScale::Days, {170 + 150, 60}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(columnLabelHelp(widget, c.columns, c.scale, zone, 170, 44, c.at), c.help);
    }
}

// A card answers as a whole, its header and its grid alike, and with its own person. The gap
// between cards and the note below them belong to nobody.
TEST(PunchcardsViewTest, EveryCardCarriesItsPersonsMenu)
{
    PunchcardsView view;
    PunchcardsView::Card sam = patsCard({});
    // The same empty punchcard under another person, so the menus can differ only by whom a card
    // is for.
    sam.card.person = person(QStringLiteral("sam"));
    view.setContent({patsCard({}), sam});
    // 900 points make two columns of (900 - 16) / 2 = 442, which puts both cards side by side. The
    // gap is 16 wide, so the point 8 past the first card is in its middle.
    view.resize(900, 800);
    RecordingMenus recording;
    view.setMenus(recording.menus());
    struct Case
    {
        const char *name;
        QPointF at;
        QString person;
    };
    const QList<Case> cases{
        {"pat's header", view.avatarRect(0).center(), QStringLiteral("pat")},
        {"sam's grid", view.gridRect(1).center(), QStringLiteral("sam")},
        {"between the cards", QPointF(view.cardRect(0).right() + 8, view.cardRect(0).center().y()), QString()},
        {"the note beneath", QPointF(20, view.cardRect(0).bottom() + 20), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recording.dates.clear();
        std::unique_ptr<QMenu> menu = view.menuAt(c.at);
        // No menu is expected exactly where the case names no person. The assertion also covers
        // the pointer used below.
        ASSERT_EQ(menu != nullptr, !c.person.isEmpty());
        if (!menu)
            continue;
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Dates and Time Off"));
        menu->actions().first()->trigger();
        EXPECT_EQ(recording.dates, QStringList{c.person});
    }
}

TEST(WorkLogMarksTest, EveryMarkIsDrawnAndItsLabelIsCutAtTheEnd)
{
    WorkLogGridView view;
    const TimelineMark notStarted{QStringLiteral("Not started"), std::nullopt, std::nullopt};
    const TimelineMark left{QStringLiteral("Left"), std::nullopt, std::nullopt};
    // The first and last days carry a mark and the middle one none, so the middle cell is the
    // plain ground that the other two are compared with.
    WorkLogGridView::Row row{person(QStringLiteral("pat")), {{}, {}, {}}, {false, false, false}, {notStarted, std::nullopt, left}};
    view.setContent(days(3), WorkLogScale::Days, {row}, zone);
    view.resize(WorkLogGridView::nameWidth + 300, 300);
    const QImage drawn = view.grab().toImage();
    // A spot well inside each cell, clear of its label and lines.
    const auto spot = [&](int column) {
        const QRectF cell = view.cellRect(0, column);
        return drawn.pixelColor(QPointF(cell.center().x(), cell.bottom() - 10).toPoint());
    };
    EXPECT_NE(spot(0), spot(1)) << "\"Not started\" is drawn";
    EXPECT_NE(spot(2), spot(1)) << "\"Left\" is drawn";

    // A label too long for its cell keeps its start and ends in "…".
    const TimelineMark saints{QStringLiteral("All Saints' Day"), TimelineMark::Tint::BankHoliday, std::nullopt};
    // At 40 points the label can't fit, so it must end in an ellipsis; at 1000 it must come back
    // unchanged. The exact cut is left open, as it depends on the font.
    const QString cut = TimelineMarkView::shownLabel(saints, 40);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("Al"))) << cut.toStdString();
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…"))) << cut.toStdString();
    EXPECT_EQ(TimelineMarkView::shownLabel(saints, 1000), saints.label);
}

TEST(WorkLogMarksTest, ADayOffIsShadedWithTheFaintestForegroundAtAThird)
{
    WorkLogGridView view;
    WorkLogGridView::Row row{person(QStringLiteral("pat")), {{}, {}}, {true, false}, {std::nullopt, std::nullopt}};
    view.setContent(days(2), WorkLogScale::Days, {row}, zone);
    view.resize(WorkLogGridView::nameWidth + 200, 300);
    const QImage drawn = view.grab().toImage();
    // The middle of a cell, which holds neither a dot nor a mark in this row, so the colour read
    // is the shading or the bare ground.
    const auto spot = [&](int column) { return drawn.pixelColor(view.cellRect(0, column).center().toPoint()); };
    const QColor ground = view.palette().color(view.backgroundRole());
    EXPECT_EQ(spot(1).rgb(), ground.rgb()) << "a working day is not shaded";
    expectDayOffShade(spot(0), ground);
}

TEST(WorkLogMarksTest, ACutMarkReadsWholeOnHoverOfItsCell)
{
    WorkLogGridView view;
    const TimelineMark saints{QStringLiteral("All Saints' Day"), TimelineMark::Tint::BankHoliday, std::nullopt};
    const TimelineMark off{QStringLiteral("Off"), TimelineMark::Tint::Holiday, std::nullopt};
    const QList<WorkLogEvent> events = worklog::events(samplePull(7));
    // The second day has both a mark that would be cut and a dot. This is the case where the two
    // could compete for the hover.
    WorkLogGridView::Row row{person(QStringLiteral("pat")), {{}, {PackedDot{events.first(), {0, 10}, 5}}, {}},
                             {false, false, false}, {saints, saints, off}};
    view.setContent(days(3), WorkLogScale::Days, {row}, zone);
    // Three narrow day columns, as fourteen are at 1280 points.
    view.resize(WorkLogGridView::nameWidth + 3 * 60, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QPointF nearTop = view.cellRect(0, 0).topLeft() + QPointF(10, 8);
    // A premise of the cases below: if this label fitted, an empty hover text would be right and
    // the test would prove nothing.
    ASSERT_NE(TimelineMarkView::shownLabel(saints, 50), saints.label) << "the fixture's label is cut";

    struct Case
    {
        const char *name;
        QPointF at;
        QString help;
    };
    // The whole cell answers for its cut label, not just the spot where the letters are. A dot
    // takes precedence over the mark, and a label that fits has nothing to add, so it gives no
    // help.
    const QList<Case> cases{
        {"over the cut label", nearTop, saints.label},
        {"low in the same cell", view.cellRect(0, 0).center() + QPointF(0, 30), saints.label},
        {"over the dot: the dot's card, not the mark", view.cellRect(0, 1).center() + QPointF(0, 10), QString()},
        {"a label that fits", view.cellRect(0, 2).topLeft() + QPointF(10, 8), QString()},
        {"the name column", QPointF(20, WorkLogGridView::headerHeight + 10), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view.markHelpAt(c.at), c.help);
    }

    // A hover there shows the whole label as the tooltip.
    QHelpEvent hover(QEvent::ToolTip, nearTop.toPoint(), view.mapToGlobal(nearTop.toPoint()));
    QApplication::sendEvent(&view, &hover);
    EXPECT_EQ(QToolTip::text(), saints.label);
    // The tooltip's text is global to the application, so it is cleared before another test reads
    // it.
    QToolTip::hideText();
}

// A person's name too long for the name column is cut with "…" and reads whole on hover, in the
// work log and, with the lane's summary below it, in the threads.
TEST(PersonCellsTest, ACutNameReadsWholeOnHover)
{
    struct Case
    {
        const char *name;
        QString displayName;
        bool cut;
    };
    const QList<Case> cases{
        {"a name that fits", QStringLiteral("Pat Lee"), false},
        {"a long name", QStringLiteral("Bartholomew Featherstonehaugh-Cholmondeley"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Person pat = person(QStringLiteral("pat"));
        pat.name = c.displayName;

        WorkLogGridView grid;
        grid.setContent(days(3), WorkLogScale::Days, {WorkLogGridView::Row{pat, {{}, {}, {}}, {false, false, false}, {}}}, zone);
        grid.resize(WorkLogGridView::nameWidth + 3 * 60, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        const QPoint onName(60, WorkLogGridView::headerHeight + 10);
        QHelpEvent hover(QEvent::ToolTip, onName, grid.mapToGlobal(onName));
        QApplication::sendEvent(&grid, &hover);
        // An empty text means that no tooltip is showing, which is what a name that fits must
        // leave.
        EXPECT_EQ(QToolTip::text(), c.cut ? c.displayName : QString());
        QToolTip::hideText();

        WorkLogPullRequest pull = samplePull(1, QStringLiteral("pat"));
        pull.createdAt = utc(2025, 3, 2);
        const ThreadLanes lanes = ThreadLanes::make({pull}, {pat}, utc(2025, 3, 1), utc(2025, 3, 4), utc(2025, 3, 4));
        // The lane needs a summary, or the expected text of name, line break and summary would
        // lose its second line.
        ASSERT_FALSE(ThreadsView::laneSummary(lanes.lanes[0]).isEmpty());
        ThreadsView threads;
        threads.setContent(days(3), WorkLogScale::Days, {{lanes.lanes[0], {}, {false, false, false}}}, zone);
        threads.resize(ThreadsView::nameWidth + 300, 300);
        const QPointF inCell(60, threads.laneTop(0) + 10);
        // The threads' cell adds the summary because the tooltip covers both of its lines. With a
        // name that fits there is no help at all, although the summary isn't empty.
        EXPECT_EQ(threads.helpAt(inCell), c.cut ? c.displayName + u'\n' + ThreadsView::laneSummary(lanes.lanes[0]) : QString());
    }
}

TEST(WorkLogGridViewPaint, APaintDrawsOnlyTheRowsInThePartBeingPainted)
{
    // Forty people with pictures at a closed loopback port: a picture is asked for when its row
    // is drawn.
    AvatarCache avatars;
    const auto pictureOf = [](int i) { return QUrl(QStringLiteral("http://127.0.0.1:9/p%1.png").arg(i)); };
    QList<WorkLogGridView::Row> rows;
    for (int i = 0; i < 40; ++i)
        rows.append({person(QStringLiteral("p%1").arg(i), pictureOf(i)), {{}, {}, {}}, {false, false, false},
                     {std::nullopt, std::nullopt, std::nullopt}});
    WorkLogGridView view;
    view.setAvatars(&avatars);
    view.setContent(days(3), WorkLogScale::Days, rows, zone);
    // The grid gets its full height, as it would inside a scroll area, so the regions painted
    // below are true parts of a larger whole.
    view.resize(WorkLogGridView::nameWidth + 300, view.sizeHint().height());

    // The top of the grid, as a scroll area shows it: its first five rows.
    const int top = WorkLogGridView::headerHeight + WorkLogGridView::rowHeight * 5;
    QImage image(view.size(), QImage::Format_ARGB32);
    view.render(&image, QPoint(), QRegion(0, 0, view.width(), top));
    EXPECT_TRUE(avatars.isLoading(pictureOf(0)));
    EXPECT_TRUE(avatars.isLoading(pictureOf(4)));
    EXPECT_FALSE(avatars.isLoading(pictureOf(6))) << "a row out of the painted part is not drawn";
    EXPECT_FALSE(avatars.isLoading(pictureOf(39)));

    // Scrolled to the end: the last rows are drawn.
    const int lastTop = WorkLogGridView::headerHeight + WorkLogGridView::rowHeight * 37;
    view.render(&image, QPoint(), QRegion(0, lastTop, view.width(), view.height() - lastTop));
    EXPECT_TRUE(avatars.isLoading(pictureOf(39)));
    EXPECT_TRUE(avatars.isLoading(pictureOf(37)));
    EXPECT_FALSE(avatars.isLoading(pictureOf(20)));
}

namespace {

//! Runs what is posted (layouts, the window's paint) until nothing is left.
void drain()
{
    // Handling one event may post another, as a layout does with a paint, so a single pass isn't
    // enough. The fixed number of rounds keeps the helper from hanging on a widget that goes on
    // posting.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

//! Forty people of three day columns, a dot in every cell, in a page scroll area 400 points tall.
struct ScrolledGrid
{
    // The grid is filled before the area is shown, and the events are worked off at the end, so a
    // test that starts counting afterwards doesn't count the first layout and paint.
    ScrolledGrid()
    {
        WorkLogPullRequest pull = samplePull(7);
        const QList<WorkLogEvent> events = worklog::events(pull);
        QList<WorkLogGridView::Row> rows;
        for (int i = 0; i < 40; ++i) {
            const PackedDot dot{events.first(), QPointF(0, 0), 5};
            rows.append({person(QStringLiteral("p%1").arg(i), pictureAt(i)), {{dot}, {dot}, {dot}}, {false, false, false},
                         {std::nullopt, std::nullopt, std::nullopt}});
        }
        grid->setAvatars(&avatars);
        grid->setContent(days(3), WorkLogScale::Days, rows, zone);
        area.setWidget(grid);
        area.resize(WorkLogGridView::nameWidth + 320, 400);
        area.show();
        // A fatal assertion returns from its function and can't be used in a constructor, so this
        // one only records the failure.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&area));
        drain();
    }

    void wheel()
    {
        QWidget *viewport = area.viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // Qt counts a notch of the wheel as 120, and a negative value scrolls down. The event goes
        // to the viewport, the widget that would be under a reader's pointer.
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
        drain();
    }

    //! Each person's picture, at a closed loopback port: none arrives unless a test says so.
    static QUrl pictureAt(int i) { return QUrl(QStringLiteral("http://127.0.0.1:9/people/p%1.png").arg(i)); }

    // Members are destroyed in reverse order, so the cache, declared before the area, is still
    // there while the area goes.
    AvatarCache avatars;
    PageScrollArea area;
    WorkLogGridView *grid = new WorkLogGridView;
};

} // namespace

TEST(WorkLogGridViewPaint, AScrollPaintsOnlyTheStripItUncovers)
{
    ScrolledGrid shown;
    // Counting starts after the constructor has drained its events, and takePainted() empties the
    // count before each turn of the wheel, so the part read afterwards belongs to that turn alone.
    EventCount painted(shown.grid, QEvent::Paint);
    QScrollBar *bar = shown.area.verticalScrollBar();
    for (int step = 0; step < 3; ++step) {
        const int before = bar->value();
        painted.takePainted();
        shown.wheel();
        const int moved = bar->value() - before;
        ASSERT_GT(moved, 0) << "the wheel scrolls the grid";
        const QRect part = painted.takePainted().boundingRect();
        // The rest of the viewport is moved as drawn, not painted again.
        EXPECT_LE(part.height(), moved + 2) << "step " << step << ": painted " << part.height() << " of a viewport of "
                                            << shown.area.viewport()->height() << " after a scroll of " << moved;
    }
}

TEST(WorkLogGridViewPaint, RowsAreDrawnOnceWhileNothingChanges)
{
    ScrolledGrid shown;
    const int first = shown.grid->rowDrawings();
    EXPECT_GT(first, 0) << "the rows in sight are drawn";
    // Scrolled down and back to the top, and painted again whole: the rows near those in sight are
    // shown as they were drawn.
    QScrollBar *bar = shown.area.verticalScrollBar();
    shown.wheel();
    const int afterScroll = shown.grid->rowDrawings();
    EXPECT_LE(afterScroll - first, 2) << "a scroll draws at most the rows it uncovers";
    // Back at the top, repaint() paints at once everything in sight. If the counter stays the
    // same, these rows came from the kept drawing.
    bar->setValue(0);
    drain();
    shown.grid->repaint();
    EXPECT_EQ(shown.grid->rowDrawings(), afterScroll) << "rows already drawn are not drawn again";

    // The same content set again keeps the drawing; a change of it, or of the width, draws afresh.
    const QList<WorkLogGridView::Row> rows = shown.grid->rows();
    // Equal content must be recognised by comparison, since the view gets a list passed in anew.
    // Dropping the drawing on each call would cost a redraw for every refresh that brought no
    // change.
    shown.grid->setContent(days(3), WorkLogScale::Days, rows, zone);
    shown.grid->repaint();
    EXPECT_EQ(shown.grid->rowDrawings(), afterScroll);
    // A copy, so changing its first row leaves the list read from the view as it was. One day off
    // is enough to make the content differ.
    QList<WorkLogGridView::Row> changed = rows;
    changed.first().dayOff = {true, false, false};
    shown.grid->setContent(days(3), WorkLogScale::Days, changed, zone);
    shown.grid->repaint();
    EXPECT_GT(shown.grid->rowDrawings(), afterScroll);
    const int beforeResize = shown.grid->rowDrawings();
    // The columns share the width, so a wider view lays its cells out anew and the kept rows no
    // longer fit.
    shown.area.resize(shown.area.width() + 40, shown.area.height());
    drain();
    EXPECT_GT(shown.grid->rowDrawings(), beforeResize);
}

// End, turns of the wheel back up and Home, as a reader scrolls a large team's work log: what each
// brings into sight was drawn while the window was idle, so its paint only copies rows.
TEST(WorkLogGridViewPaint, EndTheWheelAndHomeFindTheirRowsDrawnAhead)
{
    ScrolledGrid shown;
    QScrollBar *bar = shown.area.verticalScrollBar();
    QWidget *viewport = shown.area.viewport();
    // Three notches up in one event. It doesn't drain the events as ScrolledGrid::wheel() does:
    // the idle drawing could then run before the count is read and hide rows that weren't ready.
    const auto wheelUp = [viewport] {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    };
    struct Case
    {
        const char *what;
        std::function<void()> act;
    };
    // The order matters, as each step starts where the one before it stopped: down to the end, up
    // twice, then home from there. Every step therefore has somewhere to scroll to.
    const Case cases[] = {
        {"End", [viewport] { QTest::keyClick(viewport, Qt::Key_End); }},
        {"the wheel up from the end", wheelUp},
        {"the wheel up again", wheelUp},
        {"Home", [viewport] { QTest::keyClick(viewport, Qt::Key_Home); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown.grid->isDrawnAhead(); })) << "the window idle: drawn ahead";
        const int before = bar->value();
        const int drawn = shown.grid->rowDrawings();
        c.act();
        // Delivers what the scroll posted without giving the event loop an idle turn, then paints
        // at once. What this paint finds missing it would have to draw itself, and the counter
        // would show it.
        QCoreApplication::sendPostedEvents();
        shown.grid->repaint();
        ASSERT_NE(bar->value(), before) << "it scrolled";
        EXPECT_EQ(shown.grid->rowDrawings(), drawn) << "what came into sight was drawn ahead";
    }
    // Shows that rows really were drawn while idle. Without this check, the test would also pass
    // for a grid that drew all its rows in its first paint.
    EXPECT_GT(shown.grid->rowsDrawnAhead(), 0);
}

// The pictures of a large team arrive while the reader is elsewhere on the page: a row out of
// sight whose picture arrived is drawn again ahead, so End finds it drawn.
TEST(WorkLogGridViewPaint, ARowOutOfSightWhosePictureArrivedIsDrawnAgainAhead)
{
    ScrolledGrid shown;
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown.grid->isDrawnAhead(); }));
    const int ahead = shown.grid->rowsDrawnAhead();
    QImage picture(22, 22, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The cache's signal is emitted by the test itself, with the address of the last person, so
    // the picture arrives without any network and at a known moment.
    Q_EMIT shown.avatars.loaded(ScrolledGrid::pictureAt(39), picture);
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown.grid->isDrawnAhead(); })) << "the last row drawn again while idle";
    // Exactly one: the arrival may drop only the drawing of person 39. If the whole store were
    // dropped, all rows out of sight would be drawn ahead again.
    EXPECT_EQ(shown.grid->rowsDrawnAhead() - ahead, 1);
    const int drawn = shown.grid->rowDrawings();
    QTest::keyClick(shown.area.viewport(), Qt::Key_End);
    QCoreApplication::sendPostedEvents();
    shown.grid->repaint();
    // The last row has to be in sight, or the unchanged count below would say nothing about it.
    ASSERT_EQ(shown.area.verticalScrollBar()->value(), shown.area.verticalScrollBar()->maximum());
    EXPECT_EQ(shown.grid->rowDrawings(), drawn) << "End draws nothing afresh";
}

TEST(WorkLogGridViewPaint, APictureThatArrivesRedrawsOnlyItsPersonsNameCell)
{
    ScrolledGrid shown;
    EventCount painted(shown.grid, QEvent::Paint);
    const int before = shown.grid->rowDrawings();
    QImage picture(22, 22, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // Person 1 is in the second row, in sight at the top, so the arrival has to lead to a paint at
    // once and not to drawing ahead.
    Q_EMIT shown.avatars.loaded(ScrolledGrid::pictureAt(1), picture);
    drain();
    const QRect part = painted.takePainted().boundingRect();
    // The name cell of the second row: one row height below the header and as wide as the name
    // column. The day cells beside it don't depend on the picture and must stay out of the painted
    // part.
    const QRect nameCell(0, WorkLogGridView::headerHeight + WorkLogGridView::rowHeight, WorkLogGridView::nameWidth,
                         WorkLogGridView::rowHeight);
    EXPECT_FALSE(part.isEmpty()) << "the person's cell is painted again";
    EXPECT_TRUE(nameCell.contains(part)) << "painted " << part.width() << "x" << part.height() << " at " << part.x() << ","
                                         << part.y();
    // Two costs are kept small separately: the area painted on the screen, checked above, and the
    // rows drawn into the store, checked here.
    EXPECT_EQ(shown.grid->rowDrawings() - before, 1) << "only the row of the person whose picture arrived is drawn again";
}

TEST(WorkLogGridViewPaint, AHoverRepaintsOnlyTheCellOfItsDotAndItsCard)
{
    ScrolledGrid shown;
    EventCount painted(shown.grid, QEvent::Paint);
    const QPoint dot = shown.grid->cellRect(1, 1).center().toPoint();
    QTest::mouseMove(shown.grid, dot);
    drain();
    ASSERT_FALSE(shown.grid->hoverText().isEmpty()) << "the pointer is over the dot";
    const QRect part = painted.takePainted().boundingRect();
    // The card is wider than its cell, so the permitted part is the union of both, with 4 points
    // around the card. It is worked out while the card is up, as hoverCard() is empty once the
    // pointer has left.
    QRectF allowed = shown.grid->cellRect(1, 1);
    allowed |= shown.grid->hoverCard()->rect.adjusted(-4, -4, 4, 4);
    EXPECT_TRUE(allowed.toAlignedRect().contains(part)) << "painted " << part.width() << "x" << part.height() << " at "
                                                        << part.x() << "," << part.y();
    EXPECT_FALSE(part.isEmpty()) << "the hovered cell is painted";
    // Leaving it repaints the same part again, no more.
    QTest::mouseMove(shown.grid, QPoint(5, 5));
    drain();
    EXPECT_TRUE(shown.grid->hoverText().isEmpty());
    const QRect left = painted.takePainted().boundingRect();
    EXPECT_TRUE(allowed.toAlignedRect().contains(left)) << "painted " << left.width() << "x" << left.height();
}

namespace {

//! Forty people with pictures at a closed loopback port (a picture is asked for when its person
//! is drawn), as a view of each kind shows them, a pull request apiece, 470 points wide and as tall
//! as all of them.
struct PaintedView
{
    const char *name;
    // The cache is the caller's and the view made here goes on using it, so the caller must keep
    // it for longer than the view. The tests do so by declaring it first.
    std::function<std::unique_ptr<QWidget>(AvatarCache &avatars)> make;
};

QUrl pictureOf(int i)
{
    return QUrl(QStringLiteral("http://127.0.0.1:9/p%1.png").arg(i));
}

QList<Person> fortyPeople()
{
    QList<Person> people;
    for (int i = 0; i < 40; ++i)
        people.append(person(QStringLiteral("p%1").arg(i), pictureOf(i)));
    return people;
}

QList<WorkLogPullRequest> aPullRequestEach(const QList<Person> &people)
{
    QList<WorkLogPullRequest> pulls;
    for (int i = 0; i < people.size(); ++i) {
        WorkLogPullRequest pull = samplePull(i + 1, people[i].login);
        // Spreads the work over three days and five hours, so that neighbours don't look alike.
        // Person 4, for example, opens on 2 March at 09:00 and commits at 14:00 that day.
        pull.createdAt = utc(2025, 3, 1 + i % 3, 9);
        pull.commits = {sampleCommit(utc(2025, 3, 1 + i % 3, 10 + i % 5), people[i].login)};
        pull.commits.first().utcOffset = 0;
        pulls.append(pull);
    }
    return pulls;
}

// The list is built when the program starts, before any test runs. It holds functions and not
// finished views because a widget can't be created until the application object exists.
const QList<PaintedView> paintedViews{
    {"threads",
     [](AvatarCache &avatars) -> std::unique_ptr<QWidget> {
         const QList<Person> people = fortyPeople();
         const ThreadLanes lanes = ThreadLanes::make(aPullRequestEach(people), people, utc(2025, 3, 1), utc(2025, 3, 4), utc(2025, 3, 4));
         QList<ThreadsView::Lane> painted;
         for (const ThreadLanes::Lane &lane : lanes.lanes)
             painted.append({lane, {}, {false, true, false}});
         auto view = std::make_unique<ThreadsView>();
         view->setAvatars(&avatars);
         view->setContent(days(3), WorkLogScale::Days, painted, zone);
         // The content is set first, as the height the view asks for depends on how many lanes it
         // holds.
         view->resize(ThreadsView::nameWidth + 300, view->sizeHint().height());
         return view;
     }},
    {"punchcards",
     [](AvatarCache &avatars) -> std::unique_ptr<QWidget> {
         const QList<Person> people = fortyPeople();
         QList<PunchcardsView::Card> cards;
         for (const Punchcard &card : Punchcard::build(aPullRequestEach(people), people, utc(2025, 3, 1), utc(2025, 3, 8), {},
                                                       WorkWeek::defaultWeek(), zone))
             cards.append({card, WorkWeek::defaultWeek(), {}, std::nullopt});
         auto view = std::make_unique<PunchcardsView>();
         view->setAvatars(&avatars);
         // The width comes first: it decides the number of columns, and with it how tall the cards
         // are together. 470 points give one column, so the forty cards stand below one another,
         // and the second resize takes the height that follows.
         view->resize(ThreadsView::nameWidth + 300, 400);
         view->setContent(cards);
         view->resize(view->width(), view->minimumHeight());
         return view;
     }},
};

//! The top of person `i`'s lane or card in a view made by paintedViews.
int topOf(const QWidget &view, int i)
{
    // Only the two kinds of view in paintedViews may be passed: whatever isn't a ThreadsView is
    // taken for punchcards without another check. Fractions of a point are cut off, so the result
    // is at or just above the true top.
    if (const auto *threads = qobject_cast<const ThreadsView *>(&view))
        return threads->laneTop(i);
    return int(qobject_cast<const PunchcardsView *>(&view)->cardRect(i).top());
}

} // namespace

// As the work log's grid does, the threads and the punchcards draw only the people in the part
// being painted: the top of the view as a scroll area shows it, then its end.
TEST(ActivityViewsPaint, APaintDrawsOnlyThePeopleInThePartBeingPainted)
{
    for (const PaintedView &kind : paintedViews) {
        SCOPED_TRACE(kind.name);
        // A new cache for each kind of view. Both kinds use the same forty addresses, and requests
        // left from the first would look like people drawn by the second.
        AvatarCache avatars;
        const std::unique_ptr<QWidget> view = kind.make(avatars);
        ASSERT_GT(view->height(), topOf(*view, 39));
        QImage image(view->size(), QImage::Format_ARGB32);
        // The image is not looked at. Painting is done for its side effect, that a person who is
        // drawn has their picture asked for, and the cache then tells who was drawn.
        view->render(&image, QPoint(), QRegion(0, 0, view->width(), topOf(*view, 5)));
        EXPECT_TRUE(avatars.isLoading(pictureOf(0)));
        EXPECT_TRUE(avatars.isLoading(pictureOf(4)));
        EXPECT_FALSE(avatars.isLoading(pictureOf(6))) << "a person out of the painted part is not drawn";
        EXPECT_FALSE(avatars.isLoading(pictureOf(39)));

        // Only what follows the last person (the legend, the note): no one is drawn.
        const int belowAll = view->height() - 20;
        // This strip comes before the painting of the last people because a request, once made,
        // can't be told from a new one. Asked the other way round, person 39 would already be
        // loading.
        view->render(&image, QPoint(), QRegion(0, belowAll, view->width(), 20));
        EXPECT_FALSE(avatars.isLoading(pictureOf(39)));
        EXPECT_FALSE(avatars.isLoading(pictureOf(20)));

        const int lastTop = topOf(*view, 37);
        view->render(&image, QPoint(), QRegion(0, lastTop, view->width(), view->height() - lastTop));
        EXPECT_TRUE(avatars.isLoading(pictureOf(39)));
        EXPECT_TRUE(avatars.isLoading(pictureOf(37)));
        EXPECT_FALSE(avatars.isLoading(pictureOf(20)));
    }
}

// What a paint of a part draws is what a paint of the whole view draws there: no lane, card,
// header or legend the part reaches is left out, at its edges as in its middle.
TEST(ActivityViewsPaint, APaintOfAPartDrawsWhatThePaintOfTheWholeDrawsThere)
{
    for (const PaintedView &kind : paintedViews) {
        SCOPED_TRACE(kind.name);
        AvatarCache avatars;
        const std::unique_ptr<QWidget> view = kind.make(avatars);
        QImage whole(view->size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. Without the fill, places that a view doesn't paint
        // could differ by chance between the two pictures.
        whole.fill(Qt::transparent);
        view->render(&whole);
        const int height = view->height();
        struct Part
        {
            const char *name;
            int top;
            int bottom;
        };
        // The parts begin and end inside people, between them, in the header and in the legend.
        const QList<Part> parts{{"the top", 0, 300},
                                {"across people", topOf(*view, 3) + 17, topOf(*view, 9) - 5},
                                {"from a person's top", topOf(*view, 12), topOf(*view, 14) + 1},
                                {"the end", topOf(*view, 36) - 1, height}};
        for (const Part &part : parts) {
            SCOPED_TRACE(part.name);
            QImage drawn(view->size(), QImage::Format_ARGB32);
            drawn.fill(Qt::transparent);
            const QRect rect(0, part.top, view->width(), part.bottom - part.top);
            // render() puts the region's corner at the given target point. Passing the region's
            // own corner keeps the part where it is in the whole picture, so the same rectangle
            // can be cut from both images.
            view->render(&drawn, rect.topLeft(), QRegion(rect));
            EXPECT_TRUE(drawn.copy(rect) == whole.copy(rect));
            // Two empty pictures would be equal too, so the part is also compared with a blank
            // one.
            QImage blank(rect.size(), QImage::Format_ARGB32);
            blank.fill(Qt::transparent);
            EXPECT_FALSE(drawn.copy(rect) == blank) << "something was drawn";
        }
    }
}

namespace {

TEST(LegendNoteTest, ANoteTooLongForItsRowIsCutAndShowsWholeOnHover)
{
    const QString sentence = QStringLiteral("Commit dots grow with lines changed. Hover a dot for detail, click to open its PR.");
    const QFontMetricsF metrics(theme::font(TextStyle::Callout));
    const double whole = metrics.horizontalAdvance(sentence);
    struct Case
    {
        const char *name;
        double room;
        bool cut;
    };
    // The widths come from the measured sentence, so the cases hold for any font: 40 points to
    // spare, half of what it needs, and none at all. With no room the note still counts as cut.
    const Case cases[] = {{"room to spare", whole + 40, false}, {"half the room", whole / 2, true}, {"no room", 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LegendNote note = LegendNote::fit(sentence, metrics, 100, 100 + c.room, 20);
        EXPECT_EQ(note.cut, c.cut);
        // The note must end within the room it was given, with one point allowed for rounding, so
        // it can't run over what stands to its right.
        EXPECT_LE(note.rect.right(), 100 + c.room + 1);
        // At most 4 points in from the left edge, and half the width for a very narrow note, so
        // the point doesn't overshoot it.
        const QPointF inside(note.rect.left() + std::min(4.0, note.rect.width() / 2), 20);
        // A note without width has no place to hover over, so it gives no help even though it is
        // cut.
        EXPECT_EQ(note.helpAt(inside), c.cut && note.rect.width() > 0 ? sentence : QString());
        EXPECT_EQ(note.helpAt(QPointF(note.rect.left() - 10, 20)), QString()) << "nothing beside the note";
    }
}

} // namespace
