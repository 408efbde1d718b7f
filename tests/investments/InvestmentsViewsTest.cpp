// The overview's Investments card as read from the balance, the page's choices of period and sync
// window, and the page offscreen: its loading line, summary, share rows, chart and issue list.
#include "support/DigitsOfOneWidth.h"
#include "support/HoverText.h"
#include "investments/views/InvestmentsCard.h"
#include "investments/views/InvestmentsPage.h"
#include "investments/views/InvestmentIssueList.h"

#include "details/ItemRowList.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "issues/IssueListFixture.h"
#include "issues/ItemSelections.h"
#include "platform/WindowState.h"
#include "stats/MetricDrill.h"
#include "ui/ChartPalette.h"
#include "ui/AvatarCache.h"
#include "ui/ChartView.h"
#include "ui/Kit.h"
#include "ui/SegmentedPicker.h"
#include "ui/Spinner.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSemaphore>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QTest>
#include <QToolTip>
#include <QThreadPool>

#include <atomic>

#include "ui/ChartScale.h"

#include <gtest/gtest.h>

using investmentspage::ShareSegment;

namespace {

// Fixture times are in 2025 and in UTC. The default hour of 9 puts a time inside its day and so
// inside its week or month; tests that mean the edge of a period pass 0. For example at(3, 10, 0)
// is the start of the week that Monday 10 March begins, while at(3, 12) is a moment within that
// week.
QDateTime at(int month, int day, int hour = 9)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, 0), QTimeZone::utc());
}

// The id has to be one character followed by digits, because the number is read from what follows
// the first character: "I12" gives number 12 and the title "Issue I12". Without a closing time the
// record is an open issue with no state reason; with one it is closed as completed. Creation is
// fixed at 2 January, before the March ranges the page tests use.
IssueRecord issueOf(const char *id, QStringList labels, std::optional<QDateTime> closed = std::nullopt)
{
    IssueRecord record;
    record.id = QString::fromLatin1(id);
    record.number = record.id.mid(1).toInt();
    record.title = QStringLiteral("Issue ") + record.id;
    record.repo = QStringLiteral("acme/api");
    record.labels = std::move(labels);
    record.createdAt = at(1, 2);
    record.closedAt = closed;
    if (closed)
        record.stateReason = QStringLiteral("COMPLETED");
    return record;
}

//! Clicks the segment at `index` of the page's segmented picker `name`.
void choose(QWidget &page, const QString &name, int index)
{
    // The assertions here are fatal, which in GoogleTest leaves this helper but not the test that
    // called it: the test is marked failed and goes on with the old choice. They also require the
    // helper to return void.
    auto *picker = page.findChild<SegmentedPicker *>(name);
    ASSERT_NE(picker, nullptr) << name.toStdString();
    ASSERT_NE(picker->segment(index), nullptr) << index;
    // The click is delivered directly, so what the page does in its slots has happened when this
    // returns. Widgets given to deleteLater are still there until the caller sends the deferred
    // deletions.
    picker->segment(index)->click();
}

//! A count list as it reads: its title, then "name  count" per row, a line each; each row 280 wide.
QString tallyText(const QWidget *list)
{
    // A missing list becomes a readable text, so that a comparison fails with a message where
    // following the null pointer would crash.
    if (!list)
        return QStringLiteral("(no list)");
    QStringList lines;
    if (const auto *title = list->findChild<QLabel *>(QStringLiteral("investmentTallyTitle")))
        lines.append(title->text());
    // Rows are read in the order of the widget's children, so a comparison with the whole text
    // checks their order as well as their names and counts. One repository reads "By repository",
    // a line break, then "api  1" with two blanks.
    for (const QWidget *row : list->findChildren<QWidget *>(QStringLiteral("investmentTallyRow"))) {
        // This has to be a non-fatal expectation: a fatal one returns without a value and would
        // not compile in a function that returns a string.
        EXPECT_EQ(row->width(), 280);
        lines.append(row->findChild<QLabel *>(QStringLiteral("investmentTallyName"))->text() + QStringLiteral("  ")
                     + row->findChild<QLabel *>(QStringLiteral("investmentTallyCount"))->text());
    }
    return lines.join(u'\n');
}

// First goes through which combinations of history, sync and error count as having a history, then
// reads one full card in detail: its counts, its rows, and the drill a row opens. The card's
// content is a function of its arguments, so no widget is needed.
TEST(InvestmentsCardTest, WhatTheCardShowsForEachStateOfTheHistory)
{
    // The window is 30 days back from 31 March. I1, I2 and I3 closed between 20 and 22 March and
    // fall inside; I4 closed on 5 January and falls outside, though the history covers that day
    // too.
    IssueHistory history;
    history.coveredFrom = at(1, 1);
    for (const IssueRecord &record :
         {issueOf("I1", {"bug"}, at(3, 20)), issueOf("I2", {"bug"}, at(3, 21)), issueOf("I3", {}, at(3, 22)),
          issueOf("I4", {"feature"}, at(1, 5))})
        history.issues.insert(record.id, record);
    IssueHistory shortHistory = history;
    // The same issues, but fetched only since 30 March: one day of the thirty the window asks for.
    // This is the history that is too short for the window.
    shortHistory.coveredFrom = at(3, 30);
    // The 42 seconds are there to be cut off: the drill below is expected to end at 12:00:00,
    // which a time on the full minute could not show.
    const QDateTime now = at(3, 31, 12).addSecs(42);
    const MetricsWindow window{30};
    const OrgConfig settings;
    const IsoCalendar calendar{QTimeZone::utc()};

    // One state of the store and whether the card should treat it as having a history. The error
    // is expected back unchanged in every case, with or without a history.
    struct Case
    {
        const char *name;
        const IssueHistory *history;
        bool syncing;
        std::optional<QString> error;
        bool hasHistory;
    };
    // A short history counts as missing only while a sync is running, since the rest may still
    // arrive. Without a sync the same short history is shown as it is. A failed sync does not hide
    // a history that is long enough; the card then carries both.
    const Case cases[] = {
        {"no history", nullptr, false, std::nullopt, false},
        {"no history, failed", nullptr, false, QStringLiteral("offline"), false},
        {"short while syncing", &shortHistory, true, std::nullopt, false},
        {"short without a sync", &shortHistory, false, std::nullopt, true},
        {"history and an error", &history, false, QStringLiteral("offline"), true},
    };
    for (const Case &c : cases) {
        const InvestmentsCardContent content = investmentscard::content(c.history, c.syncing, c.error, settings, window, now, calendar);
        EXPECT_EQ(content.hasHistory, c.hasHistory) << c.name;
        EXPECT_EQ(content.error, c.error) << c.name;
        if (!c.hasHistory) {
            // A card without a history must not carry rows, or figures of an incomplete fetch
            // would stand beside the loading state.
            EXPECT_TRUE(content.rows.isEmpty()) << c.name;
        }
    }

    const InvestmentsCardContent content = investmentscard::content(&history, false, std::nullopt, settings, window, now, calendar);
    // Three of the four issues closed inside the window: two labelled bug and one without a label.
    // The feature issue of January is left out, which is also why New things has no row below.
    EXPECT_EQ(content.completed, 3);
    EXPECT_EQ(content.uncategorised, 1);
    ASSERT_EQ(content.rows.size(), 2);
    EXPECT_EQ(content.rows[0].name, QStringLiteral("Keeping the lights on"));
    EXPECT_EQ(content.rows[0].count, 2);
    EXPECT_EQ(content.rows[1].name, QStringLiteral("Uncategorised"));
    // Uncategorised is not one of the configured categories and so has no colour slot; code that
    // turns a slot into a colour has to handle the empty value.
    EXPECT_EQ(content.rows[1].slot, std::nullopt);
    // The drill is what a click on the row would open. It is optional because a drill can be of
    // another kind, so it is checked before it is read.
    const std::optional<InvestmentBalance::Drill> drill = content.rows[0].drill.investmentDrill();
    ASSERT_TRUE(drill);
    EXPECT_EQ(drill->title, QStringLiteral("Keeping the lights on \u00b7 completed"));
    EXPECT_EQ(drill->scope, InvestmentBalance::Scope::Completed);
    // The range ends at the minute, not at the 42nd second. Were the seconds kept, the rows of two
    // calls in the same minute would differ and the comparison below would fail.
    EXPECT_EQ(drill->range.end, at(3, 31, 12));
    // The same minute gives the same drill.
    EXPECT_EQ(investmentscard::content(&history, false, std::nullopt, settings, window, now.addSecs(10), calendar).rows,
              content.rows);
}

// The cache answers at once with what it has and announces a newer card through its ready signal.
// The test follows the number of calculations and the number of signals side by side: each new
// revision or window costs one of each, and asking again costs none.
TEST(InvestmentsCardTest, TheCacheWorksOutEachCardOncePerChangeOnAWorker)
{
    IssueHistory history;
    history.coveredFrom = at(1, 1);
    history.issues.insert(QStringLiteral("I1"), issueOf("I1", {"bug"}, at(3, 20)));
    const QDateTime now = at(3, 31, 12);
    const OrgConfig settings;
    const QString org = QStringLiteral("acme");
    // The counter is atomic because the function it sits in runs on a worker, and shared because
    // the function keeps its own hold on it for as long as the cache or a worker keeps the
    // function.
    auto calls = std::make_shared<std::atomic<int>>(0);
    // Wraps the real calculation with a count, so the cards are genuine and only the number of
    // runs is observed. Inside the lambda the parameter named at hides the fixture function of
    // that name.
    InvestmentsCardCache cache([calls](const IssueHistory *shown, bool syncing, const std::optional<QString> &error,
                                       const OrgConfig &config, const MetricsWindow &window, const QDateTime &at) {
        ++*calls;
        return investmentscard::content(shown, syncing, error, config, window, at);
    });
    int ready = 0;
    QObject::connect(&cache, &InvestmentsCardCache::ready, [&ready] { ++ready; });
    // Holds everything fixed but the revision, the time and the window, the three things that are
    // varied below. The history goes in by address, so an issue inserted later is in the same
    // object, and the revision is what tells the cache about it.
    const auto ask = [&](quint64 revision, const QDateTime &at, const MetricsWindow &window = MetricsWindow{30}) {
        return cache.content(org, revision, &history, false, std::nullopt, settings, window, at);
    };

    // Nothing has been worked out yet, so the first answer is a placeholder: it says syncing
    // although the caller passed false.
    const InvestmentsCardContent loading = ask(1, now);
    EXPECT_FALSE(loading.hasHistory) << "the loading state until the first card arrives";
    EXPECT_TRUE(loading.syncing);
    // The wait runs the event loop, which a result coming from another thread needs to be
    // delivered. Waiting for exactly one signal also puts the first calculation behind us before
    // the history is changed below.
    ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready == 1; }, 5000));
    EXPECT_EQ(ask(1, now).completed, 1);
    // 12:00:40 lies in the same minute as 12:00:00, so this is answered from the kept card and the
    // count stays at one.
    EXPECT_EQ(ask(1, now.addSecs(40)).completed, 1) << "the same minute";
    EXPECT_EQ(calls->load(), 1);

    // A new revision: the last card meanwhile, then the new one.
    history.issues.insert(QStringLiteral("I2"), issueOf("I2", {"bug"}, at(3, 21)));
    // The history already holds two issues, but the answer still says one: the previous card is
    // shown in place of a loading state while revision 2 is being worked out.
    EXPECT_EQ(ask(2, now).completed, 1);
    ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready == 2; }, 5000));
    EXPECT_EQ(ask(2, now).completed, 2);
    EXPECT_EQ(calls->load(), 2);

    // Another window is a card of its own; the first one is still kept.
    EXPECT_FALSE(ask(2, now, MetricsWindow{7}).hasHistory);
    ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready == 3; }, 5000));
    // Back to the 30-day window at the same revision: two completed, and still three calculations
    // in all. A cache that kept just the latest card would have needed a fourth.
    EXPECT_EQ(ask(2, now).completed, 2);
    EXPECT_EQ(calls->load(), 3);
}

