// What a person's dates say about days: the status of a day, days off over a span with the working
// week and bank holidays, an absence's instants, the texts of days and absences, the working
// week's one-line text, the last day and day back of an absence counted in working days, and the
// marks of a row of days.
#include "dates/PeopleDates.h"
#include "dates/TimelineMarks.h"

#include "foundation/Dates.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace {

// With UTC as the zone, each day starts at midnight and lasts 24 hours, so addDays and addSecs
// land on exact instants whatever machine runs the tests.
const QTimeZone utc = QTimeZone::utc();
const QLocale english(QLocale::English, QLocale::UnitedKingdom);

QDateTime day(int y, int m, int d)
{
    return dates::startOfDay(QDate(y, m, d), utc);
}

// The end holds the beginning of the last day, which still belongs to the absence: equal dates
// make an absence of one day, not an empty one. Each call creates a fresh id, so two absences with
// the same dates remain separate entries.
Absence absence(QDate first, QDate last, Absence::Kind kind = Absence::Kind::Holiday,
                std::optional<Absence::HalfDay> half = std::nullopt)
{
    Absence a;
    a.id = QUuid::createUuid();
    a.kind = kind;
    a.start = dates::startOfDay(first, utc);
    a.end = dates::startOfDay(last, utc);
    a.half = half;
    return a;
}

// Holidays are keyed by day text such as 2025-06-03 and map to the name shown for that day. The
// default week works Monday to Friday, which are the numbers 2 to 6.
WorkingCalendar mondayToFriday(QMap<QString, QString> holidays = {})
{
    return WorkingCalendar{WorkWeek::defaultWeek(), std::move(holidays), std::nullopt};
}

// 2025-06-02 is a Monday.
const QDate monday(2025, 6, 2);

// The absence of 9 to 12 June straddles the end date of 10 June, so the same absence is seen from
// both sides: on the 10th it is the status, on the 11th Left takes its place.
TEST(DayStatus, EmploymentDatesComeBeforeAbsencesAndTheirOwnDaysAreWorked)
{
    PersonDates dates;
    dates.startDate = day(2025, 6, 3);
    dates.endDate = day(2025, 6, 10);
    dates.absences = {absence(QDate(2025, 6, 9), QDate(2025, 6, 12))};

    // This instant is 01:00 on 2 June, not midnight, so dayStatus has to cope with a moment inside
    // a day.
    EXPECT_EQ(peopledates::dayStatus(dates, day(2025, 6, 2).addSecs(3600), utc)->kind, DayStatus::Kind::NotStarted);
    EXPECT_FALSE(peopledates::dayStatus(dates, day(2025, 6, 3), utc)) << "the start day is an employed day";
    EXPECT_EQ(peopledates::dayStatus(dates, day(2025, 6, 10), utc),
              (DayStatus{DayStatus::Kind::Absence, Absence::Kind::Holiday, std::nullopt}));
    EXPECT_EQ(peopledates::dayStatus(dates, day(2025, 6, 11), utc)->kind, DayStatus::Kind::Left)
        << "after the end day even an absence does not count";
    EXPECT_FALSE(peopledates::dayStatus(PersonDates{}, day(2025, 6, 11), utc)) << "the empty record says nothing";
}

TEST(DayStatus, TheFirstOverlappingAbsenceWinsAndHalfDaysOnlyCountOnOneDay)
{
    PersonDates dates;
    // List order matters here, because the first two absences share Tuesday. Counted from Monday,
    // they cover days 0 to 2, day 1 and day 3, while the last starts on day 6 and ends on day 5.
    dates.absences = {absence(monday, monday.addDays(2), Absence::Kind::Sick, Absence::HalfDay::Morning),
                      absence(monday.addDays(1), monday.addDays(1), Absence::Kind::Holiday, Absence::HalfDay::Afternoon),
                      absence(monday.addDays(3), monday.addDays(3), Absence::Kind::Holiday, Absence::HalfDay::Afternoon),
                      absence(monday.addDays(6), monday.addDays(5))};
    // The offset counts from Monday 2 June as the addDays calls above do, so status(3) asks about
    // Thursday 5 June.
    const auto status = [&](int offset) { return peopledates::dayStatus(dates, day(2025, 6, 2 + offset), utc); };
    EXPECT_EQ(status(1), (DayStatus{DayStatus::Kind::Absence, Absence::Kind::Sick, std::nullopt}))
        << "the earlier absence in the list; a half day on a longer absence is ignored";
    EXPECT_EQ(status(3), (DayStatus{DayStatus::Kind::Absence, Absence::Kind::Holiday, Absence::HalfDay::Afternoon}));
    EXPECT_FALSE(status(5)) << "an absence ending before it starts matches no day";
    EXPECT_FALSE(status(6));

    // The reversed absence starts on 8 June and ends on the 7th. dayStatus matches it to no day,
    // yet interval returns 8 June to 9 June, so code that uses both must not expect them to agree
    // here.
    const auto [from, to] = peopledates::interval(dates.absences[3], utc);
    EXPECT_EQ(from, day(2025, 6, 8));
    EXPECT_EQ(to, day(2025, 6, 9)) << "the interval gives such an absence its start day";
}

