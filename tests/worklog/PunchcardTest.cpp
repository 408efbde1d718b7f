// The punchcards: slots on each person's own clock (their zone, else each commit's offset, else
// their usual offset), out-of-hours work and days off, the usual span, and the zone labels.
#include "worklog/Punchcard.h"

#include "WorkLogSamples.h"

#include <gtest/gtest.h>

namespace {

using Kind = WorkLogEvent::Kind;

// Reviews and openings reach a card only when their login matches this one, so the samples below
// name "pat" as author or reviewer wherever an event should count.
const Person pat{QStringLiteral("pat"), std::nullopt, std::nullopt};

// The instant is given in UTC and the offset in seconds east of it, so 3600 stands for +01:00. The
// offset moves the slot a commit is read in, not the moment it happened.
WorkLogCommit offsetCommit(const QDateTime &at, qint64 offset)
{
    WorkLogCommit commit = sampleCommit(at, QStringLiteral("pat"));
    commit.utcOffset = offset;
    return commit;
}

// Builds the cards for a list holding just pat, so first() has exactly one card to return. The
// last argument is the viewer's zone, fixed to UTC so that the results don't depend on the machine
// running the tests. Events of February pull requests fall before the default range, which is how
// the tests keep an opening out of the counts.
Punchcard only(const QList<WorkLogPullRequest> &pulls, const QHash<QString, WorkingCalendar> &calendars = {},
               QDateTime from = utc(2025, 3, 1), QDateTime to = utc(2025, 4, 1))
{
    return Punchcard::build(pulls, {pat}, from, to, calendars, WorkWeek::defaultWeek(), QTimeZone::utc()).first();
}

// A slot holds one count per kind of event, and these are added up here. value() returns an empty
// inner map for a slot with no events, so a quiet slot sums to 0 and the lookup doesn't insert it.
qint64 slotTotal(const Punchcard &card, int day, int hour)
{
    qint64 sum = 0;
    for (qint64 count : card.counts.value({day, hour}))
        sum += count;
    return sum;
}

TEST(Punchcard, DayIndexesStartOnMonday)
{
    // The weekday numbers start with Sunday as 1 while the card's rows start with Monday as 0.
    // Sunday therefore wraps to the last row, 6, and Monday (2) becomes 0. Both directions are
    // checked, as a slip in one would put events in a row whose label belongs to another day.
    const QList<std::pair<int, int>> table{{1, 6}, {2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}};
    for (const auto &[weekday, index] : table) {
        EXPECT_EQ(Punchcard::dayIndex(weekday), index);
        EXPECT_EQ(Punchcard::weekdayNumber(index), weekday);
    }
}

TEST(Punchcard, EventsAreReadOnTheAuthorsClock)
{
    // Monday 3 March 2025, 23:30 UTC at +01:00 is Tuesday 00:30.
    WorkLogPullRequest late = samplePull(1);
    // Opened before the range starts, so that the commit is what fills the slot.
    late.createdAt = utc(2025, 2, 1);
    late.commits = {offsetCommit(utc(2025, 3, 3, 23, 30), 3600)};
    EXPECT_EQ(slotTotal(only({late}), 1, 0), 1);

    // Five commits at +02:00 and two at +01:00: the review is read at +02:00, each commit at its own.
    WorkLogPullRequest many = samplePull(2, QStringLiteral("kim"));
    many.createdAt = utc(2025, 2, 1);
    // These five lie in February, outside the range. They weigh on the usual offset without adding
    // to the total.
    for (int i = 0; i < 5; ++i)
        many.commits.append(offsetCommit(utc(2025, 2, 10, 8), 7200));
    // The one commit inside the range: 08:00 UTC on Tuesday 4 March, read at its own +01:00, lands
    // in slot {1, 9}.
    many.commits.append(offsetCommit(utc(2025, 3, 4, 8), 3600));
    many.commits.append(offsetCommit(utc(2025, 2, 11, 8), 3600));
    // A review carries no offset of its own, so it falls back to the usual one: 08:00 UTC on
    // Wednesday 5 March becomes 10:00 at +02:00, slot {2, 10}.
    many.reviews = {{utc(2025, 3, 5, 8), QStringLiteral("pat"), QStringLiteral("APPROVED")}};
    const Punchcard card = only({many});
    // Five commits against two make 7200 the usual offset. Counting just the commits in the range
    // would give 3600 and move the review to 09:00.
    EXPECT_EQ(card.utcOffset, 7200) << "commits outside the range still decide the usual offset";
    EXPECT_EQ(card.zoneLabel(), QStringLiteral("UTC+2"));
    // The March commit and the review. The six February commits are left out, and the opening
    // belongs to kim.
    EXPECT_EQ(card.total, 2);
    EXPECT_EQ(slotTotal(card, 1, 9), 1) << "the commit at its own +01:00";
    EXPECT_EQ(slotTotal(card, 2, 10), 1) << "the review at the usual +02:00";

    // A zone set for the person wins for every event.
    const QHash<QString, WorkingCalendar> zoned{{QStringLiteral("pat"), WorkingCalendar{WorkWeek::defaultWeek(), {}, QTimeZone("America/New_York")}}};
    const Punchcard inZone = only({many}, zoned);
    EXPECT_EQ(inZone.zoneLabel(), QStringLiteral("New York"));
    // New York moves its clocks forward on 9 March 2025, so on 4 March it is still five hours
    // behind UTC. A date later in the month would land an hour later.
    EXPECT_EQ(slotTotal(inZone, 1, 3), 1) << "08:00 UTC is 03:00 in New York in March";

    // Nothing with an offset: the viewer's zone, and merges never count.
    WorkLogPullRequest plain = samplePull(3);
    plain.createdAt = utc(2025, 3, 4, 10);
    // The merge lies inside the range on purpose: the total of 1 below is the opening alone.
    plain.mergedAt = utc(2025, 3, 4, 12);
    const Punchcard viewer = only({plain});
    EXPECT_EQ(viewer.zoneLabel(), QStringLiteral("Your time zone"));
    EXPECT_EQ(viewer.total, 1);
}

TEST(Punchcard, OutOfHoursDaysOffAndTheUsualSpan)
{
    // The commits of this pull request carry offset 0, so the UTC hours written here are also the
    // hours on the author's clock.
    WorkLogPullRequest pull = samplePull(4);
    pull.createdAt = utc(2025, 2, 1);
    // Saturday 8 March: three events; a bank holiday on Monday 10 March at 10:00; the day's end
    // hour 17:00 is out of hours, 09:00 is not.
    for (int h : {10, 11, 12})
        pull.commits.append(offsetCommit(utc(2025, 3, 8, h), 0));
    pull.commits.append(offsetCommit(utc(2025, 3, 10, 10), 0));
    pull.commits.append(offsetCommit(utc(2025, 3, 11, 9), 0));
    pull.commits.append(offsetCommit(utc(2025, 3, 11, 17), 0));
    // The holiday is keyed by its ISO date. The calendar has no zone, which leaves each commit to
    // be read at its own offset.
    WorkingCalendar calendar{WorkWeek::defaultWeek(), {{QStringLiteral("2025-03-10"), QStringLiteral("Holiday")}}, std::nullopt};
    const Punchcard card = only({pull}, {{QStringLiteral("pat"), calendar}});
    // Three on Saturday, one on the bank holiday although 10:00 is a usual working hour, and the
    // one at 17:00 on Tuesday. The 09:00 commit is the one inside hours, since the start hour
    // belongs to the working day and the end hour doesn't.
    EXPECT_EQ(card.outOfHours, 5);
    // Counts dates, not events: the three Saturday commits make one day and the holiday the other.
    EXPECT_EQ(card.daysOffWorked, 2);
    EXPECT_FALSE(card.usualSpan) << "one working day is not enough";

    WorkLogPullRequest span = samplePull(5);
    span.createdAt = utc(2025, 2, 1);
    // First and last hours for Tuesday 11 to Thursday 13 March. Starts and ends have their medians
    // taken separately: 09:00 from 8, 9 and 10, and 18:00 from 17, 18 and 19, which gives 540 and
    // 1080 minutes after midnight.
    const QList<std::pair<int, int>> days{{8, 17}, {9, 18}, {10, 19}};
    for (int i = 0; i < 3; ++i) {
        span.commits.append(offsetCommit(utc(2025, 3, 11 + i, days[i].first), 0));
        span.commits.append(offsetCommit(utc(2025, 3, 11 + i, days[i].second), 0));
    }
    EXPECT_EQ(only({span}).usualSpan, std::pair(540, 1080));
    // A fourth working day, Friday, with a single event. The starts are now 8, 9, 10 and 11, and
    // the upper of the two middle values is 10:00, or 600 minutes, not their average of 570.
    span.commits.append(offsetCommit(utc(2025, 3, 14, 11), 0));
    EXPECT_EQ(only({span}).usualSpan->first, 600) << "the upper median of four";
    // The seven commits fall in seven different slots. A slot is a weekday and an hour, so a
    // commit at the same time a week later would raise this to 2.
    EXPECT_EQ(only({span}).busiestSlotCount(), 1);
}

TEST(Punchcard, UsualSpanNeedsALengthOfTime)
{
    // Each row: the minutes of the events on three working days (11 to 13 March 2025, UTC), then
    // the span expected.
    struct Case
    {
        // Printed when a row fails, as the loop runs all rows in one test.
        const char *name;
        // One inner list per day, in minutes after midnight.
        QList<QList<int>> days;
        std::optional<std::pair<int, int>> span;
    };
    // In the first two rows the median start and the median end are both 1100, so the span would
    // have no length and none is given. In the third, the lone 480 enters both lists: starts 480,
    // 540, 600 give 540, and ends 480, 1080, 1140 give 1080.
    const QList<Case> cases{
        {"one event a day at the same time", {{1100}, {1100}, {1100}}, std::nullopt},
        {"one event a day, medians meet", {{600}, {1100}, {1200}}, std::nullopt},
        {"a single event still counts as start and end", {{480}, {540, 1080}, {600, 1140}}, std::pair(540, 1080)},
        {"spans of their own", {{480, 1020}, {540, 1080}, {600, 1140}}, std::pair(540, 1080)},
    };
    for (const Case &c : cases) {
        WorkLogPullRequest pull = samplePull(6);
        pull.createdAt = utc(2025, 2, 1);
        // The index moves the date on from 11 March, so a row can hold three lists before it
        // reaches a fourth day. Minutes are split for the clock: 1100 becomes 18:20.
        for (int day = 0; day < int(c.days.size()); ++day)
            for (int minute : c.days[day])
                pull.commits.append(offsetCommit(utc(2025, 3, 11 + day, minute / 60, minute % 60), 0));
        EXPECT_EQ(only({pull}).usualSpan, c.span) << c.name;
    }
}

TEST(Punchcard, ZoneLabels)
{
    // Minutes appear just when they aren't zero. For -34200, which is nine and a half hours west,
    // the label must be split from the size of the offset: rounding down would give -10 hours. An
    // offset that is set to 0 reads "UTC", unlike a card with no offset at all.
    const QList<std::pair<qint64, QString>> cases{{0, QStringLiteral("UTC")},          {3600, QStringLiteral("UTC+1")},
                                                 {-18000, QStringLiteral("UTC-5")},   {19800, QStringLiteral("UTC+5:30")},
                                                 {20700, QStringLiteral("UTC+5:45")}, {-34200, QStringLiteral("UTC-9:30")}};
    for (const auto &[offset, label] : cases) {
        Punchcard card;
        card.utcOffset = offset;
        EXPECT_EQ(card.zoneLabel(), label);
    }
}

} // namespace