TEST(InvestmentsPageTest, EachScopeHasItsPhraseInTheListHeader)
{
    using Scope = InvestmentBalance::Scope;
    // The phrase follows a share's name and a middle dot in the header of the issue list, as in
    // "Keeping the lights on · completed", so it is written in lower case.
    const std::pair<Scope, const char *> cases[] = {
        {Scope::Completed, "completed"}, {Scope::InProgress, "in progress"}, {Scope::Backlog, "in the backlog"}, {Scope::All, "everything"}};
    for (const auto &[scope, phrase] : cases)
        EXPECT_EQ(investmentspage::scopePhrase(scope), QString::fromLatin1(phrase));
}

TEST(InvestmentsPageTest, AxisLabelsStandUnderEveryNthPeriodForAtMostTenLabels)
{
    IssueHistory history;
    const IssueRecord record = issueOf("I1", {"bug"}, at(3, 4));
    history.issues.insert(record.id, record);
    const IsoCalendar calendar{QTimeZone::utc()};
    struct Case
    {
        int weeks;
        qsizetype step;
    };
    // The step is the number of weeks divided by ten, rounded up. Ten weeks label every bar,
    // eleven every second one (6 labels), 20 every second (10), 25 every third (9) and 53 every
    // sixth (9). 10 and 11 stand on either side of the first change of step.
    for (const Case k : {Case{10, 1}, Case{11, 2}, Case{20, 2}, Case{25, 3}, Case{53, 6}}) {
        // 3 March 2025 is a Monday, so a range of whole weeks from its midnight divides into
        // exactly that many buckets, with no cut one at either end. The assertion on the bucket
        // count below relies on it.
        const QDateTime from = at(3, 3, 0);
        const InvestmentBalance balance = InvestmentBalance::compute(history, OrgConfig{}, nullptr, {from, from.addDays(7 * k.weeks)},
                                                                     Granularity::Week, from.addDays(7 * k.weeks));
        ASSERT_EQ(balance.buckets.size(), k.weeks);
        const chart::Chart weeks = investmentspage::completedChart(balance, Granularity::Week, false, std::nullopt, QLocale::c(), calendar);
        QList<double> expected;
        for (qsizetype i = 0; i < balance.buckets.size(); i += k.step) {
            // For the week of 3 March the middle is noon on Thursday 6 March. Whole seconds of
            // this size are exact in a double, and so are their sums and halves, which is why the
            // positions can be compared for equality.
            const InvestmentBalance::Bucket &bucket = balance.buckets.at(i);
            // In the middle of its bar.
            expected.append((double(bucket.start.toSecsSinceEpoch()) + double(bucket.end.toSecsSinceEpoch())) / 2);
        }
        QList<double> placed;
        for (const auto &label : weeks.timeLabels)
            placed.append(label.at);
        EXPECT_EQ(placed, expected) << k.weeks << " weeks";
    }
}

TEST(InvestmentsPageTest, TheLegendNamesUncategorisedOnlyWhenSomePeriodHasSuch)
{
    const IsoCalendar calendar{QTimeZone::utc()};
    // Returns the legend's names together with the colour of its last entry, the place where
    // Uncategorised belongs. An empty legend gives an invalid colour, since there is no last entry
    // to read.
    const auto legendOf = [&calendar](const QList<IssueRecord> &records) {
        IssueHistory history;
        for (const IssueRecord &record : records)
            history.issues.insert(record.id, record);
        const InvestmentBalance balance = InvestmentBalance::compute(history, OrgConfig{}, nullptr, {at(3, 3, 0), at(3, 17, 0)},
                                                                     Granularity::Week, at(4, 1));
        const chart::Chart c = investmentspage::completedChart(balance, Granularity::Week, false, std::nullopt, QLocale::c(), calendar);
        QStringList names;
        for (const auto &entry : c.legend)
            names.append(entry.name);
        return std::pair{names, c.legend.isEmpty() ? QColor() : c.legend.last().color};
    };
    const auto [without, withoutColor] = legendOf({issueOf("I1", {"bug"}, at(3, 4))});
    EXPECT_FALSE(without.contains(QStringLiteral("Uncategorised"))) << without.join(u',').toStdString();
    EXPECT_FALSE(without.isEmpty());
    // I2 has no label and closes on 12 March, in the second of the two weeks. One such period is
    // enough for the legend to name Uncategorised, even though the first week has none.
    const auto [with, withColor] = legendOf({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {}, at(3, 12))});
    ASSERT_FALSE(with.isEmpty());
    EXPECT_EQ(with.last(), QStringLiteral("Uncategorised"));
    EXPECT_EQ(withColor, chart::neutralColor());
    // Exactly one entry more: the uncategorised issue adds its own name and leaves the entries of
    // the configured categories as they were.
    EXPECT_EQ(with.size(), without.size() + 1);
}

TEST(InvestmentsPageTest, CountsReachTheBusiestPeriodAndAnEmptyChartOne)
{
    const IsoCalendar calendar{QTimeZone::utc()};
    IssueHistory history;
    // Seven in the first week: a rounded-up top would stand at 8.
    for (int i = 1; i <= 7; ++i) {
        // The byte array has to be a named variable, because the pointer passed on the next line
        // points into it.
        const QByteArray id = "I" + QByteArray::number(i);
        const IssueRecord record = issueOf(id.constData(), {"bug"}, at(3, 4));
        history.issues.insert(record.id, record);
    }
    // A single uncategorised issue in the second week. Its bar reaches 1, so the first week with 7
    // remains the busiest and sets the top of the axis.
    const IssueRecord later = issueOf("I8", {}, at(3, 12));
    history.issues.insert(later.id, later);
    const InvestmentBalance balance = InvestmentBalance::compute(history, OrgConfig{}, nullptr, {at(3, 3, 0), at(3, 17, 0)},
                                                                 Granularity::Week, at(4, 1));
    const chart::Chart counts = investmentspage::completedChart(balance, Granularity::Week, false, std::nullopt, QLocale::c(), calendar);
    EXPECT_EQ(counts.y.lower, 0.0);
    EXPECT_EQ(counts.y.upper, 7.0);
    QStringList marks;
    for (const auto &tick : counts.valueTicks)
        marks.append(tick.label);
    // The marks go up in twos and end at 6, the last one that fits under a top of 7. The axis is
    // not stretched to make room for a mark at 8.
    EXPECT_EQ(marks, (QStringList{"0", "2", "4", "6"}));

    // A balance made by default has no buckets. The axis must still run from 0 to 1: with both
    // ends at 0 it would have no length to map values onto.
    const InvestmentBalance empty;
    const chart::Chart none = investmentspage::completedChart(empty, Granularity::Week, false, std::nullopt, QLocale::c(), calendar);
    EXPECT_TRUE(none.bars.isEmpty());
    EXPECT_TRUE(none.timeLabels.isEmpty());
    EXPECT_EQ(none.y.lower, 0.0);
    EXPECT_EQ(none.y.upper, 1.0);
}

// The row has two help texts, its own and the full name when the name does not fit. Which one
// shows depends on the place under the pointer and on the row's current width, so the test asks at
// two places and at two widths.
TEST(InvestmentsShareRowTest, ALongNameIsCutAndShowsWholeUnderThePointer)
{
    InvestmentsPageShareRow::Content content;
    content.name = QStringLiteral("Keeping the lights on across every platform, region and customer we have ever had");
    content.count = 3;
    content.percent = QStringLiteral("30%");
    content.target = QStringLiteral("target 25%");
    InvestmentsPageShareRow row(content);
    row.setToolTip(QStringLiteral("Within 10 points of its target"));
    // 360 is too narrow for this name beside the count, the percentage and the target, so the name
    // is the part that gives way.
    row.resize(360, row.sizeHint().height());
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    EXPECT_TRUE(row.nameIsCut());
    const auto helpAt = [&row](const QPoint &at) { return hoverText(row, at); };
    // 60 from the left edge lies on the name, 60 from the right edge on the figures. The same row
    // answers differently at the two places as long as the name is cut.
    EXPECT_EQ(helpAt(QPoint(60, row.height() / 2)), content.name);
    // Over the figures the row's own help stands.
    EXPECT_EQ(helpAt(QPoint(row.width() - 60, row.height() / 2)), row.toolTip());
    // Wide enough, the name is whole and the row's help is all there is.
    row.resize(row.sizeHint().width(), row.height());
    EXPECT_FALSE(row.nameIsCut());
    EXPECT_EQ(helpAt(QPoint(60, row.height() / 2)), row.toolTip());
    // A tooltip is a window of its own, shared by the whole application; hidden here, it does not
    // stay up into the next test.
    QToolTip::hideText();
}