TEST(DaysOff, CountsWorkingDaysOnlySkippingWeekendsAndBankHolidays)
{
    PersonDates dates;
    // Five weekdays less the Tuesday bank holiday give 4.0. Friday has to be among them, so the
    // interval must reach past the midnight at which the absence's last day begins.
    dates.absences = {absence(monday, monday.addDays(4))};
    const WorkingCalendar calendar = mondayToFriday({{QStringLiteral("2025-06-03"), QStringLiteral("Bank day")}});
    const auto [from, to] = peopledates::interval(dates.absences[0], utc);
    EXPECT_EQ(peopledates::daysOff(dates, from, to, calendar, utc), (DaysOff{{Absence::Kind::Holiday, 4.0}}))
        << "Monday to Friday with a bank holiday on the Tuesday";

    // The sick absence runs from Friday 6 to Tuesday 10 June and the holiday lies wholly on that
    // Tuesday. The holiday adds nothing, and its kind is left out of the result rather than listed
    // with 0.0.
    PersonDates overWeekend;
    overWeekend.absences = {absence(QDate(2025, 6, 6), QDate(2025, 6, 10), Absence::Kind::Sick),
                            absence(QDate(2025, 6, 10), QDate(2025, 6, 10))};
    EXPECT_EQ(peopledates::daysOff(overWeekend, day(2025, 6, 1), day(2025, 6, 15), mondayToFriday(), utc),
              (DaysOff{{Absence::Kind::Sick, 3.0}}))
        << "Friday, Monday, Tuesday; the overlapping Tuesday counts once, for the first";
    // No absences over a whole year give an empty map, so callers can test isEmpty instead of
    // adding up zeros.
    EXPECT_TRUE(peopledates::daysOff(PersonDates{}, day(2025, 1, 1), day(2026, 1, 1), mondayToFriday(), utc).isEmpty());

    PersonDates halfDay;
    halfDay.absences = {absence(monday, monday, Absence::Kind::Sick, Absence::HalfDay::Morning)};
    const auto [start, end] = peopledates::interval(halfDay.absences[0], utc);
    EXPECT_EQ(end, day(2025, 6, 2).addSecs(12 * 3600)) << "a morning covers the first twelve hours";
    // The span ends at noon, halfway through the day, and the Monday still counts as 0.5: neither
    // dropped nor rounded up to a full day.
    EXPECT_EQ(peopledates::daysOff(halfDay, start, end, mondayToFriday(), utc), (DaysOff{{Absence::Kind::Sick, 0.5}}));
}