namespace {

TEST(Punchcard, CaptionsAndTheHourAxis)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    Punchcard card;
    EXPECT_EQ(card.caption(std::nullopt, us), QStringLiteral("No activity in this range"));
    // The fields are filled by hand, so the caption is tested apart from the building of a card.
    // The total needn't agree with the counts: the slot below holds four events.
    card.total = 3;
    card.outOfHours = 1;
    card.daysOffWorked = 1;
    card.usualSpan = std::pair(540, 1080);
    card.counts[{1, 14}][WorkLogEvent::Kind::Commit] = 3;
    card.counts[{1, 14}][WorkLogEvent::Kind::Review] = 1;
    // With no slot chosen the caption sums up the card: one event of three is 33%, and 540 and
    // 1080 minutes print as clock times.
    EXPECT_EQ(card.caption(std::nullopt, us),
              QStringLiteral("3 events \u00B7 33% outside hours \u00B7 1 day off worked \u00B7 usually 09:00 - 18:00"));
    // One of eight is 12.5%, which rounds up to 13%. The plural and the dropped span are checked
    // in the same text.
    card.total = 8;
    card.daysOffWorked = 2;
    card.usualSpan.reset();
    EXPECT_EQ(card.caption(std::nullopt, us), QStringLiteral("8 events \u00B7 13% outside hours \u00B7 2 days off worked"));
    EXPECT_EQ(card.caption(Punchcard::Slot{1, 14}, us), QStringLiteral("Tue 14:00 - 15:00 \u00B7 3 commits, 1 review"));
    // The last hour ends at 24:00 rather than 00:00, and a slot without counts still gets a
    // caption.
    EXPECT_EQ(card.caption(Punchcard::Slot{6, 23}, us), QStringLiteral("Sun 23:00 - 24:00 \u00B7 nothing"));
    EXPECT_EQ(Punchcard::hourAxis(), (QStringList{QStringLiteral("00:00"), QStringLiteral("06:00"), QStringLiteral("12:00"), QStringLiteral("18:00")}));
    EXPECT_EQ(Punchcard::kindText(WorkLogEvent::Kind::Opened, 2), QStringLiteral("2 PRs opened"));
    // Merges aren't part of a punchcard, so their kind has no text.
    EXPECT_EQ(Punchcard::kindText(WorkLogEvent::Kind::Merged, 2), QString());
}

} // namespace