TEST(InvestmentsPageTest, PeriodsOfferedAndKeptAcrossPresets)
{
    using investmentspage::allowedPeriods;
    using investmentspage::fitPeriod;
    // Thirty days are not offered by year, while the whole history is. The order matters as well,
    // because the picker's segments are chosen by index elsewhere in these tests.
    EXPECT_EQ(allowedPeriods(InvestmentRange::AllTime),
              (QList<Granularity>{Granularity::Week, Granularity::Month, Granularity::Quarter, Granularity::Year}));
    EXPECT_EQ(allowedPeriods(InvestmentRange::Last30), (QList<Granularity>{Granularity::Week, Granularity::Month, Granularity::Quarter}));
    // A period the preset offers is kept. One it does not offer falls back to a period that suits
    // the length of the range: Year becomes Week for 30 days, and Day, which neither preset
    // offers, becomes Quarter for all time.
    EXPECT_EQ(fitPeriod(InvestmentRange::Last30, Granularity::Year), Granularity::Week);
    EXPECT_EQ(fitPeriod(InvestmentRange::AllTime, Granularity::Month), Granularity::Month);
    EXPECT_EQ(fitPeriod(InvestmentRange::AllTime, Granularity::Day), Granularity::Quarter);
    EXPECT_EQ(fitPeriod(InvestmentRange::AllTime, Granularity::Quarter), Granularity::Quarter);
    const QDateTime now = at(5, 1);
    // The number of days a sync must reach back from now. Thirty days and five hours reach into a
    // 31st day, so 31; a single hour still takes one day; a start that lies an hour ahead of now
    // also gives one rather than zero or less.
    EXPECT_EQ(investmentspage::syncDays({now.addSecs(-(30 * 86400 + 5 * 3600)), now}, now), 31);
    EXPECT_EQ(investmentspage::syncDays({now.addSecs(-3600), now}, now), 1);
    EXPECT_EQ(investmentspage::syncDays({now.addSecs(3600), now}, now), 1);
    // "Last 30 days" moves with the clock: a minute later it is the same sync, a day later another.
    const auto last30 = [](const QDateTime &when) { return InvestmentBalance::Range{when.addDays(-30), when}; };
    // The key is the organisation and a number of days, not a moment. The range's start moves
    // along with the clock, so a minute later the distance is unchanged and the keys are equal.
    EXPECT_EQ(investmentspage::syncKey(QStringLiteral("acme"), last30(now), now),
              investmentspage::syncKey(QStringLiteral("acme"), last30(now.addSecs(60)), now.addSecs(60)));
    // Here the start stays put while now moves on a day: 31 whole days lie between them and the
    // key says 32, one day more than the whole days gone by.
    EXPECT_EQ(investmentspage::syncKey(QStringLiteral("acme"), {now.addDays(-30), now}, now.addDays(1)),
              QStringLiteral("acme 32"));
}

TEST(InvestmentsPageTest, TheChartStacksEachPeriodsCategoriesAsCountsOrShares)
{
    IssueHistory history;
    for (const IssueRecord &record : {issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 5)),
                                      issueOf("I3", {"feature"}, at(3, 6)), issueOf("I4", {}, at(3, 12))})
        history.issues.insert(record.id, record);
    // Two whole weeks from Monday 3 March. The first has one bug and two features, the second one
    // issue without a label.
    const InvestmentBalance balance = InvestmentBalance::compute(history, OrgConfig{}, nullptr, {at(3, 3, 0), at(3, 17, 0)},
                                                                 Granularity::Week, at(4, 1));
    const IsoCalendar calendar{QTimeZone::utc()};
    const chart::Chart counts = investmentspage::completedChart(balance, Granularity::Week, false, std::nullopt, QLocale::c(), calendar);
    // Three bars for three pairs of a period and a category that have issues. Categories with
    // nothing in a week add no bar, so the indexes below depend on exactly these issues.
    ASSERT_EQ(counts.bars.size(), 3);
    EXPECT_EQ(counts.bars[0].value, 2); // New things, two that week
    // A bar's value is where it ends, not how high it is. New things runs from 0 to 2 and the one
    // bug from 2 to 3, so this bar stands for 3 - 2 = 1 issue.
    EXPECT_EQ(counts.bars[1].base, 2);
    EXPECT_EQ(counts.bars[1].value, 3); // Keeping the lights on on top
    EXPECT_EQ(counts.bars[2].value, 1); // the next week: uncategorised
    EXPECT_EQ(counts.timeLabels.size(), 2);
    // The same week as shares: two of three end at 0.667 and the third fills up to 1. The week of
    // 10 March is passed as the picked period, so the bars of the other week are drawn fainter and
    // its own stays at full strength.
    const chart::Chart shares = investmentspage::completedChart(balance, Granularity::Week, true, at(3, 10, 0), QLocale::c(), calendar);
    EXPECT_NEAR(shares.bars[1].value, 1.0, 1e-9);
    EXPECT_NEAR(shares.bars[0].value, 2.0 / 3.0, 1e-9);
    EXPECT_LT(shares.bars[0].opacity, 1.0);
    EXPECT_EQ(shares.bars[2].opacity, 1.0);
    EXPECT_EQ(shares.y.upper, 1.0);
}

TEST(InvestmentsPageTest, TheLineUnderTheChartDescribesTheActivePeriod)
{
    IssueHistory history;
    for (const IssueRecord &record : {issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 5)),
                                      issueOf("I3", {"feature"}, at(3, 6)), issueOf("I4", {}, at(3, 12))})
        history.issues.insert(record.id, record);
    // The range runs a week longer than the last issue, so the third bucket, from 17 March, is
    // empty and can show the wording for a period with nothing completed.
    const InvestmentBalance balance = InvestmentBalance::compute(history, OrgConfig{}, nullptr, {at(3, 3, 0), at(3, 24, 0)},
                                                                 Granularity::Week, at(4, 1));
    ASSERT_EQ(balance.buckets.size(), 3);
    const QLocale c = QLocale::c();
    const QTimeZone utc = QTimeZone::utc();
    const QString hint = QStringLiteral("Hover a period for values, click it to see its breakdown above.");
    // One caption: the active period, counts or shares, and the expected ending. The beginning is
    // compared apart from it, so the table does not repeat the date's wording in every row.
    struct Case
    {
        const char *name;
        std::optional<QDateTime> active;
        bool asShare;
        const char *text; // empty: the hint
    };
    // The active period has to be the start of a bucket: 5 March lies inside the first week, yet
    // it gives the hint. Categories without issues in the period are left out of the line. As
    // shares, two of three and one of three round to 67% and 33%.
    const Case cases[] = {
        {"nothing active", std::nullopt, false, ""},
        {"not a bucket start", at(3, 5, 0), false, ""},
        {"counts", at(3, 3, 0), false, ": New things 2, Keeping the lights on 1"},
        {"shares", at(3, 3, 0), true, ": New things 67%, Keeping the lights on 33%"},
        {"nothing completed", at(3, 17, 0), false, ": nothing completed"},
    };
    for (const Case &k : cases) {
        const QString caption = investmentspage::chartCaption(balance, Granularity::Week, k.asShare, k.active, at(4, 1), c, utc);
        if (!*k.text) {
            EXPECT_EQ(caption, hint) << k.name;
            continue;
        }
        EXPECT_TRUE(caption.startsWith(QStringLiteral("The week of "))) << k.name << caption.toStdString();
        EXPECT_TRUE(caption.endsWith(QString::fromUtf8(k.text))) << k.name << caption.toStdString();
    }

    // The period under the pointer, and what a click leaves selected.
    const auto secs = [](const QDateTime &when) { return std::optional<double>(double(when.toSecsSinceEpoch())); };
    // No position gives no period, and neither does one before the first bucket. A position inside
    // a bucket gives that bucket's start, so 12 March gives 10 March. Beyond the end the last
    // bucket still answers: 1 May gives 17 March.
    EXPECT_EQ(investmentspage::periodAt(balance.buckets, std::nullopt), std::nullopt);
    EXPECT_EQ(investmentspage::periodAt(balance.buckets, secs(at(3, 1))), std::nullopt);
    EXPECT_EQ(investmentspage::periodAt(balance.buckets, secs(at(3, 12))), at(3, 10, 0));
    EXPECT_EQ(investmentspage::periodAt(balance.buckets, secs(at(5, 1))), at(3, 17, 0));
    // The first argument is the period selected so far, the second the one clicked. Clicking
    // another period moves the selection, clicking the selected one again clears it, and so does a
    // click that hits no period.
    EXPECT_EQ(investmentspage::afterClick(std::nullopt, at(3, 10, 0)), at(3, 10, 0));
    EXPECT_EQ(investmentspage::afterClick(at(3, 10, 0), at(3, 10, 0)), std::nullopt);
    EXPECT_EQ(investmentspage::afterClick(at(3, 10, 0), std::nullopt), std::nullopt);
    EXPECT_EQ(investmentspage::afterClick(at(3, 10, 0), at(3, 3, 0)), at(3, 3, 0));
}

TEST(InvestmentsPageTest, ShareBarSegmentsAndWhatHoveringOneSays)
{
    // The width of a segment depends on the number of issues, not on which they are, so the share
    // is filled with as many copies of one issue as asked for.
    const auto share = [](const char *name, qsizetype count, std::optional<int> slot) {
        InvestmentBalance::Share s;
        s.name = QString::fromLatin1(name);
        s.slot = slot;
        for (qsizetype i = 0; i < count; ++i)
            s.issues.append(issueOf("I1", {}));
        return s;
    };
    const QList<ShareSegment> wide
        = investmentspage::shareSegments({share("Few", 1, 0), share("Empty", 0, 1), share("Many", 1000, 2)}, 600, 16);
    // The empty share gets neither a segment nor a gap. The two others share 600 - 2 = 598 after
    // one gap of 2. In proportion, Few would be 598 / 1001, about 0.6 wide, and is raised to 2 so
    // that it can be seen. Many then starts at 2 + 2 = 4 and keeps its proportional width of about
    // 597.4.
    ASSERT_EQ(wide.size(), 2);
    EXPECT_EQ(wide[0].rect.width(), 2.0);
    EXPECT_NEAR(wide[1].rect.left(), 4.0, 1e-9);
    EXPECT_NEAR(wide[1].rect.width(), 1000.0 * 598 / 1001, 1e-9);
    EXPECT_EQ(wide[1].rect.height(), 16.0);
    EXPECT_TRUE(investmentspage::shareSegments({share("Empty", 0, 1)}, 600, 16).isEmpty());
    EXPECT_EQ(investmentspage::segmentHelp(investmentspage::shareSegments({share("Keeping the lights on", 3, 2)}, 100, 16).first()),
              QStringLiteral("Keeping the lights on: 3"));
}

TEST(InvestmentsPageTest, TheTargetAndHowFarTheShareIsFromIt)
{
    EXPECT_EQ(investmentspage::targetLabel(0.3, QLocale::c()), QStringLiteral("target 30%"));
    struct Case
    {
        double diff;
        const char *help;
    };
    // Up to ten points either way counts as on target, with ten included. 0.4 - 0.3 is there
    // because in doubles it comes out slightly above 0.1; a plain comparison would call it off
    // target. -0.125 is 12.5 points and rounds away from zero to -13.
    for (const Case &c : {Case{0.15, "+15 points from its target"}, Case{-0.125, "-13 points from its target"},
                          Case{0.1, "Within 10 points of its target"}, Case{0.4 - 0.3, "Within 10 points of its target"}, Case{0, "Within 10 points of its target"},
                          Case{-0.05, "Within 10 points of its target"}})
        EXPECT_EQ(investmentspage::targetHelp(c.diff), QString::fromLatin1(c.help)) << c.diff;
}