TEST(AbsenceLength, WorkingDaysCountsLastDayAndDayBackSkipBankHolidays)
{
    // Monday to Friday with a bank holiday on the Wednesday: four working days.
    const WorkingCalendar calendar = mondayToFriday({{QStringLiteral("2025-06-04"), QStringLiteral("Midweek")}});
    EXPECT_EQ(peopledates::workingDaysOf(absence(monday, monday.addDays(4)), calendar, utc), 4);
    EXPECT_EQ(peopledates::workingDaysOf(absence(QDate(2025, 6, 7), QDate(2025, 6, 9)), calendar, utc), 2)
        << "Saturday to Monday holds one working day; at least two";

    // The start day counts as the first day when it is worked: 2, 3, 5 and 6 June make four, with
    // the bank holiday on the 4th passed over.
    EXPECT_EQ(peopledates::lastDayAfter(day(2025, 6, 2), 4, calendar, utc), day(2025, 6, 6));
    // A fifth day does not fit before the weekend, so it falls on Monday 9 June.
    EXPECT_EQ(peopledates::lastDayAfter(day(2025, 6, 2), 5, calendar, utc), day(2025, 6, 9));
    EXPECT_EQ(peopledates::lastDayAfter(day(2025, 6, 7), 2, calendar, utc), day(2025, 6, 10))
        << "a Saturday start counts from the Monday";
    // backOn takes the last day off and returns the first working day after it, so the day passed
    // in is not itself a candidate.
    EXPECT_EQ(peopledates::backOn(day(2025, 6, 3), calendar, utc), day(2025, 6, 5)) << "the Wednesday is skipped";
    EXPECT_EQ(peopledates::backOn(day(2025, 6, 6), calendar, utc), day(2025, 6, 9));

    // With no weekday worked, a search for a working day would have no natural end. Both functions
    // have to stop at a limit and still return a date.
    WorkingCalendar never = calendar;
    never.week.days.clear();
    const QDateTime last = peopledates::lastDayAfter(day(2025, 6, 2), 5, never, utc);
    // The limit is 730 days from the start here, and 61 days from the last day off for backOn
    // below.
    EXPECT_EQ(last, day(2025, 6, 2).addDays(730));
    EXPECT_EQ(peopledates::backOn(last, never, utc), last.addDays(61));
}

TEST(Texts, DaysAbsencesAndSummaries)
{
    // Only exactly 1 takes the singular; 0 and 0.5 both read as days.
    EXPECT_EQ(peopledates::daysText(1, english), u"1 day");
    EXPECT_EQ(peopledates::daysText(0, english), u"0 days");
    EXPECT_EQ(peopledates::daysText(0.5, english), u"0.5 days");
    EXPECT_EQ(peopledates::daysText(3, english), u"3 days");
    EXPECT_EQ(peopledates::daysText(2.25, english), u"2.3 days") << "at most one fraction digit";

    // label joins the kind, AM or PM for a half day, the approval in brackets and the note after a
    // colon. Clearing the note below must take the colon away with it.
    Absence sick = absence(monday, monday, Absence::Kind::Sick, Absence::HalfDay::Afternoon);
    sick.approval = Absence::Approval::Requested;
    sick.note = QStringLiteral("dentist");
    EXPECT_EQ(peopledates::label(sick, utc), u"Sick PM (requested): dentist");
    sick.note.clear();
    EXPECT_EQ(peopledates::label(sick, utc), u"Sick PM (requested)");
    // datesText writes the half day out as a word, where label shortens it to PM.
    EXPECT_EQ(peopledates::datesText(sick, utc, english), u"2 Jun 2025 (afternoon)");
    EXPECT_EQ(peopledates::datesText(absence(monday, monday.addDays(9)), utc, english), u"2 Jun - 11 Jun 2025");

    PersonDates dates;
    dates.startDate = day(2024, 3, 1);
    dates.timeZone = QStringLiteral("America/New_York");
    // The summary counts entries, not days: two holidays on the same Monday read as 2 holiday
    // entries, and each kind has its own count and its own singular.
    dates.absences = {absence(monday, monday), absence(monday, monday), absence(monday, monday, Absence::Kind::Sick)};
    WorkWeek week;
    // Weekdays are numbered from Sunday as 1, so 2, 4 and 6 are Monday, Wednesday and Friday.
    week.days = {2, 4, 6};
    // The week is stored in the record in another form, so it goes in through setWorkWeek and
    // comes out through workWeek. Its hours, 9 to 17, are those a new WorkWeek starts with.
    peopledates::setWorkWeek(dates, week);
    EXPECT_EQ(peopledates::summary(dates, utc, english),
              u"Started 1 Mar 2024 · Mon, Wed, Fri, 09:00 - 17:00 · America/New York · 2 holiday entries · 1 sick entry");
    EXPECT_EQ(peopledates::workWeek(dates), week) << "the week reads back from its stored form";

    EXPECT_TRUE(PersonDates{}.isEmpty());
    PersonDates carry;
    carry.carryOver = QMap<QString, double>{};
    EXPECT_FALSE(carry.isEmpty()) << "a present but empty carry-over is something";
}

