// The threads: bars from the first commit (or the opening) to the merge, close or now, packed into
// rows with a gap of 1% of the range, the reviews a person gave, the scale, labels and help texts.
#include "worklog/ThreadLanes.h"

#include "WorkLogSamples.h"

#include <gtest/gtest.h>

namespace {

// The lower bound belongs to the range and the upper bound does not. Both are exact midnights, so
// a test can place a date right on either one.
const QDateTime from = utc(2025, 3, 1);
const QDateTime to = utc(2025, 3, 11); // ten days: the gap is 2.4 hours
// Lies twelve hours before the upper bound, so an open bar that ends at now can be told from one
// that runs to the end of the range.
const QDateTime now = utc(2025, 3, 10, 12);
const Person pat{QStringLiteral("pat"), std::nullopt, std::nullopt};
const Person ola{QStringLiteral("ola"), std::nullopt, std::nullopt};

// Keeps samplePull's author, pat, and its lack of commits, so a bar starts at created unless the
// test adds an earlier commit. With merged empty the pull request counts as open until the test
// sets closedAt.
WorkLogPullRequest pullFrom(qint64 number, QDateTime created, std::optional<QDateTime> merged)
{
    WorkLogPullRequest pull = samplePull(number);
    pull.createdAt = std::move(created);
    pull.mergedAt = merged;
    return pull;
}

TEST(ThreadLanes, BarsAndTheirBounds)
{
    // Opened on 2 March but with a commit at 20:00 the day before, so its bar has to start at the
    // commit.
    WorkLogPullRequest early = pullFrom(1, utc(2025, 3, 2), utc(2025, 3, 3));
    early.commits = {sampleCommit(utc(2025, 3, 1, 20), QStringLiteral("pat"))};
    // These two touch the range at one instant each. A start at the upper bound is outside, while
    // an end at the lower bound still gives a bar.
    const WorkLogPullRequest atUpper = pullFrom(2, to, std::nullopt);
    const WorkLogPullRequest endsAtLower = pullFrom(3, utc(2025, 2, 20), from);
    WorkLogPullRequest closed = pullFrom(4, utc(2025, 3, 4), std::nullopt);
    closed.closedAt = utc(2025, 3, 5);
    const WorkLogPullRequest open = pullFrom(5, utc(2025, 3, 8), std::nullopt);
    // Without an author there is no lane to hold the bar, yet the reviews still reach the lane of
    // the person who gave them. That is why pat's list below lacks number 6 while ola has a
    // review.
    WorkLogPullRequest orphan = pullFrom(6, utc(2025, 3, 4), std::nullopt);
    orphan.author.reset();
    orphan.reviews = {{from, QStringLiteral("ola"), QStringLiteral("APPROVED")}, {to, QStringLiteral("ola"), QStringLiteral("APPROVED")}};

    const ThreadLanes threads = ThreadLanes::make({early, atUpper, endsAtLower, closed, open, orphan}, {pat, ola}, from, to, now);
    ASSERT_EQ(threads.lanes.size(), 2);
    const ThreadLanes::Lane &lane = threads.lanes[0];
    QList<qint64> numbers;
    for (const ThreadLanes::Bar &bar : lane.bars)
        numbers.append(bar.pullRequest.number);
    EXPECT_EQ(numbers, (QList<qint64>{3, 1, 4, 5})) << "by start; the one starting at the upper bound is left out";
    EXPECT_EQ(lane.bars[1].start, utc(2025, 3, 1, 20)) << "an earlier commit moves the start back";
    // Index 3 is number 5, which has neither a merge nor a close, so its end is taken from now.
    EXPECT_TRUE(lane.bars[3].isOpen);
    EXPECT_EQ(lane.bars[3].end, now);
    ASSERT_EQ(threads.lanes[1].reviews.size(), 1) << "a review at the lower bound counts, at the upper bound not";
    // A person who only reviewed keeps a lane, with no bars and no rows.
    EXPECT_TRUE(threads.lanes[1].bars.isEmpty());
    EXPECT_EQ(threads.lanes[1].rowCount, 0);

    // Index 2 is number 4, which has closedAt but no mergedAt; the wording depends on which of the
    // two is set.
    EXPECT_TRUE(lane.bars[2].helpText(QTimeZone::utc()).contains(QStringLiteral(", closed unmerged ")));
    EXPECT_TRUE(lane.bars[3].helpText(QTimeZone::utc()).contains(QStringLiteral(", still open")));
}

TEST(ThreadLanes, RowsShareWhenTheGapFits)
{
    const QDateTime firstEnd = utc(2025, 3, 3);
    // One percent of ten days is 2 h 24 min, or 8640 seconds, so this is 02:24 on 3 March.
    const QDateTime exactly = firstEnd.addSecs(2 * 3600 + 24 * 60);
    // The gap itself is enough to share a row. One second less, a start at 02:23:59, pushes the
    // second bar into a new row.
    const QList<std::pair<QDateTime, int>> cases{{exactly, 1}, {exactly.addSecs(-1), 2}};
    for (const auto &[secondStart, rows] : cases) {
        const ThreadLanes threads = ThreadLanes::make(
            {pullFrom(1, utc(2025, 3, 2), firstEnd), pullFrom(2, secondStart, utc(2025, 3, 5))}, {pat}, from, to, now);
        EXPECT_EQ(threads.lanes[0].rowCount, rows);
    }
    // Every bar that began before the range opens a row of its own.
    const ThreadLanes before = ThreadLanes::make({pullFrom(1, utc(2025, 2, 1), utc(2025, 3, 2)), pullFrom(2, utc(2025, 2, 2), utc(2025, 3, 3))},
                                                 {pat}, from, to, now);
    EXPECT_EQ(before.lanes[0].rowCount, 2);
}

TEST(ThreadLanes, ScaleLabelsAndHelp)
{
    // Dates outside the range are clamped to its edges, so 1 February gives 0 and 1 April gives
    // the full width. 6 March is five of the ten days in, hence 500 of 1000.
    const XScale x{from, to, 1000};
    EXPECT_EQ(x.position(utc(2025, 2, 1)), 0);
    EXPECT_EQ(x.position(utc(2025, 3, 6)), 500);
    EXPECT_EQ(x.position(utc(2025, 4, 1)), 1000);

    WorkLogPullRequest pull = pullFrom(12, utc(2025, 3, 2), std::nullopt);
    pull.repo = QStringLiteral("owner/tools");
    pull.title = QStringLiteral("Fix");
    pull.commits = {sampleCommit(utc(2025, 3, 2), QStringLiteral("pat"))};
    pull.reviews = {{utc(2025, 3, 3), QStringLiteral("pat"), QStringLiteral("COMMENTED")}};
    // The bar is built by hand, not by make, so label and helpText are tested apart from the
    // packing. The last two values are the open flag and the row.
    const ThreadLanes::Bar bar{pull, utc(2025, 3, 2), utc(2025, 3, 3), true, 0};
    // The label drops the owner from the repository name; the first line of the help text keeps
    // it.
    EXPECT_EQ(bar.label(), QStringLiteral("tools#12 Fix"));
    const QStringList help = bar.helpText(QTimeZone::utc()).split(u'\n');
    // One line each for the name with title, the dates with the state, and the counts.
    ASSERT_EQ(help.size(), 3);
    EXPECT_EQ(help[0], QStringLiteral("owner/tools#12 Fix"));
    EXPECT_TRUE(help[1].endsWith(QStringLiteral(", still open (1 day)")));
    // The month abbreviated in words, as the other hover dates read, not a row of digits.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(bar.helpText(QTimeZone::utc(), english).split(u'\n')[1], QStringLiteral("Started Mar 2, 2025, still open (1 day)"));
    // The pull request does hold one review, but pat wrote both it and the pull request, and an
    // author's own review is not counted.
    EXPECT_EQ(help[2], QStringLiteral("1 commit \u00B7 0 reviews"));

    // The radii follow 1.8 + 0.9 * log10(lines + 1) with a ceiling of 4.5. For 9 lines that is 1.8
    // + 0.9 = 2.7; 999 lines reach 4.5 exactly, and 5000 would give about 5.1 but stay at 4.5.
    const QList<std::pair<qint64, double>> radii{{0, 1.8}, {9, 2.7}, {99, 3.6}, {999, 4.5}, {5000, 4.5}};
    for (const auto &[lines, radius] : radii)
        EXPECT_NEAR(ThreadLanes::Bar::commitRadius(sampleCommit(from, std::nullopt, lines, 0)), radius, 1e-9);
}

} // namespace