//! A balance over March 2025 made by hand: two issues of New things completed in the week of 3 Mar,
//! one in progress and two in the backlog at its end.
InvestmentBalance marchBalance()
{
    using Key = InvestmentBalance::Key;
    // A fixed id, so that the key is the same wherever this category appears: in the category
    // list, in the bucket and in the shares below.
    const Key things = Key::of(QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}")));
    InvestmentBalance balance;
    // The end is exclusive: midnight on 1 April, which the summary has to write as Mar 31.
    balance.range = {at(3, 1, 0), at(4, 1, 0)};
    balance.categories = {{things, QStringLiteral("New things"), 0}, {Key::uncategorised(), QStringLiteral("Uncategorised"), std::nullopt}};
    // One bucket is enough although the range is a month long. The sentences look a bucket up by
    // its start, and a start that is not in this list is one of the cases tested.
    InvestmentBalance::Bucket week{at(3, 3, 0), at(3, 10, 0), {}};
    week.completed.insert(things, {issueOf("I1", {}, at(3, 4)), issueOf("I2", {}, at(3, 5))});
    balance.buckets = {week};
    // Uncategorised is listed even when it has no issues; the backlog below has it with one. That
    // gives the totals the sentence for everything needs: 2 completed, 1 in progress and 1 + 1 = 2
    // in the backlog.
    balance.inProgress = {{things, QStringLiteral("New things"), 0, {issueOf("I3", {})}},
                          {Key::uncategorised(), QStringLiteral("Uncategorised"), std::nullopt, {}}};
    balance.backlog = {{things, QStringLiteral("New things"), 0, {issueOf("I4", {})}},
                       {Key::uncategorised(), QStringLiteral("Uncategorised"), std::nullopt, {issueOf("I5", {})}}};
    return balance;
}

TEST(InvestmentsPageTest, TheSummarySentenceOfEachScopeWithItsDates)
{
    using Scope = InvestmentBalance::Scope;
    const InvestmentBalance balance = marchBalance();
    const QDateTime later = at(5, 1);
    // The range ends at the start of 1 Apr: a minute later is still current.
    const QDateTime atEnd = at(4, 1, 0).addSecs(60);
    // The total is passed in and not counted from the balance, so one balance serves for the
    // singular, the plural and zero.
    struct Case
    {
        qsizetype total;
        Scope scope;
        std::optional<QDateTime> bucket;
        QDateTime now;
        const char *text;
    };
    // Three things pick the sentence: the scope, whether the bucket exists, and whether now is at
    // most a minute past the range's end. 60 seconds past still reads "now", 61 name the day. In
    // progress ignores a picked bucket, since it describes a moment. With a picked bucket,
    // everything reads as completed work, the one part that is split by period.
    const Case cases[] = {
        {2, Scope::Completed, std::nullopt, later, "2 issues completed, Mar 1, 2025 to Mar 31, 2025"},
        {1, Scope::Completed, std::nullopt, later, "1 issue completed, Mar 1, 2025 to Mar 31, 2025"},
        {0, Scope::Completed, std::nullopt, later, "0 issues completed, Mar 1, 2025 to Mar 31, 2025"},
        {2, Scope::Completed, at(3, 3, 0), later, "2 issues completed in the week of 3 Mar"},
        // A period the balance does not have reads as the whole range.
        {2, Scope::Completed, at(3, 4, 0), later, "2 issues completed, Mar 1, 2025 to Mar 31, 2025"},
        {1, Scope::InProgress, std::nullopt, atEnd, "1 issue in progress now"},
        {1, Scope::InProgress, at(3, 3, 0), later, "1 issue in progress on Mar 31, 2025"},
        {2, Scope::Backlog, std::nullopt, atEnd, "2 issues in the backlog now"},
        {2, Scope::Backlog, std::nullopt, atEnd.addSecs(1), "2 issues in the backlog on Mar 31, 2025"},
        {5, Scope::All, std::nullopt, later,
         "5 issues: 2 completed Mar 1, 2025 to Mar 31, 2025, 1 in progress and 2 in the backlog then"},
        {5, Scope::All, std::nullopt, atEnd, "5 issues: 2 completed Mar 1, 2025 to Mar 31, 2025, 1 in progress and 2 in the backlog now"},
        {2, Scope::All, at(3, 3, 0), later, "2 issues completed in the week of 3 Mar"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(investmentspage::summaryText(c.total, balance, c.scope, c.bucket, Granularity::Week, c.now, QLocale::c(),
                                               QTimeZone::utc()),
                  QString::fromLatin1(c.text))
            << c.text;
}

TEST(InvestmentsPageTest, CategorisedShareAimAndTheCategoriesOffTarget)
{
    using Key = InvestmentBalance::Key;
    // With no stored settings this gives the default categories. Two of them are given a target of
    // one half and the others stay without one, so just these two can be off target.
    InvestmentConfig config = investments::effectiveConfig(std::nullopt);
    config.categories[0].target = 0.5; // New things
    config.categories[2].target = 0.5; // Keeping the lights on
    // Builds a share from a category's index in the settings, or Uncategorised for a negative
    // index. The key is taken from the category's id, because that is what a share is matched to
    // its target by.
    const auto share = [&config](int category, int count) {
        InvestmentBalance::Share made{category < 0 ? Key::uncategorised() : Key::of(config.categories[category].id),
                                      category < 0 ? QStringLiteral("Uncategorised") : config.categories[category].name,
                                      std::nullopt, {}};
        for (int i = 0; i < count; ++i)
            made.issues.append(issueOf(qPrintable(QStringLiteral("I%1").arg(i)), {}));
        return made;
    };
    // 0.625 and 0.375 against half: 12.5 points rounds away from zero.
    const QList<InvestmentBalance::Share> off{share(0, 5), share(1, 0), share(2, 3), share(-1, 0)};
    const QList<investmentspage::OffTarget> entries = investmentspage::offTarget(off, 8, config);
    EXPECT_EQ(entries, (QList<investmentspage::OffTarget>{{QStringLiteral("New things"), 13}, {QStringLiteral("Keeping the lights on"), -13}}));
    EXPECT_EQ(investmentspage::offTargetText(entries), QStringLiteral("Off target: New things +13 points, Keeping the lights on -13 points"));
    // 0.6 and 0.4 against half: ten points, not more.
    EXPECT_TRUE(investmentspage::offTarget({share(0, 6), share(2, 4), share(-1, 0)}, 10, config).isEmpty());
    // No issues at all: the total of 0 must not be divided by, and no category is reported as
    // being 50 points short.
    EXPECT_TRUE(investmentspage::offTarget({share(0, 0), share(2, 0), share(-1, 0)}, 0, config).isEmpty());
    // A category the settings no longer have, or one without a target, is not judged.
    InvestmentBalance::Share gone = share(0, 9);
    // The share keeps the name New things but gets an unknown key. Were it matched by name, 9 of
    // 10 against half would be reported as 40 points over.
    gone.key = Key::of(QUuid::createUuid());
    EXPECT_TRUE(investmentspage::offTarget({gone, share(1, 1)}, 10, config).isEmpty());
    EXPECT_EQ(investmentspage::signedPoints(0.125), QStringLiteral("+13"));
    EXPECT_EQ(investmentspage::signedPoints(-0.125), QStringLiteral("-13"));
    EXPECT_EQ(investmentspage::signedPoints(0), QStringLiteral("0"));

    // 80% categorised asks for no more; less does, once there are issues.
    const double eighty = investmentspage::categorisedFraction({share(0, 4), share(-1, 1)});
    // Four of five issues have a category. Exactly 0.8 does not ask for more, so the limit itself
    // counts as reached; three of four, 0.75, does ask.
    EXPECT_DOUBLE_EQ(eighty, 0.8);
    EXPECT_FALSE(investmentspage::asksForMore(5, eighty));
    const double less = investmentspage::categorisedFraction({share(0, 3), share(-1, 1)});
    EXPECT_TRUE(investmentspage::asksForMore(4, less));
    EXPECT_EQ(investmentspage::categorisedText(less, QLocale::c()), QStringLiteral("\u00b7 75% categorised"));
    // Without issues the fraction is defined as 0 instead of dividing by zero. On its own that
    // would look like far too little, so the number of issues is passed along and none at all asks
    // for nothing.
    EXPECT_EQ(investmentspage::categorisedFraction({share(0, 0), share(-1, 0)}), 0);
    EXPECT_FALSE(investmentspage::asksForMore(0, 0));
    EXPECT_EQ(investmentspage::categorisedText(0, QLocale::c()), QStringLiteral("\u00b7 0% categorised"));
}

TEST(InvestmentsPageTest, WhyIssuesHaveNoCategoryUnderEachTracking)
{
    // Four issues that differ in what a rule could match on: nothing, a label, a type, a board
    // field. Just the first is bare, as any one of the three is enough not to be counted.
    IssueRecord bare = issueOf("I1", {});
    IssueRecord labelled = issueOf("I2", {"support"});
    IssueRecord typed = issueOf("I3", {});
    typed.issueType = QStringLiteral("Task");
    IssueRecord onBoard = issueOf("I4", {});
    onBoard.projectFields.append({4, QStringLiteral("Roadmap"), {}});
    EXPECT_EQ(investmentspage::bareCount({bare, labelled, typed, onBoard}), 1);

    InvestmentConfig config = investments::effectiveConfig(std::nullopt);
    // The second number, the bare issues, is mentioned when rules are what decides. With labels or
    // a project field, further down, the sentence leaves it out and says what assigning will
    // change on GitHub.
    EXPECT_EQ(investmentspage::uncategorisedReason(4, 1, config),
              QStringLiteral("4 issues didn't match a rule. 1 have no labels, type or board fields. Add rules in Settings, or assign them here."));
    config.tracking = InvestmentTracking::dovrin();
    EXPECT_TRUE(investmentspage::uncategorisedReason(4, 1, config).startsWith(QStringLiteral("4 issues didn't match a rule. ")));
    config.tracking = InvestmentTracking::labels();
    EXPECT_EQ(investmentspage::uncategorisedReason(4, 1, config),
              QStringLiteral("4 issues have none of the categories' labels, and nor does their parent. Assigning them adds the label on GitHub."));
    // The sentence is built from the names given here, the field Kind and the board Roadmap; the
    // number 4 that goes with them is not shown.
    config.tracking = InvestmentTracking::projectFieldOf(4, QStringLiteral("Roadmap"), QStringLiteral("Kind"));
    EXPECT_EQ(investmentspage::uncategorisedReason(4, 1, config),
              QStringLiteral("4 issues have no category in Kind on Roadmap, and nor does their parent. Assigning them sets it on GitHub."));
}

// Runs the whole page offscreen on the fixture's stores. A test usually fills the issues, makes
// the page, waits with settled and then looks widgets up by object name. The page is a local of
// the test, so it is gone before the stores and the avatar cache it was built with. Pointers to
// widgets should be looked up again after anything that can rebuild the column.
class InvestmentsPageViewTest : public IssueListFixture
{
protected:
    std::unique_ptr<InvestmentsPage> makePage(const QString &range = QStringLiteral("Custom"))
    {
        const QString window = QStringLiteral("w1");
        // The choices are written under the window's own keys before the page exists, so it starts
        // with them and no picker has to be operated. The two days are stored as seconds since
        // 1970 in a double, and they take effect with the Custom preset that is the default here.
        m_preferences.setValue(WindowState::storedKey(window, QStringLiteral("investmentRange")), range);
        m_preferences.setValue(WindowState::storedKey(window, QStringLiteral("investmentFrom")), double(at(3, 1).toSecsSinceEpoch()));
        m_preferences.setValue(WindowState::storedKey(window, QStringLiteral("investmentTo")), double(at(3, 31).toSecsSinceEpoch()));
        PageEnvironment environment;
        environment.org = acme;
        environment.windowId = window;
        // Opening an issue normally leaves the page; here the selection is just noted down for the
        // test to read.
        environment.navigate = [this](const DetailSelection &selection) { m_navigated.append(selection); };
        // The supplier of the current team returns none, so the balance covers the whole
        // organisation.
        auto page = std::make_unique<InvestmentsPage>(m_issues, m_configs, m_preferences, m_avatars, environment,
                                                      [] { return std::optional<Team>(); });
        page->resize(900, 1400);
        return page;
    }

    //! Lets the balance's worker finish and its result arrive.
    static bool settled(InvestmentsPage &page)
    {
        // The wait runs the event loop, which the worker's result needs to reach the page, and
        // gives up after five seconds. Callers have to check the returned value, otherwise a
        // timeout shows up later as a puzzling missing widget.
        const bool done = QTest::qWaitFor([&page] { return !page.computing(); }, 5000);
        // Widgets replaced by a rebuild are still children until their deferred deletion runs, and
        // running the event loop by hand does not reliably do that. Without this line a lookup by
        // name could find the old widget.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done;
    }

    static QStringList texts(QWidget *page, const QString &name)
    {
        QStringList out;
        for (auto *button : page->findChildren<QPushButton *>(name))
            out.append(button->text());
        return out;
    }

    //! Clicks the share row of that name, opening its issue list; false without one.
    static bool openShare(InvestmentsPage &page, const QString &name)
    {
        // A row's text begins with its category's name, followed by the count and percentage, so a
        // prefix is enough to find it whatever its figures are.
        for (auto *row : page.findChildren<QPushButton *>(QStringLiteral("investmentShareRow")))
            if (row->text().startsWith(name)) {
                // The click can rebuild the column and with it the rows in the very list being
                // walked through. That is why the function returns right after it and does not
                // look at another row.
                row->click();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return true;
            }
        return false;
    }

    QList<DetailSelection> m_navigated;
    AvatarCache m_avatars;
};

TEST_F(InvestmentsPageViewTest, WaitsForTheHistoryThenShowsTheBalanceOfTheRange)
{
    // The page is made before any issues are set, so that it starts out waiting for the history.
    auto page = makePage();
    QLabel *loading = nullptr;
    // The page has not been shown yet, so isVisible would be false for every label. isVisibleTo
    // tells whether a label would be visible once the page is.
    for (auto *label : page->findChildren<QLabel *>())
        if (label->isVisibleTo(page.get()) && label->text().startsWith(QStringLiteral("Fetching issues back to ")))
            loading = label;
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->text(), QStringLiteral("Fetching issues back to Mar 1, 2025.")) << "the start as an abbreviated date";
    page->show();
    // Layouts place their widgets on a posted request; sending it now gives the spinner and the
    // label real positions to compare.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QList<Spinner *> spinners = page->findChildren<Spinner *>();
    // Both must have the same parent, since the positions compared are relative to it.
    EXPECT_TRUE(std::any_of(spinners.cbegin(), spinners.cend(), [&](const Spinner *spinner) {
        return spinner->isVisibleTo(page.get()) && spinner->parentWidget() == loading->parentWidget()
               && spinner->geometry().right() < loading->geometry().left();
    })) << "a spinner stands before the line";

    // I4 closed on 1 February, before the range, and is not counted. Of the three that remain, two
    // match a category, which gives the 67% below and, being under 80%, the line with the aim.
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 5)), issueOf("I3", {}, at(3, 12)),
               issueOf("I4", {"bug"}, at(2, 1))});
    ASSERT_TRUE(settled(*page));
    auto *summary = page->findChild<QLabel *>(QStringLiteral("investmentSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("3 issues completed, Mar 1, 2025 to Mar 31, 2025"));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("investmentCategorised"))->text(), QStringLiteral("\u00b7 67% categorised"));
    ASSERT_NE(page->findChild<QLabel *>(QStringLiteral("investmentAim")), nullptr);
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("investmentAim"))->text(), QStringLiteral("\u00b7 aim for 80% or more"));
    const QStringList rows = texts(page.get(), QStringLiteral("investmentShareRow"));
    // Four categories and Uncategorised. Categories without issues keep their row, unlike on the
    // overview's card, so five rows stand there for three issues.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("New things  1 issue  33%"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[4].startsWith(QStringLiteral("Uncategorised  1"))) << rows[4].toStdString();
    EXPECT_NE(page->findChild<ChartView *>(QStringLiteral("investmentChart")), nullptr);
    // The uncategorised issue, where it comes from, and its list on demand.
    auto *byRepository = page->findChild<QWidget *>(QStringLiteral("investmentByRepository"));
    ASSERT_NE(byRepository, nullptr);
    // The repository acme/api is listed by its name without the owner.
    EXPECT_EQ(tallyText(byRepository), QStringLiteral("By repository\napi  1"));
    for (const QLabel *count : byRepository->findChildren<QLabel *>(QStringLiteral("investmentTallyCount")))
        EXPECT_TRUE(digitsOfOneWidth(count->font()));
    // The button switches the list on and off and its text says what the next click does. It is
    // looked up again after the click, because the column may have been built anew.
    page->findChild<QPushButton *>(QStringLiteral("investmentShowUncategorised"))->click();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *shownList = page->findChild<InvestmentIssueList *>(QStringLiteral("investmentIssueList"));
    ASSERT_NE(shownList, nullptr);
    EXPECT_EQ(shownList->model()->rowCount(), 1);
    EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("investmentShowUncategorised"))->text(), QStringLiteral("Hide Issues"));

    // A scope without completed work has no chart.
    choose(*page, QStringLiteral("investmentScope"), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->scope(), InvestmentBalance::Scope::Backlog);
    EXPECT_EQ(page->findChild<ChartView *>(QStringLiteral("investmentChart")), nullptr);
    EXPECT_EQ(m_preferences.value(WindowState::storedKey(QStringLiteral("w1"), QStringLiteral("investmentScope"))).toString(),
              QStringLiteral("Backlog"));
}