// The absence in each case begins on Monday 2 June 2025 and days is the distance to its last day:
// 0 is a single day, 9 ends on 11 June and 214 on 2 January 2026.
struct DatesTextCase
{
    QLocale locale;
    int days;
    std::optional<Absence::HalfDay> half;
    const char16_t *text;
};

// Day, month and year follow the locale's order, but the shape of a range is the same in all
// three: the year is written once, after the second date. The German case keeps to that even
// though its two dates lie in different years.
TEST(Texts, AbsenceDatesFollowTheLocalesOrder)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const DatesTextCase cases[] = {
        {english, 0, Absence::HalfDay::Morning, u"2 Jun 2025 (morning)"},
        {english, 9, std::nullopt, u"2 Jun - 11 Jun 2025"},
        {english, 31, std::nullopt, u"2 Jun - 3 Jul 2025"},
        {us, 0, std::nullopt, u"Jun 2, 2025"},
        {us, 0, Absence::HalfDay::Afternoon, u"Jun 2, 2025 (afternoon)"},
        {us, 9, std::nullopt, u"Jun 2 - Jun 11, 2025"},
        {german, 0, std::nullopt, u"2. Juni 2025"},
        {german, 214, std::nullopt, u"2. Juni - 2. Jan. 2026"},
    };
    for (const DatesTextCase &c : cases) {
        Absence a = absence(monday, monday.addDays(c.days));
        a.half = c.half;
        EXPECT_EQ(peopledates::datesText(a, utc, c.locale), QString::fromUtf16(c.text)) << c.locale.name().toStdString();
    }
    EXPECT_EQ(peopledates::abbreviatedDate(day(2025, 6, 2), utc, us), u"Jun 2, 2025");
}

// The days use the Sunday-based numbers, and own gives single weekdays their own hours in place of
// start and end.
struct SummaryCase
{
    QList<int> days;
    int start;
    int end;
    QMap<int, WorkWeek::Hours> own;
    const char16_t *text;
};

// Days read from Monday, so 7 and 1 become Sat, Sun. Three or more in a row shorten to a range, as
// 6, 7, 1 does to Fri - Sun, while two stay a list. Own hours that differ between days force hours
// on each day; when they all agree, as 8 to 12 on both days, one common pair is written.
TEST(WorkWeekSummary, ReadsAsTheTableSays)
{
    const SummaryCase cases[] = {
        {{2, 3, 4, 5, 6}, 9, 17, {}, u"Mon - Fri, 09:00 - 17:00"},
        {{2, 4, 6}, 9, 17, {}, u"Mon, Wed, Fri, 09:00 - 17:00"},
        {{7, 1}, 10, 14, {}, u"Sat, Sun, 10:00 - 14:00"},
        {{1, 2, 3}, 9, 17, {}, u"Mon, Tue, Sun, 09:00 - 17:00"},
        {{1, 2, 3, 4, 5, 6, 7}, 8, 24, {}, u"Mon - Sun, 08:00 - 24:00"},
        {{6, 7, 1}, 9, 17, {}, u"Fri - Sun, 09:00 - 17:00"},
        {{2, 3}, 9, 17, {}, u"Mon, Tue, 09:00 - 17:00"},
        {{2, 3, 4, 5, 6}, 9, 17, {{6, {9, 13}}}, u"Mon 9-17, Tue 9-17, Wed 9-17, Thu 9-17, Fri 9-13"},
        {{2, 3}, 9, 17, {{2, {9, 17}}}, u"Mon, Tue, 09:00 - 17:00"},
        {{2, 3}, 9, 17, {{2, {8, 12}}, {3, {8, 12}}}, u"Mon, Tue, 08:00 - 12:00"},
        {{}, 9, 17, {}, u"No working days"},
    };
    for (const SummaryCase &c : cases) {
        WorkWeek week;
        // A set keeps no order, so the order in the text is the work of summary and not of the
        // table's lists.
        week.days = QSet<int>(c.days.begin(), c.days.end());
        week.startHour = c.start;
        week.endHour = c.end;
        // An empty map is not equal to an unset one, so dayHours stays unset for the cases without
        // own hours.
        if (!c.own.isEmpty())
            week.dayHours = c.own;
        EXPECT_EQ(workweek::summary(week, english), QString::fromUtf16(c.text));
    }
}

