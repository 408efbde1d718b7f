// The stand-up's strip and legend: the hour axis, its labels, ticks held inside its ends, the
// counts and line totals, the ticks of an entry, and a person's working hours on the day.
#include "worklog/StandupStrip.h"

#include "WorkLogSamples.h"

#include <gtest/gtest.h>

namespace {

using standupstrip::Tone;

// Midnight UTC at the start of a Tuesday. Hours on the axis are measured from here.
const QDateTime day = utc(2025, 3, 4);

// With no times the entry has no pull request work at all, rather than work without commits. The
// tests rely on this for reviewers and for people with nothing recorded.
StandupEntry entryWith(QList<QDateTime> commitTimes)
{
    StandupEntry entry;
    entry.person = {QStringLiteral("pat"), std::nullopt, std::nullopt};
    if (!commitTimes.isEmpty()) {
        StandupEntry::PullRequestWork work{samplePull(7), {}, false, false, false};
        for (const QDateTime &at : commitTimes)
            work.commits.append(sampleCommit(at, QStringLiteral("pat")));
        entry.pullRequests = {work};
    }
    return entry;
}

TEST(StandupStrip, TheHourAxisFitsTheDaysTimes)
{
    // The axis widens to whole hours around the times, within limits: 06:30 and 20:30 give 6 to
    // 21. A start of 05:10 stops at 6 and an end of 23:30 at 22. Times well inside the day, such
    // as 10:00, still leave 7 to 19, and a day without times gets 7 to 20.
    const QList<std::pair<QList<QDateTime>, std::pair<double, double>>> cases{
        {{}, {7, 20}},
        {{utc(2025, 3, 4, 10)}, {7, 19}},
        {{utc(2025, 3, 4, 5, 10), utc(2025, 3, 4, 18)}, {6, 19}},
        {{utc(2025, 3, 4, 6, 30), utc(2025, 3, 4, 20, 30)}, {6, 21}},
        {{utc(2025, 3, 4, 23, 30)}, {7, 22}}};
    for (const auto &[times, range] : cases)
        EXPECT_EQ(standupstrip::hourRange({entryWith(times)}, day), range) << times.size();
    // 05:10 lies before an axis starting at 6, so its tick is held 0.05 of an hour inside that
    // end. The next line is the same at the other end: 22 less 0.05.
    EXPECT_DOUBLE_EQ(standupstrip::tickHour(utc(2025, 3, 4, 5, 10), day, {6, 19}), 6.05);
    EXPECT_DOUBLE_EQ(standupstrip::tickHour(utc(2025, 3, 4, 23, 30), day, {7, 22}), 21.95);
    const auto labels = [](std::pair<double, double> range) {
        QStringList out;
        for (const auto &[hour, text] : standupstrip::hourLabels(range))
            out.append(text);
        return out.join(u' ');
    };
    // Labels come every three hours from the start of the axis. From 7 the last one is 19:00, as
    // 22:00 would pass the end at 20. In the next case 21:00 falls on the end itself and is kept.
    EXPECT_EQ(labels({7, 20}), QStringLiteral("07:00 10:00 13:00 16:00 19:00"));
    EXPECT_EQ(labels({6, 21}), QStringLiteral("06:00 09:00 12:00 15:00 18:00 21:00"));
}

TEST(StandupStrip, LegendCountsAndTicks)
{
    StandupEntry reviewer = entryWith({});
    // Two pull requests with three reviews between them, so that counting one or the other gives
    // different numbers.
    reviewer.reviews = {{samplePull(1), {{utc(2025, 3, 4, 9), QStringLiteral("pat"), QStringLiteral("COMMENTED")},
                                         {utc(2025, 3, 4, 11), QStringLiteral("pat"), QStringLiteral("APPROVED")}}},
                        {samplePull(2), {{utc(2025, 3, 4, 10), QStringLiteral("pat"), QStringLiteral("APPROVED")}}}};
    // The legend counts pull requests reviewed, which makes 2, while ticks() below gives one tick
    // per review, which makes 3.
    EXPECT_EQ(standupstrip::legend({reviewer}), (QList<standupstrip::LegendRow>{{QStringLiteral("checkmark.circle.fill"), Tone::Review, QStringLiteral("2 reviews")}}));
    // Line totals come from pull request work, and a day of reviews alone has none: the result is
    // empty rather than a pair of zeros.
    EXPECT_FALSE(standupstrip::lineTotals({reviewer}));
    EXPECT_EQ(standupstrip::ticks(reviewer).size(), 3);

    StandupEntry shipper = entryWith({utc(2025, 3, 4, 9), utc(2025, 3, 4, 10), utc(2025, 3, 4, 11), utc(2025, 3, 4, 12)});
    shipper.pullRequests[0].opened = true;
    shipper.pullRequests[0].merged = true;
    // The flag says that the merge belongs to this day, and this time says where its tick goes.
    shipper.pullRequests[0].pr.mergedAt = utc(2025, 3, 4, 15);
    IssueRecord issue;
    issue.repo = QStringLiteral("acme/api");
    issue.number = 3;
    // One issue moved twice counts once in the legend but puts two ticks on the strip.
    shipper.issues = {{issue, false, false, {{utc(2025, 3, 4, 9), QStringLiteral("Doing"), {}, {}}, {utc(2025, 3, 4, 13), QStringLiteral("Review"), {}, {}}}}};
    QStringList texts;
    for (const standupstrip::LegendRow &row : standupstrip::legend({shipper}, QLocale(QLocale::English)))
        texts.append(row.text);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("4 commits"), QStringLiteral("1 PR opened"), QStringLiteral("1 PR merged"),
                                  QStringLiteral("1 issue moved")}));
    EXPECT_EQ(standupstrip::lineTotals({shipper}), (std::pair<qint64, qint64>(40, 16)));
    const QList<standupstrip::Tick> ticks = standupstrip::ticks(shipper);
    // Four commits, the opening, the merge and two issue moves. The checks below index the list,
    // so a wrong size ends the test here.
    ASSERT_EQ(ticks.size(), 8);
    EXPECT_EQ(ticks[0].label, QStringLiteral("Commit on api#7"));
    // Ticks are grouped by kind, not sorted by time: the opening follows the four commits, and the
    // merge at 15:00 precedes the issue's moves at 09:00 and 13:00.
    EXPECT_EQ(ticks[4], (standupstrip::Tick{shipper.pullRequests[0].pr.createdAt, Tone::Opened, QStringLiteral("Opened api#7")}));
    EXPECT_EQ(ticks[5].label, QStringLiteral("Merged api#7"));
    EXPECT_EQ(ticks[7].label, QStringLiteral("api#3 to Review"));

    StandupEntry many = entryWith({});
    StandupEntry::PullRequestWork big{samplePull(9), {}, false, false, false};
    // Enough commits to need a thousands separator, which the legend takes from the locale it is
    // given.
    for (int i = 0; i < 1234; ++i)
        big.commits.append(sampleCommit(utc(2025, 3, 4, 9), QStringLiteral("pat")));
    many.pullRequests = {big};
    EXPECT_EQ(standupstrip::legend({many}, QLocale(QLocale::English, QLocale::UnitedStates)).first().text, QStringLiteral("1,234 commits"));
}