TEST_F(InvestmentsPageViewTest, AShareRowOpensItsIssuesWhichOpenThemselves)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"bug"}, at(3, 5))});
    auto page = makePage();
    ASSERT_TRUE(settled(*page));
    ASSERT_TRUE(openShare(*page, QStringLiteral("Keeping the lights on")));
    auto *issues = page->findChild<InvestmentIssueList *>(QStringLiteral("investmentIssueList"));
    ASSERT_NE(issues, nullptr);
    ASSERT_EQ(issues->model()->rowCount(), 2);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // The click has to land on a row that is in sight, which the page's height of 1400 allows for.
    // It goes to the list's viewport, as mouse events of an item view do.
    const QRect first = issues->visualRect(issues->model()->index(0, 0));
    ASSERT_TRUE(issues->viewport()->rect().contains(first.center()));
    QTest::mouseClick(issues->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_EQ(m_navigated.size(), 1);
    // Yields null when the selection is of another kind, so this checks the kind as well as giving
    // access to the reference.
    const auto *opened = m_navigated.first().as<IssueReferenceSelection>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->reference.org, acme);
}

TEST_F(InvestmentsPageViewTest, ASectionsHeaderStaysAtTheTopWhileItsSectionScrolls)
{
    QList<IssueRecord> records;
    // One issue a day from 2 to 28 March, 27 in all, which is both the row count and the figure
    // expected in the pinned header.
    for (int day = 2; day <= 28; ++day)
        records.append(issueOf(qPrintable(QStringLiteral("I%1").arg(day)), {"bug"}, at(3, day)));
    setIssues(records);
    auto page = makePage();
    // Shorter than the list's section (its view shows 15 rows and scrolls beyond), so that scrolled
    // to the end the section's header must hold the top edge.
    page->resize(900, 300);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    ASSERT_TRUE(settled(*page));
    ASSERT_TRUE(openShare(*page, QStringLiteral("Keeping the lights on")));
    QApplication::processEvents();
    EXPECT_EQ(page->pinnedHeader(), nullptr) << "at the top every header stands in its place";

    auto *scroll = page->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    auto *list = page->findChild<InvestmentIssueList *>(QStringLiteral("investmentIssueList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 27);
    // The scroll range is known only after the column has been laid out with the new list.
    // Scrolling earlier would set the bar to a maximum of 0 and leave the page at the top.
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0; }, 2000)) << "the list runs past the page";
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    QWidget *pinned = page->pinnedHeader();
    ASSERT_NE(pinned, nullptr) << "scrolled into the issue list, its header holds the top edge";
    EXPECT_TRUE(scroll->viewport()->isAncestorOf(pinned));
    // The header's position is translated into the viewport's coordinates, where 0 is the top
    // edge. A top at or above 0 and a bottom below it mean that the header covers the edge; while
    // the next header pushes it out, the top may be negative.
    const QRect inViewport(pinned->mapTo(scroll->viewport(), QPoint(0, 0)), pinned->size());
    EXPECT_LE(inViewport.top(), 0);
    EXPECT_GT(inViewport.bottom(), 0);
    QStringList shown;
    for (const QLabel *label : pinned->findChildren<QLabel *>())
        shown.append(label->text());
    EXPECT_TRUE(shown.contains(QStringLiteral("Keeping the lights on \u00b7 completed"))) << shown.join(u'|').toStdString();
    const auto *count = pinned->findChild<kit::Label *>(QStringLiteral("investmentListCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("27"));
    EXPECT_EQ(count->color(), ThemeColor::TextSecondary);
    EXPECT_EQ(count->font().weight(), QFont::Normal);
    // The headers' titles are semibold, as every pinned header's.
    const auto *listTitle = pinned->findChild<QLabel *>(QStringLiteral("investmentListTitle"));
    ASSERT_NE(listTitle, nullptr);
    EXPECT_EQ(listTitle->font().weight(), QFont::DemiBold);
    const auto *chartTitle = page->findChild<QLabel *>(QStringLiteral("investmentChartTitle"));
    ASSERT_NE(chartTitle, nullptr);
    EXPECT_EQ(chartTitle->text(), QStringLiteral("Completed per week"));
    EXPECT_EQ(chartTitle->font().weight(), QFont::DemiBold);

    // Building the column again (closing the list) leaves no header behind over the viewport.
    page->showShare(std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    // A header left behind would be a direct child of the viewport or of the column. Both are
    // searched, and without descending, since what stands deeper belongs to the sections.
    for (QWidget *child : scroll->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_EQ(child, scroll->widget()) << "only the column stands in the viewport";
    for (QWidget *child : scroll->widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_NE(child->objectName(), QStringLiteral("pinnedHeader")) << "a header was left over the column";
}

TEST_F(InvestmentsPageViewTest, ChangingThePresetFitsThePeriod)
{
    setIssues({});
    auto page = makePage(QStringLiteral("All time"));
    auto *period = page->findChild<SegmentedPicker *>(QStringLiteral("investmentPeriod"));
    // All time offers four periods. The picker keeps its widget when the preset changes and just
    // gets other segments, so the same pointer is read again at the end.
    ASSERT_EQ(period->labels(), (QStringList{"Week", "Month", "Quarter", "Year"}));
    choose(*page, QStringLiteral("investmentPeriod"), 3);
    EXPECT_EQ(page->period(), Granularity::Year);
    // Index 0 is the last 30 days, which has no Year. The page must replace the chosen Year by
    // Week, otherwise the period in use would have no segment in the picker.
    page->findChild<QComboBox *>(QStringLiteral("investmentRange"))->setCurrentIndex(0);
    EXPECT_EQ(page->rangePreset(), InvestmentRange::Last30);
    EXPECT_EQ(page->period(), Granularity::Week);
    EXPECT_EQ(period->count(), 3);
}

TEST_F(InvestmentsPageViewTest, AssignToCategoriesHandsTheShareToTheTriageOpenIssuesFirst)
{
    // None has a label, so all three are uncategorised. I1 and I2 are closed and I3 is open.
    setIssues({issueOf("I1", {}, at(3, 4)), issueOf("I2", {}, at(3, 9)), issueOf("I3", {})});
    auto page = makePage();
    ASSERT_TRUE(settled(*page));
    // Everything, so that the open issue is in the uncategorised share beside the closed ones.
    choose(*page, QStringLiteral("investmentScope"), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QList<IssueRecord>> opened;
    // Stands in for whatever shows the triage and keeps each queue it is handed, so the number of
    // openings and their contents can both be checked.
    page->setTriageOpener([&opened](const QList<IssueRecord> &queue) { opened.append(queue); });
    auto *assign = page->findChild<QPushButton *>(QStringLiteral("investmentAssignUncategorised"));
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->toolTip(), QStringLiteral("Go through them one at a time and choose each one's category"));
    EXPECT_TRUE(assign->property("prominent").toBool());
    assign->click();
    ASSERT_EQ(opened.size(), 1);
    QStringList ids;
    for (const IssueRecord &issue : opened.first())
        ids.append(issue.id);
    // The open issue comes first, then the closed ones with the later first: I2 of 9 March before
    // I1 of 4 March. The issues were stored in the opposite order, so a queue passed on unsorted
    // would fail.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("I3"), QStringLiteral("I2"), QStringLiteral("I1")}));

    // The same from the list's own header.
    page->findChild<QPushButton *>(QStringLiteral("investmentShowUncategorised"))->click();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *fromList = page->findChild<QPushButton *>(QStringLiteral("investmentAssignShown"));
    ASSERT_NE(fromList, nullptr);
    // The button stands in a header whose title is semibold. A widget can take over its parent's
    // font, so size and weight are both checked to be the button's own.
    EXPECT_EQ(fromList->font().pixelSize(), theme::font(TextStyle::Body).pixelSize()) << "a button in the body font, not the title's";
    EXPECT_NE(fromList->font().weight(), QFont::DemiBold);
    fromList->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(1).size(), 3);
}

TEST_F(InvestmentsPageViewTest, HoveringThePlotDescribesAPeriodAndLeavingReturnsToTheSelection)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 20))});
    auto page = makePage();
    page->show();
    ASSERT_TRUE(settled(*page));
    auto *view = page->findChild<ChartView *>(QStringLiteral("investmentChart"));
    ASSERT_NE(view, nullptr);
    auto *caption = page->findChild<QLabel *>(QStringLiteral("investmentChartCaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Hover a period for values, click it to see its breakdown above."));
    QApplication::processEvents();
    // QRect's bottom is the last row inside the rectangle. A chart in rows 0 to 99 and a caption
    // from row 108 leave 108 - 99 - 1 = 8 rows between them.
    EXPECT_EQ(caption->geometry().top() - view->geometry().bottom() - 1, 8) << "the line stands 8 points under the chart";
    EXPECT_EQ(caption->geometry().left(), view->geometry().left());
    const chart::ChartLayout layout = view->chartLayout();
    ASSERT_FALSE(layout.plot().isEmpty());
    // The event is sent straight to the chart, so the result does not depend on where the real
    // pointer is. No button is held, which makes it a hover and not a drag.
    const auto moveTo = [view](const QPointF &where) {
        QMouseEvent move(QEvent::MouseMove, where, view->mapToGlobal(where), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
    };
    // One point inside the right edge, so within the last period of the range.
    moveTo(QPointF(layout.plot().right() - 1, layout.plot().center().y()));
    EXPECT_TRUE(digitsOfOneWidth(caption->font()));
    EXPECT_TRUE(caption->text().startsWith(QStringLiteral("The week of "))) << caption->text().toStdString();
    EXPECT_TRUE(caption->text().contains(QStringLiteral(": "))) << caption->text().toStdString();
    QEvent leave(QEvent::Leave);
    // Nothing was clicked, so there is no selection to return to and the hint comes back.
    QCoreApplication::sendEvent(view, &leave);
    EXPECT_EQ(caption->text(), QStringLiteral("Hover a period for values, click it to see its breakdown above."));
}