TEST(WorkWeekHours, WorkingHoursAndThePersonalCopy)
{
    const WorkWeek standard;
    EXPECT_TRUE(workweek::isWorking(standard, 2, 9));
    // The end hour is exclusive: with an end of 17 the last worked hour is 16, and with an end of
    // 24 below it is 23.
    EXPECT_FALSE(workweek::isWorking(standard, 2, 17));
    // Hour 10 lies within the working hours, but weekday 1 is Sunday, which the default week does
    // not work.
    EXPECT_FALSE(workweek::isWorking(standard, 1, 10));
    WorkWeek late;
    late.endHour = 24;
    EXPECT_TRUE(workweek::isWorking(late, 3, 23));

    WorkWeek org;
    org.holidays = BankHolidayRegion{QStringLiteral("GB"), std::nullopt};
    // The personal copy spells out hours for all seven weekdays, even Saturday, which is not
    // worked, while the set of working days stays as it was.
    const WorkWeek copy = workweek::personalWorkWeek(org);
    EXPECT_EQ(copy.days, standard.days);
    ASSERT_TRUE(copy.dayHours);
    EXPECT_EQ(copy.dayHours->size(), 7);
    EXPECT_EQ(copy.dayHours->value(7), (WorkWeek::Hours{9, 17}));
    EXPECT_FALSE(copy.holidays) << "a person's copy has no region";
    // Only working days count towards the total: five days of 8 hours make 40, although the map
    // holds hours for seven.
    EXPECT_EQ(workweek::weeklyHours(copy), 40);
    WorkWeek empty = standard;
    empty.dayHours = QMap<int, WorkWeek::Hours>{};
    EXPECT_NE(empty, standard) << "an empty map differs from none";
}

TEST(WorkWeekJson, OptionalFieldsMayBeMissingOrNullAndTheRequiredOnesMayNot)
{
    const WorkWeek plain = json::decode<WorkWeek>(R"({"days":[4,2],"startHour":30,"endHour":-1})");
    EXPECT_EQ(plain.days, (QSet<int>{2, 4}));
    EXPECT_EQ(plain.startHour, 30) << "no range is checked";
    EXPECT_EQ(plain.endHour, -1);
    EXPECT_FALSE(plain.dayHours);
    EXPECT_FALSE(plain.holidays);
    // A null optional field has to read the same as a missing one. An empty list of days is
    // accepted as well.
    const WorkWeek nulls = json::decode<WorkWeek>(R"({"days":[],"startHour":9,"endHour":17,"dayHours":null,"holidays":null})");
    EXPECT_FALSE(nulls.dayHours);
    EXPECT_FALSE(nulls.holidays);

    // Each text lacks one required field: the days, the start hour, the end hour, or one half of a
    // day's own hours. None of them may be filled in with a default.
    const QByteArray unreadable[] = {
        R"({"startHour":9,"endHour":17})",
        R"({"days":[2],"endHour":17})",
        R"({"days":[2],"startHour":9})",
        R"({"days":[2],"startHour":9,"endHour":17,"dayHours":{"2":{"start":8}}})",
        R"({"days":[2],"startHour":9,"endHour":17,"dayHours":{"2":{"end":12}}})",
    };
    for (const QByteArray &bytes : unreadable)
        EXPECT_THROW(json::decode<WorkWeek>(bytes), json::DecodeError) << bytes.constData();

    WorkWeek own;
    own.dayHours = QMap<int, WorkWeek::Hours>{{6, WorkWeek::Hours{9, 13}}};
    const QByteArray written = json::encode(own);
    // The match is on exact text, so it depends on compact output with start before end. Weekday 6
    // appears as a string because JSON object keys are strings.
    EXPECT_TRUE(written.contains(R"("dayHours":{"6":{"start":9,"end":13}})")) << written.constData();
    // An unset optional is left out of the output altogether, not written as null.
    EXPECT_FALSE(written.contains("holidays")) << written.constData();
    EXPECT_FALSE(json::encode(WorkWeek{}).contains("dayHours"));
    EXPECT_EQ(json::decode<WorkWeek>(written), own);
}