namespace {

// The end is the midnight that begins the last day, and that day still belongs to the absence, so
// a single day has equal start and end. The id is random, so tests on band ids can compare just
// the suffix.
Absence absence(QDate first, QDate last, std::optional<Absence::HalfDay> half = std::nullopt)
{
    Absence a;
    a.id = QUuid::createUuid();
    a.start = QDateTime(first, QTime(0, 0), QTimeZone::utc());
    a.end = QDateTime(last, QTime(0, 0), QTimeZone::utc());
    a.half = half;
    return a;
}

TEST(ThreadBands, LaneHeightsAndAbsenceSpansOverWorkingDays)
{
    // A lane without bars is as tall as one with a single row, and the two further rows of the
    // third case add 64.
    EXPECT_EQ(threadbands::laneHeight(0), 62);
    EXPECT_EQ(threadbands::laneHeight(1), 62);
    EXPECT_EQ(threadbands::laneHeight(3), 126);

    const QTimeZone zone = QTimeZone::utc();
    // The bank holiday is a Wednesday, a working day in the default week, so it takes away time
    // that would otherwise count.
    WorkingCalendar calendar{WorkWeek::defaultWeek(), {{QStringLiteral("2025-03-12"), QStringLiteral("Founders' Day")}}, std::nullopt};
    const auto day = [&](int d, int h = 0) { return QDateTime(QDate(2025, 3, d), QTime(h, 0), zone); };
    // Friday 7 March to Tuesday 11 March: the Friday, then Monday and Tuesday.
    EXPECT_EQ(threadbands::absenceSpans(absence(QDate(2025, 3, 7), QDate(2025, 3, 11)), calendar, zone),
              (QList<std::pair<QDateTime, QDateTime>>{{day(7), day(8)}, {day(10), day(12)}}));
    EXPECT_TRUE(threadbands::absenceSpans(absence(QDate(2025, 3, 8), QDate(2025, 3, 8)), calendar, zone).isEmpty()) << "a Saturday";
    // A morning ends at noon in the given zone, so the span covers half of the Thursday.
    EXPECT_EQ(threadbands::absenceSpans(absence(QDate(2025, 3, 13), QDate(2025, 3, 13), Absence::HalfDay::Morning), calendar, zone),
              (QList<std::pair<QDateTime, QDateTime>>{{day(13), day(13, 12)}}));
    EXPECT_TRUE(threadbands::absenceSpans(absence(QDate(2025, 3, 12), QDate(2025, 3, 12), Absence::HalfDay::Morning), calendar, zone).isEmpty())
        << "a half day on a bank holiday";

    PersonDates dates;
    dates.absences = {absence(QDate(2025, 3, 7), QDate(2025, 3, 11))};
    // The start date is inside the range of 1 to 15 March and the end date is beyond it, so just
    // the first of them can give a band.
    dates.startDate = day(5);
    dates.endDate = day(20);
    const QList<threadbands::Band> bands = threadbands::bands(dates, calendar, day(1), day(15), zone);
    QStringList labels;
    for (const threadbands::Band &band : bands)
        labels.append(band.mark.label);
    // Two bands come from the absence, split by the weekend and numbered in their ids, then one
    // from the bank holiday and one from the start date. The joined labels show on failure which
    // band is extra or absent.
    ASSERT_EQ(bands.size(), 4) << labels.join(u',').toStdString();
    EXPECT_TRUE(bands[0].id.endsWith(QStringLiteral(" 0")));
    EXPECT_TRUE(bands[1].id.endsWith(QStringLiteral(" 1")));
    EXPECT_EQ(bands[2].mark.label, QStringLiteral("Founders' Day"));
    EXPECT_EQ(bands[2].mark.tint, TimelineMark::Tint::BankHoliday);
    EXPECT_EQ(bands[3].id, QStringLiteral("start")) << "the end date after the range gives no Left band";
    // The start band covers the time before the person began, so it stops at the start date.
    EXPECT_EQ(bands[3].to, day(5));
}

} // namespace