TEST_F(InvestmentsPageViewTest, WorksOutTheBalanceOncePerChangeAndKeepsItForTheRedrawsBetween)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 20)), issueOf("I3", {})});
    auto page = makePage();
    page->show();
    auto calls = std::make_shared<std::atomic<int>>(0);
    // Counts the runs and hands on to the real calculation, so the page shows true figures.
    // Setting a function makes the page compute anew at once; a calculation started before with
    // the usual function does not touch this counter.
    page->setBalanceFunction([calls](const IssueHistory &history, const OrgConfig &settings, const Team *team,
                                     const InvestmentBalance::Range &range, Granularity period, const QDateTime &now) {
        ++*calls;
        return InvestmentBalance::compute(history, settings, team, range, period, now);
    });
    EXPECT_TRUE(page->computing());
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(calls->load(), 1);
    auto *summary = page->findChild<QLabel *>(QStringLiteral("investmentSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("2 issues completed, Mar 1, 2025 to Mar 31, 2025"));
    // I3 is open and not part of the completed work. The two that are completed both have a
    // category.
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("investmentCategorised"))->text(), QStringLiteral("\u00b7 100% categorised"));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("investmentAim")), nullptr) << "all of them categorised";

    // Redraws that change neither the history, the settings nor the range and period: another scope,
    // a share's list, a period picked on the chart, a hover and a resize.
    choose(*page, QStringLiteral("investmentScope"), 3);
    page->showShare(InvestmentBalance::Key::uncategorised());
    choose(*page, QStringLiteral("investmentScope"), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *view = page->findChild<ChartView *>(QStringLiteral("investmentChart"));
    ASSERT_NE(view, nullptr);
    // The point is used for a hover and then for a click, so the pick below is one made through
    // the chart.
    const QPointF inside(view->chartLayout().plot().right() - 1, view->chartLayout().plot().center().y());
    QMouseEvent move(QEvent::MouseMove, inside, view->mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseClick(view, Qt::LeftButton, {}, inside.toPoint());
    page->resize(800, 1200);
    ASSERT_TRUE(settled(*page));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->selectedBucket().has_value()) << "the click picked a period";
    // None of the steps since the first result changed what the balance is computed from. A second
    // run here would mean that a mere redraw starts the worker again.
    EXPECT_EQ(calls->load(), 1);
    EXPECT_FALSE(page->computing());

    // Another period, new settings and a new history are each worked out again.
    ASSERT_EQ(page->findChild<SegmentedPicker *>(QStringLiteral("investmentPeriod"))->labels().value(1), QStringLiteral("Month"));
    choose(*page, QStringLiteral("investmentPeriod"), 1);
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(calls->load(), 2);
    // The stored settings may hold no investment settings yet. Filling in the effective ones first
    // makes the optional hold a value, so a category can then be removed from it.
    m_configs.updateSlice<InvestmentSettings>(acme, [](InvestmentSettings &settings) {
        settings.investments = investments::effectiveConfig(settings.investments);
        settings.investments->categories.removeLast();
    });
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(calls->load(), 3);
    setIssues({issueOf("I1", {"bug"}, at(3, 4))});
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(calls->load(), 4);
    // Looked up anew: the earlier label may have been replaced when the period or the categories
    // changed.
    summary = page->findChild<QLabel *>(QStringLiteral("investmentSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("1 issue completed, Mar 1, 2025 to Mar 31, 2025"));
}

// A new balance whose rows, notes and sections are the ones shown is filled into the widgets the
// page has; a redraw that shows nothing new leaves them be; a section that comes or goes makes the
// page anew.
TEST_F(InvestmentsPageViewTest, ANewBalanceForTheSameSectionsFillsTheWidgetsInPlace)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 5)), issueOf("I3", {}, at(3, 12))});
    auto page = makePage();
    page->show();
    ASSERT_TRUE(settled(*page));
    // Takes one widget from each kind of section. The guarded pointers become null when their
    // widget is deleted, so a rebuilt page cannot pass as the old one, not even when a new widget
    // gets the address of a deleted one.
    const auto widgets = [&page] {
        const QList<QPushButton *> rows = page->findChildren<QPushButton *>(QStringLiteral("investmentShareRow"));
        return QList<QPointer<QWidget>>{page->findChild<QLabel *>(QStringLiteral("investmentSummary")),
                                        page->findChild<ChartView *>(QStringLiteral("investmentChart")),
                                        page->findChild<QWidget *>(QStringLiteral("investmentByRepository")),
                                        rows.isEmpty() ? nullptr : rows.first()};
    };
    const QList<QPointer<QWidget>> made = widgets();
    for (const QPointer<QWidget> &widget : made)
        ASSERT_FALSE(widget.isNull());
    const QStringList rowsBefore = texts(page.get(), QStringLiteral("investmentShareRow"));
    const auto summary = [&page] { return page->findChild<QLabel *>(QStringLiteral("investmentSummary"))->text(); };

    // Closing a list none is open of shows nothing new.
    page->showShare(std::nullopt);
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(widgets(), made);

    // Another issue completed in a category shown: new figures in the same widgets.
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 5)), issueOf("I3", {}, at(3, 12)),
               issueOf("I4", {"bug"}, at(3, 20))});
    ASSERT_TRUE(settled(*page));
    // The same four widgets as before. The figures around them have changed, so this shows that
    // the page was updated and not merely left as it was.
    EXPECT_EQ(widgets(), made) << "filled in place";
    EXPECT_EQ(summary(), QStringLiteral("4 issues completed, Mar 1, 2025 to Mar 31, 2025"));
    const QStringList rowsAfter = texts(page.get(), QStringLiteral("investmentShareRow"));
    EXPECT_EQ(rowsAfter.size(), rowsBefore.size());
    EXPECT_NE(rowsAfter, rowsBefore);
    // One of now four completed issues, hence 25% where it was a third before.
    EXPECT_TRUE(rowsAfter.constLast().startsWith(QStringLiteral("Uncategorised  1 issue  25%"))) << rowsAfter.constLast().toStdString();
    EXPECT_EQ(tallyText(page->findChild<QWidget *>(QStringLiteral("investmentByRepository"))), QStringLiteral("By repository\napi  1"));

    // Without uncategorised issues their section goes: the page is made anew, and says the same.
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 5))});
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("investmentByRepository")), nullptr);
    EXPECT_EQ(summary(), QStringLiteral("2 issues completed, Mar 1, 2025 to Mar 31, 2025"));
    // Just the row of Uncategorised is gone. The rows of the configured categories stay, with or
    // without issues.
    EXPECT_EQ(texts(page.get(), QStringLiteral("investmentShareRow")).size(), rowsBefore.size() - 1);
}