namespace {

TEST(Punchcard, TimeOffBesideTheCard)
{
    const QTimeZone zone = QTimeZone::utc();
    PersonDates dates;
    Absence week;
    week.kind = Absence::Kind::Holiday;
    week.start = utc(2025, 3, 3);
    // The last day is included: Monday 3 to Friday 7 March makes five days off.
    week.end = utc(2025, 3, 7);
    Absence morning;
    morning.kind = Absence::Kind::Sick;
    morning.start = utc(2025, 3, 11);
    morning.end = utc(2025, 3, 11);
    // Start and end are the same Tuesday, and the half turns that one day into 0.5.
    morning.half = Absence::HalfDay::Morning;
    dates.absences = {week, morning};
    const WorkingCalendar calendar{WorkWeek::defaultWeek(), {}, std::nullopt};
    // Active on the Tuesday of the holiday and on a Saturday outside it.
    const DaysOffSummary summary
        = DaysOffSummary::of(dates, utc(2025, 3, 1), utc(2025, 3, 15), calendar, {utc(2025, 3, 4), utc(2025, 3, 8)}, zone);
    EXPECT_EQ(summary.holiday, 5);
    EXPECT_EQ(summary.sick, 0.5);
    // Of the two active dates, 4 March falls within the holiday. Saturday 8 March is free under
    // the default week but isn't time off, so it doesn't count.
    EXPECT_EQ(summary.activeWhileOff, 1);
    const QLocale english(QLocale::English);
    EXPECT_EQ(Punchcard::timeOffText(summary, english), QStringLiteral("5 days holiday \u00B7 0.5 days sick \u00B7 active on 1 of them"));
    // The values are holiday, sick and active days in that order. Parts that are zero drop out of
    // the text, and with all of them zero the text is empty.
    EXPECT_EQ(Punchcard::timeOffText({1, 0, 0}, english), QStringLiteral("1 day holiday"));
    EXPECT_EQ(Punchcard::timeOffText({}, english), QString());
}

} // namespace