TEST(TimelineMarks, SingleDays)
{
    PersonDates dates;
    dates.startDate = day(2025, 6, 2);
    dates.endDate = day(2025, 6, 30);
    // The holiday runs from Friday 6 to Tuesday 10 June, across a weekend and the bank holiday on
    // Monday the 9th, so one absence meets three kinds of day.
    dates.absences = {absence(QDate(2025, 6, 6), QDate(2025, 6, 10)),
                      absence(QDate(2025, 6, 12), QDate(2025, 6, 12), Absence::Kind::Sick, Absence::HalfDay::Morning)};
    dates.absences[0].approval = Absence::Approval::Requested;
    const WorkingCalendar calendar = mondayToFriday({{QStringLiteral("2025-06-01"), QStringLiteral("Before")},
                                                     {QStringLiteral("2025-06-09"), QStringLiteral("Whit Monday")},
                                                     {QStringLiteral("2025-06-14"), QStringLiteral("Saturday Fair")}});
    // The span ends at the start of the next day. mark(30) would ask for the invalid date 31 June,
    // which is why the check for 1 July builds its dates itself.
    const auto mark = [&](int d) {
        return peopledates::timelineMark(dates, day(2025, 6, d), day(2025, 6, d + 1), true, calendar, utc, english);
    };
    using T = TimelineMark::Tint;
    EXPECT_EQ(mark(1), (TimelineMark{QStringLiteral("Not started"), std::nullopt, std::nullopt}))
        << "before the start even a bank holiday";
    EXPECT_EQ(mark(6), (TimelineMark{QStringLiteral("Holiday"), T::Holiday, std::nullopt}))
        << "requested time off is marked like approved";
    EXPECT_FALSE(mark(7)) << "a Saturday inside a holiday";
    // The 9th lies inside the holiday as well, and the bank holiday takes precedence over the
    // absence.
    EXPECT_EQ(mark(9), (TimelineMark{QStringLiteral("Whit Monday"), T::BankHoliday, std::nullopt}));
    EXPECT_EQ(mark(12), (TimelineMark{QStringLiteral("Sick AM"), T::Sick, Absence::HalfDay::Morning}));
    // A bank holiday is marked even on a Saturday, whereas an absence on Saturday the 7th leaves
    // no mark.
    EXPECT_EQ(mark(14), (TimelineMark{QStringLiteral("Saturday Fair"), T::BankHoliday, std::nullopt}));
    EXPECT_FALSE(mark(13));
    EXPECT_EQ(peopledates::timelineMark(dates, day(2025, 7, 1), day(2025, 7, 2), true, calendar, utc, english)->label,
              u"Left");
}

TEST(TimelineMarks, WeekColumns)
{
    // A column covers seven days from the given first day and passes false where the single-day
    // marks pass true.
    const auto week = [](const PersonDates &dates, const WorkingCalendar &calendar, QDate first = monday) {
        return peopledates::timelineMark(dates, dates::startOfDay(first, utc), dates::startOfDay(first.addDays(7), utc),
                                         false, calendar, utc, english);
    };
    using T = TimelineMark::Tint;
    const QMap<QString, QString> oneBank{{QStringLiteral("2025-06-05"), QStringLiteral("Thursday Off")}};
    const QMap<QString, QString> twoBanks{{QStringLiteral("2025-06-05"), QStringLiteral("A")},
                                          {QStringLiteral("2025-06-06"), QStringLiteral("B")},
                                          {QStringLiteral("2025-06-07"), QStringLiteral("Saturday")}};

    PersonDates twoAndAHalf;
    twoAndAHalf.absences = {absence(monday, monday.addDays(1)),
                            absence(monday.addDays(2), monday.addDays(2), Absence::Kind::Holiday, Absence::HalfDay::Afternoon)};
    // Two full days and a half make 2.5d. One bank holiday is named without a number, and the
    // absence decides the tint. The half-day field stays empty because the mark stands for a week.
    EXPECT_EQ(week(twoAndAHalf, mondayToFriday(oneBank)),
              (TimelineMark{QStringLiteral("2.5d holiday, bank hol"), T::Holiday, std::nullopt}));

    PersonDates sick;
    sick.absences = {absence(monday, monday, Absence::Kind::Sick)};
    EXPECT_EQ(week(sick, mondayToFriday(twoBanks)), (TimelineMark{QStringLiteral("1d sick, 2 bank hols"), T::Sick, std::nullopt}))
        << "the Saturday bank holiday is not counted";
    // With no days off, the bank holidays supply both the text and the tint.
    EXPECT_EQ(week(PersonDates{}, mondayToFriday(twoBanks)),
              (TimelineMark{QStringLiteral("2 bank hols"), T::BankHoliday, std::nullopt}));
    EXPECT_FALSE(week(PersonDates{}, mondayToFriday()));

    PersonDates mostlyHoliday;
    mostlyHoliday.absences = {absence(monday, monday.addDays(2)), absence(monday.addDays(3), monday.addDays(3), Absence::Kind::Sick)};
    // Three holiday days against one sick day tint the column as holiday.
    EXPECT_EQ(week(mostlyHoliday, mondayToFriday())->tint, T::Holiday);

    PersonDates joinedWednesday;
    joinedWednesday.startDate = day(2025, 6, 4);
    EXPECT_EQ(week(joinedWednesday, mondayToFriday({{QStringLiteral("2025-06-03"), QStringLiteral("Tue")}}))->label,
              u"bank hol")
        << "not \"Not started\"; a bank holiday before the start still counts";
    // The column from 26 May ends where 2 June begins, wholly before the start on the 4th. Only
    // such a column says Not started, and in the same way Left needs a column wholly after the end
    // date.
    EXPECT_EQ(week(joinedWednesday, mondayToFriday(), monday.addDays(-7))->label, u"Not started");
    PersonDates leftWednesday;
    leftWednesday.endDate = day(2025, 6, 4);
    EXPECT_FALSE(week(leftWednesday, mondayToFriday()));
    EXPECT_EQ(week(leftWednesday, mondayToFriday(), monday.addDays(7))->label, u"Left");
}