TEST_F(InvestmentsPageViewTest, APageClosedWhileItsBalanceIsWorkedOutIsLeftAlone)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4))});
    auto page = makePage();
    // Waits for the ordinary balance first, so that the calculation in progress further down is
    // the blocked one.
    ASSERT_TRUE(settled(*page));
    // The semaphore starts empty and so holds the worker back until the test releases it. It and
    // the flag are shared with the function, because the worker goes on using them after the page
    // is gone.
    auto release = std::make_shared<QSemaphore>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    page->setBalanceFunction([release, finished](const IssueHistory &history, const OrgConfig &settings, const Team *team,
                                                 const InvestmentBalance::Range &range, Granularity period, const QDateTime &now) {
        release->acquire();
        InvestmentBalance balance = InvestmentBalance::compute(history, settings, team, range, period, now);
        *finished = true;
        return balance;
    });
    EXPECT_TRUE(page->computing());
    // The page is destroyed while its worker stands at the semaphore. Its destructor must not wait
    // for the worker: the release comes after it, so the two would wait for each other for good.
    page.reset();
    release->release();
    // First the worker has to end, then the events are processed. In this order a result it posted
    // is already waiting and gets its chance to reach the deleted page here, inside the test.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(finished->load()) << "the worker ran to its end after the page had gone, and its result was dropped";
}

} // namespace

namespace {

TEST_F(InvestmentsPageViewTest, TheSummaryNotesTheSharesOffTargetAndSaysWhyIssuesHaveNoCategory)
{
    // A target of 0 is a target like any other and differs from having none: the row of Keeping
    // the lights on shows "target 0%" and is judged by it.
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        c.categories[0].target = 0.2; // New things
        c.categories[2].target = 0.0; // Keeping the lights on
    });
    setIssues({issueOf("I1", {"feature"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 5)), issueOf("I3", {}, at(3, 6)),
               issueOf("I4", {}, at(3, 7))});
    auto page = makePage();
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("investmentSummary"))->text(),
              QStringLiteral("4 issues completed, Mar 1, 2025 to Mar 31, 2025"));
    EXPECT_NE(page->findChild<QLabel *>(QStringLiteral("investmentAim")), nullptr) << "half of them categorised";
    auto *note = page->findChild<QLabel *>(QStringLiteral("investmentOffTarget"));
    ASSERT_NE(note, nullptr);
    // Two of four issues are New things: 50% against 20% is 30 points over. Keeping the lights on
    // is at 0% against 0% and is not mentioned.
    EXPECT_EQ(note->text(), QStringLiteral("Off target: New things +30 points"));

    InvestmentsPageShareRow *things = nullptr;
    InvestmentsPageShareRow *lights = nullptr;
    // The rows are told apart by their content's name, as they share one object name.
    for (auto *row : page->findChildren<InvestmentsPageShareRow *>()) {
        if (row->content().name == QStringLiteral("New things"))
            things = row;
        if (row->content().name == QStringLiteral("Keeping the lights on"))
            lights = row;
    }
    ASSERT_NE(things, nullptr);
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(things->text(), QStringLiteral("New things  2 issues  50%  target 20%"));
    EXPECT_EQ(things->targetColor(), ThemeColor::Orange);
    EXPECT_EQ(things->toolTip(), QStringLiteral("+30 points from its target"));
    EXPECT_EQ(lights->text(), QStringLiteral("Keeping the lights on  0 issues  0%  target 0%"));
    EXPECT_EQ(lights->targetColor(), ThemeColor::TextSecondary);
    EXPECT_EQ(lights->toolTip(), QStringLiteral("Within 10 points of its target"));

    // Why the other two have no category; without labels there is no list by label.
    auto *reason = page->findChild<QLabel *>(QStringLiteral("investmentUncategorisedReason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), QStringLiteral("2 issues didn't match a rule. 2 have no labels, type or board fields. "
                                             "Add rules in Settings, or assign them here."));
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("investmentByLabel")), nullptr);

    // From here on a category is recognised by its label on GitHub. None has been given one, so
    // the two feature issues that matched a rule before are uncategorised too, which makes four.
    investments::update(m_configs, acme, [](InvestmentConfig &c) { c.tracking = InvestmentTracking::labels(); });
    page->showShare(std::nullopt);
    ASSERT_TRUE(settled(*page));
    page->showShare(std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    reason = page->findChild<QLabel *>(QStringLiteral("investmentUncategorisedReason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), QStringLiteral("4 issues have none of the categories' labels, and nor does their parent. "
                                             "Assigning them adds the label on GitHub.")) << "no category has a label yet";
}

TEST_F(InvestmentsPageViewTest, ACustomRangeHasItsDatePickersWhoseEndIsNeverAfterToday)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 20))});
    auto page = makePage();
    ASSERT_TRUE(settled(*page));
    auto *from = page->findChild<QDateEdit *>(QStringLiteral("investmentFrom"));
    auto *to = page->findChild<QDateEdit *>(QStringLiteral("investmentTo"));
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    EXPECT_TRUE(from->isVisibleTo(page.get()));
    EXPECT_TRUE(to->isVisibleTo(page.get()));
    EXPECT_EQ(from->date(), QDate(2025, 3, 1));
    EXPECT_EQ(to->date(), QDate(2025, 3, 31));

    // A day chosen is stored as its seconds since 1970 and moves the range.
    const QTimeZone zone = IsoCalendar::shared().zone;
    from->setDate(QDate(2025, 3, 10));
    EXPECT_EQ(qint64(m_preferences.value(WindowState::storedKey(QStringLiteral("w1"), QStringLiteral("investmentFrom"))).toDouble()),
              QDate(2025, 3, 10).startOfDay(zone).toSecsSinceEpoch());
    EXPECT_EQ(page->range().start, QDate(2025, 3, 10).startOfDay(zone));
    ASSERT_TRUE(settled(*page));
    // The issue closed on 4 March now lies before the range, which leaves the one of 20 March.
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("investmentSummary"))->text(),
              QStringLiteral("1 issue completed, Mar 10, 2025 to Mar 31, 2025"));

    // The end refuses a day after today.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
    // Five days ahead is cut back to today. The stored moment is compared with the clock as well,
    // so that the end of today, still to come, is not saved either.
    to->setDate(today.addDays(5));
    EXPECT_EQ(to->date(), today);
    EXPECT_LE(qint64(m_preferences.value(WindowState::storedKey(QStringLiteral("w1"), QStringLiteral("investmentTo"))).toDouble()),
              QDateTime::currentSecsSinceEpoch());

    // The pickers' titles are there for readers of the screen.
    EXPECT_EQ(page->findChild<QComboBox *>(QStringLiteral("investmentRange"))->accessibleName(), QStringLiteral("Range"));
    EXPECT_EQ(from->accessibleName(), QStringLiteral("From"));
    EXPECT_EQ(to->accessibleName(), QStringLiteral("To"));

    // Another preset puts the pickers away; a scope without completed work puts the period away.
    page->findChild<QComboBox *>(QStringLiteral("investmentRange"))->setCurrentIndex(0);
    // isVisibleTo is needed since the page was never shown; it tells whether the picker itself was
    // hidden.
    EXPECT_FALSE(from->isVisibleTo(page.get()));
    EXPECT_FALSE(to->isVisibleTo(page.get()));
    auto *period = page->findChild<SegmentedPicker *>(QStringLiteral("investmentPeriod"));
    EXPECT_TRUE(period->isVisibleTo(page.get()));
    choose(*page, QStringLiteral("investmentScope"), 1);
    EXPECT_FALSE(period->isVisibleTo(page.get()));
    choose(*page, QStringLiteral("investmentScope"), 0);
    EXPECT_TRUE(period->isVisibleTo(page.get()));
}

// A period picked on the chart stays through another scope and a moved custom day, and goes with
// another period or another preset.
// A window's first page starts at completed work of the last 90 days by week, counted, its custom
// days 90 days back and now; scope, range and period are each window's own, what the chart plots
// is one choice for every window.
TEST_F(InvestmentsPageViewTest, AFreshWindowStartsAtTheDefaultsAndKeepsItsOwnChoices)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4))});
    // Unlike makePage this writes no preferences, so what the page shows is what it picks by
    // itself for a window it has no choices of.
    const auto pageIn = [this](const QString &window) {
        PageEnvironment environment;
        environment.org = acme;
        environment.windowId = window;
        auto page = std::make_unique<InvestmentsPage>(m_issues, m_configs, m_preferences, m_avatars, environment,
                                                      [] { return std::optional<Team>(); });
        page->resize(900, 1400);
        return page;
    };
    // The clock is read before and after the page is made. The stored end must lie between the two
    // readings, which holds however long the making takes.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    auto first = pageIn(QStringLiteral("fresh1"));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(settled(*first));
    EXPECT_EQ(first->scope(), InvestmentBalance::Scope::Completed);
    EXPECT_EQ(first->rangePreset(), InvestmentRange::Last90);
    EXPECT_EQ(first->period(), Granularity::Week);
    const auto stored = [this](const QString &window, const QString &name) {
        return qint64(m_preferences.value(WindowState::storedKey(window, name)).toDouble());
    };
    EXPECT_GE(stored(QStringLiteral("fresh1"), QStringLiteral("investmentTo")), before);
    EXPECT_LE(stored(QStringLiteral("fresh1"), QStringLiteral("investmentTo")), after);
    // 90 days of 86400 seconds are 7776000. The difference is exact, so both ends come from one
    // reading of the clock.
    EXPECT_EQ(stored(QStringLiteral("fresh1"), QStringLiteral("investmentTo")) - stored(QStringLiteral("fresh1"), QStringLiteral("investmentFrom")),
              7776000);
    auto *values = first->findChild<SegmentedPicker *>(QStringLiteral("investmentChartValues"));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->currentIndex(), 0) << "Count";
    EXPECT_EQ(values->labels(), (QStringList{QStringLiteral("Count"), QStringLiteral("Share")}));
    EXPECT_EQ(values->toolTip(), QStringLiteral("Issues per category, or each category's share of the period"));

    choose(*first, QStringLiteral("investmentScope"), 3);
    choose(*first, QStringLiteral("investmentChartValues"), 1);
    QCoreApplication::sendPostedEvents();
    // Stored under the plain name, without a window's key as scope, range and period have it. That
    // is what lets the second window start with Share.
    EXPECT_EQ(m_preferences.value(QStringLiteral("investmentChartValues")).toString(), QStringLiteral("Share"));

    auto second = pageIn(QStringLiteral("fresh2"));
    ASSERT_TRUE(settled(*second));
    EXPECT_EQ(second->scope(), InvestmentBalance::Scope::Completed) << "another window keeps its own scope";
    // The first window is asked again after the second was made, to show that opening one window
    // does not reset the other.
    EXPECT_EQ(first->scope(), InvestmentBalance::Scope::All);
    auto *shared = second->findChild<SegmentedPicker *>(QStringLiteral("investmentChartValues"));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->currentIndex(), 1) << "the chart values are everyone's";
}