TEST(StandupStrip, WorkingHoursOnTheDay)
{
    WorkingCalendar calendar;
    // Weekdays are numbered from Sunday as 1, so key 3 is Tuesday. A working day without an entry
    // keeps the week's general hours, as Monday shows with 9 to 17.
    calendar.week.dayHours = QMap<int, WorkWeek::Hours>{{3, {10, 14}}};
    calendar.holidays.insert(QStringLiteral("2025-03-05"), QStringLiteral("Holiday"));
    const QTimeZone zone = QTimeZone::utc();
    EXPECT_EQ(standupstrip::workingHours(&calendar, utc(2025, 3, 3), zone), (WorkWeek::Hours{9, 17}));
    EXPECT_EQ(standupstrip::workingHours(&calendar, utc(2025, 3, 4), zone), (WorkWeek::Hours{10, 14})) << "Tuesday's own hours";
    // 5 March is a Wednesday, so the holiday is what removes its hours.
    EXPECT_FALSE(standupstrip::workingHours(&calendar, utc(2025, 3, 5), zone)) << "a bank holiday";
    EXPECT_FALSE(standupstrip::workingHours(&calendar, utc(2025, 3, 8), zone)) << "a Saturday";
    // A person without a calendar gets no hours, not the default ones.
    EXPECT_FALSE(standupstrip::workingHours(nullptr, utc(2025, 3, 3), zone));
}

} // namespace

#include <QSignalSpy>

namespace {

TEST(StandupPeopleModel, RowsPerPersonAndOnlyTheChangedOnesAnnounced)
{
    Standup standup;
    // One person with work, one who will be marked as away, and one with neither, so each list of
    // the model has something to pick out.
    standup.entries = {entryWith({utc(2025, 3, 4, 9)}), entryWith({}), entryWith({})};
    standup.entries[1].person = {QStringLiteral("ola"), QStringLiteral("Ola"), std::nullopt};
    // The mark is what puts ola among those off. Without it, an entry with no work would be listed
    // under nothing recorded, like kim.
    standup.entries[1].mark = TimelineMark{QStringLiteral("Holiday"), TimelineMark::Tint::Holiday, std::nullopt};
    standup.entries[2].person = {QStringLiteral("kim"), std::nullopt, std::nullopt};
    StandupPeopleModel model;
    model.setStandup(standup, QLocale(QLocale::English));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0), StandupPeopleModel::CountsRole).toStringList(), QStringList{QStringLiteral("1 commit")});
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("Ola"));
    ASSERT_EQ(model.off().size(), 1);
    EXPECT_EQ(model.off().first().person.login, QStringLiteral("ola"));
    ASSERT_EQ(model.nothingRecorded().size(), 1);
    EXPECT_EQ(model.nothingRecorded().first().person.login, QStringLiteral("kim"));

    // The spies start after the first setStandup(), so whatever filling the model announces isn't
    // counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The people and their order stay the same and just kim's work changes. That lets the model
    // update the row in place: a reset would make attached views lose their selection.
    standup.entries[2].pullRequests = standup.entries[0].pullRequests;
    model.setStandup(standup, QLocale(QLocale::English));
    EXPECT_EQ(reset.size(), 0);
    ASSERT_EQ(changed.size(), 1);
    // The signal's first argument is the top left index of the change, here kim's row.
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), 2);
    // The lists follow the new entries too: kim now has a commit and leaves this one.
    EXPECT_TRUE(model.nothingRecorded().isEmpty());
}

} // namespace