TEST(DayKeys, KeysAndTheirDates)
{
    EXPECT_EQ(bankholidays::dayKey(day(2025, 1, 5), utc), u"2025-01-05");
    EXPECT_EQ(bankholidays::dateForDayKey(QStringLiteral("2025-03-07"), utc), day(2025, 3, 7));
    // A key needs exactly three numeric pieces: two or four fail. Pieces that are not numbers are
    // dropped before the count, so the x below does no harm.
    EXPECT_FALSE(bankholidays::dateForDayKey(QStringLiteral("2025-03"), utc));
    EXPECT_FALSE(bankholidays::dateForDayKey(QStringLiteral("2025-03-07-01"), utc));
    EXPECT_EQ(bankholidays::dateForDayKey(QStringLiteral("2025-x-03-07"), utc), day(2025, 3, 7));
    EXPECT_EQ(bankholidays::dateForDayKey(QStringLiteral("--2025--03-07-"), utc), day(2025, 3, 7)) << "empty pieces dropped";
    EXPECT_FALSE(bankholidays::dateForDayKey(QString(), utc));
    const QTimeZone london("Europe/London");
    // London is an hour ahead of UTC in June, so 23:30 on the 1st is already 00:30 on the 2nd
    // there.
    EXPECT_EQ(bankholidays::dayKey(QDateTime(QDate(2025, 6, 1), QTime(23, 30), utc), london), u"2025-06-02")
        << "the zone decides the day";
    // The way back gives midnight in the zone passed in, which for London in June is 23:00 UTC on
    // the day before.
    EXPECT_EQ(bankholidays::dateForDayKey(QStringLiteral("2025-06-02"), london), QDateTime(QDate(2025, 6, 2), QTime(0, 0), london));
    EXPECT_EQ(bankholidays::subdivisionName(QStringLiteral("GB-NIR")), u"Northern Ireland");
    EXPECT_EQ(bankholidays::subdivisionName(QStringLiteral("GB-ENG")), u"England");
    EXPECT_EQ(bankholidays::subdivisionName(QStringLiteral("GB-WLS")), u"Wales");
    EXPECT_EQ(bankholidays::subdivisionName(QStringLiteral("GB-SCT")), u"Scotland");
    EXPECT_EQ(bankholidays::subdivisionName(QStringLiteral("GB-ALD")), u"Alderney");
    // A code without a known name comes back unchanged, so there is still something to show.
    EXPECT_EQ(bankholidays::subdivisionName(QStringLiteral("DE-BY")), u"DE-BY");
    // This numbering differs from QDate::dayOfWeek, where Monday is 1 and Sunday is 7; mixing the
    // two shifts a working week by a day.
    EXPECT_EQ(bankholidays::weekdayNumber(QDate(2025, 6, 1)), 1) << "Sunday";
    EXPECT_EQ(bankholidays::weekdayNumber(monday), 2);
}

} // namespace