TEST_F(InvestmentsPageViewTest, APickedPeriodGoesOnlyWithAnotherPeriodOrPreset)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 20))});
    auto page = makePage();
    page->show();
    ASSERT_TRUE(settled(*page));
    // Clicks just inside the plot's left edge, in the first period, and tells whether one is
    // selected afterwards. The chart is looked up on each call, since a change of period or scope
    // in between can have replaced it.
    const auto pick = [&page] {
        auto *view = page->findChild<ChartView *>(QStringLiteral("investmentChart"));
        if (!view)
            return false;
        const QPointF inside(view->chartLayout().plot().left() + 2, view->chartLayout().plot().center().y());
        QTest::mouseClick(view, Qt::LeftButton, {}, inside.toPoint());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page->selectedBucket().has_value();
    };
    ASSERT_TRUE(pick());
    const std::optional<QDateTime> picked = page->selectedBucket();

    choose(*page, QStringLiteral("investmentScope"), 1);
    choose(*page, QStringLiteral("investmentScope"), 0);
    EXPECT_EQ(page->selectedBucket(), picked) << "another scope keeps it";
    // 1 March 2025 is a Saturday and the 2nd the Sunday after it, so the range still begins in the
    // same week and the picked period still exists. Moving the start into the next week would be a
    // different case.
    page->findChild<QDateEdit *>(QStringLiteral("investmentFrom"))->setDate(QDate(2025, 3, 2));
    page->findChild<QDateEdit *>(QStringLiteral("investmentTo"))->setDate(QDate(2025, 3, 30));
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(page->selectedBucket(), picked) << "a moved custom day keeps it";

    choose(*page, QStringLiteral("investmentPeriod"), 1);
    EXPECT_FALSE(page->selectedBucket().has_value()) << "another period";
    ASSERT_TRUE(settled(*page));
    // The change of period has just cleared the selection, so a new one is made for the preset to
    // clear.
    ASSERT_TRUE(pick());
    page->findChild<QComboBox *>(QStringLiteral("investmentRange"))->setCurrentIndex(0);
    EXPECT_FALSE(page->selectedBucket().has_value()) << "another preset";
}

TEST_F(InvestmentsPageViewTest, WholeRangeStandsInTheSummaryWhileAPeriodIsPicked)
{
    setIssues({issueOf("I1", {"bug"}, at(3, 4)), issueOf("I2", {"feature"}, at(3, 20))});
    auto page = makePage();
    page->show();
    ASSERT_TRUE(settled(*page));
    EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("investmentWholeRange")), nullptr);
    auto *view = page->findChild<ChartView *>(QStringLiteral("investmentChart"));
    ASSERT_NE(view, nullptr);
    // Two points inside the plot's left edge, which picks the first week of the range.
    const QPointF inside(view->chartLayout().plot().left() + 2, view->chartLayout().plot().center().y());
    QTest::mouseClick(view, Qt::LeftButton, {}, inside.toPoint());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(page->selectedBucket().has_value());
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("investmentSummary"))->text().contains(QStringLiteral(" completed in the week of ")))
        << page->findChild<QLabel *>(QStringLiteral("investmentSummary"))->text().toStdString();
    auto *whole = page->findChild<QPushButton *>(QStringLiteral("investmentWholeRange"));
    ASSERT_NE(whole, nullptr);
    // In progress shows no period: no button.
    choose(*page, QStringLiteral("investmentScope"), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("investmentWholeRange")), nullptr);
    // Returning to completed work brings the button back without another click on the chart: the
    // selection was kept while the scope had no use for it.
    choose(*page, QStringLiteral("investmentScope"), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    whole = page->findChild<QPushButton *>(QStringLiteral("investmentWholeRange"));
    ASSERT_NE(whole, nullptr);
    // Clears the selection, as clicking the picked period again would, and the summary returns to
    // the dates of the whole range.
    whole->click();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page->selectedBucket().has_value());
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("investmentSummary"))->text(),
              QStringLiteral("2 issues completed, Mar 1, 2025 to Mar 31, 2025"));
}

TEST_F(InvestmentsPageViewTest, AnIssueRowShowsItsSecondLineAndItsAssigneesPictures)
{
    // Pictures point at this machine only.
    m_preferences.setValue(QStringLiteral("githubWebURL"), QStringLiteral("http://127.0.0.1:1"));
    // Four labels, one more than the row writes out, so that the cut after the third can be seen.
    IssueRecord done = issueOf("I1", {"bug", "ui", "docs", "api"}, at(3, 4));
    done.author = QStringLiteral("bo");
    done.assignees = {QStringLiteral("ana"), QStringLiteral("cy")};
    IssueRecord open = issueOf("I2", {"bug"});
    setIssues({done, open});
    auto page = makePage();
    ASSERT_TRUE(settled(*page));
    choose(*page, QStringLiteral("investmentScope"), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(openShare(*page, QStringLiteral("Keeping the lights on")));
    auto *list = page->findChild<InvestmentIssueList *>(QStringLiteral("investmentIssueList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);

    // The delegate lays out the parts for whatever rectangle it is given. 1000 is wide enough for
    // everything, so no part is missing or shortened for lack of room.
    const QRect wide(0, 0, 1000, ItemRowDelegate::rowHeight());
    // Gives the texts and the help texts of a row's parts in the same order. A picture has no name
    // in its text; its assignee's login is found in the help.
    const auto shown = [&](int row) {
        QStringList texts;
        QStringList helps;
        for (const ItemRowDelegate::Part &part : list->delegate()->parts(wide, list->model()->index(row, 0))) {
            texts.append(part.text);
            helps.append(part.help);
        }
        return std::pair{texts, helps};
    };
    // Open first: "· open", no date, its one label, nobody on it.
    const auto content = [list](int row) { return *list->issues().contentAt(list->model()->index(row, 0)); };
    const auto [openTexts, openHelps] = shown(0);
    EXPECT_EQ(openTexts, (QStringList{"Issue I2", "acme/api#2", "\u00b7", "open", "\u00b7 bug"}));
    const auto [doneTexts, doneHelps] = shown(1);
    // Five parts up to the state, then the date, the labels and two pictures. The date's wording
    // is just checked not to be empty, since it may depend on the day the test runs.
    ASSERT_EQ(doneTexts.size(), 9);
    EXPECT_EQ(doneTexts.mid(0, 5), (QStringList{"Issue I1", "acme/api#1", "by bo", "\u00b7", "completed"}));
    EXPECT_FALSE(doneTexts.at(5).isEmpty()) << "when it was completed";
    EXPECT_EQ(doneTexts.at(6), QStringLiteral("\u00b7 bug, ui, docs")) << "the first three labels, written out";
    EXPECT_EQ(doneHelps.mid(7), (QStringList{"ana", "cy"})) << "the assignees' pictures";
    EXPECT_TRUE(content(1).labels.isEmpty()) << "no chips";
    ASSERT_NE(list->issues().contentAt(list->model()->index(1, 0)), nullptr);
    // The address is made of the web address set above, the login and the picture's size, so a
    // request from this test goes to the local machine.
    EXPECT_EQ(content(1).pictures, (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:1/ana.png?size=64")),
                                              QUrl(QStringLiteral("http://127.0.0.1:1/cy.png?size=64"))}));
    // The row still opens its issue of the page's organisation.
    const IssueReference *reference = list->referenceAt(list->model()->index(1, 0));
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->org, acme);
    EXPECT_EQ(reference->number, 1);
}

} // namespace

namespace {

// A long list has no scroll box of its own: it is as tall as all its rows and the page scrolls it;
// its rows, pictures last, stop at the list's edge.
TEST_F(InvestmentsPageViewTest, ALongListIsScrolledByThePageAndItsRowsEndAtItsEdge)
{
    m_preferences.setValue(QStringLiteral("githubWebURL"), QStringLiteral("http://127.0.0.1:1"));
    QList<IssueRecord> records;
    // 27 completed issues with one assignee each, so that every row ends in a picture at its right
    // edge.
    for (int day = 2; day <= 28; ++day) {
        IssueRecord record = issueOf(qPrintable(QStringLiteral("I%1").arg(day)), {"bug"}, at(3, day));
        record.assignees = {QStringLiteral("ana")};
        records.append(record);
    }
    setIssues(records);
    auto page = makePage();
    page->resize(900, 600);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    ASSERT_TRUE(settled(*page));
    ASSERT_TRUE(openShare(*page, QStringLiteral("Keeping the lights on")));
    QApplication::processEvents();
    auto *list = page->findChild<InvestmentIssueList *>(QStringLiteral("investmentIssueList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 27);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    // The list must take the height of all its rows. If it were shorter, rows would be out of
    // reach, as it shows no scroll bar of its own.
    EXPECT_GE(list->height(), 27 * InvestmentIssueList::rowHeight()) << "every row in the list's own height";
    auto *scroll = page->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([scroll] { return scroll->verticalScrollBar()->maximum() > 0; }, 2000)) << "the page scrolls";
    const QRect first = list->visualRect(list->model()->index(0, 0));
    // QRect's right is the last column inside the rectangle, so a row that just fits ends at the
    // viewport's width minus one.
    EXPECT_LE(first.right(), list->viewport()->width() - 1);
    QList<QRect> faces;
    // Each row stands 6 points in above and below, a hairline under it.
    EXPECT_EQ(first.height(), ItemRowDelegate::rowHeight() + 2 * 4 + 1);
    const QImage shot = list->viewport()->grab().toImage();
    // The divider is the lowest line of the row's rectangle. Its colour is read near the left
    // edge, compared with the row's background, and then looked for at a third, at half and close
    // to the right end.
    const int line = first.bottom();
    const QColor divider = shot.pixelColor(2, line);
    EXPECT_NE(divider, shot.pixelColor(2, first.top() + 1)) << "the divider stands out from the row's inset";
    for (const int x : {first.width() / 3, first.width() / 2, first.width() - 3})
        EXPECT_EQ(shot.pixelColor(x, line), divider) << "the divider runs the row's width, at " << x;
    // The rectangle of the view is that of the whole row with its inset and divider. It has to be
    // turned into the part the delegate draws in first, or the picture's position would be worked
    // out for the wrong area.
    for (const ItemRowDelegate::Part &part : list->delegate()->parts(InvestmentIssueList::sharedRowRect(first), list->model()->index(0, 0)))
        if (part.help == QStringLiteral("ana"))
            faces.append(part.rect);
    ASSERT_EQ(faces.size(), 1);
    EXPECT_TRUE(list->viewport()->rect().contains(faces.first())) << "the picture is in sight";
}

} // namespace
