// What the issue flow page says: its tiles, the in-progress list's order options, placements and
// order, and its read-outs.
#include "flow/IssueFlowTexts.h"

#include "FlowFixtures.h"

#include <gtest/gtest.h>

using namespace flowfixtures;

namespace {

// A fixed instant, a UTC calendar and a named locale keep every expected string the same on any
// machine, whatever its clock, time zone or language. Expected durations are all counted up to
// kNow, so moving it changes figures such as the "19d in progress" below.
const IsoCalendar kUtc{QTimeZone::utc()};
const QDateTime kNow = at("2025-05-20T10:00:00Z");
const QLocale kBritish(QLocale::English, QLocale::UnitedKingdom);

// Runs the records through the real IssueMetrics, so the tests read texts made from computed
// numbers rather than hand-filled ones. The records are keyed by id, so two with the same id would
// leave just the later one. With kNow the 30 days reach back to 20 April at 10:00.
IssueMetrics metricsOf(const QList<IssueRecord> &records)
{
    QMap<QString, IssueRecord> map;
    for (const IssueRecord &record : records)
        map.insert(record.id, record);
    return IssueMetrics(map, MetricsWindow{30}, std::nullopt, OrgConfig{}, kNow, kUtc);
}

// One move to "In Progress" and no close leaves the issue still running at kNow, which puts it in
// metrics.inProgress. The early creation date keeps `since` after creation, and `since` alone sets
// how long the issue has been running.
IssueRecord inProgress(const QString &id, const char *since, QList<IssueProjectFields> boards = {})
{
    IssueRecord record = issue(id, "2025-01-01T00:00:00Z");
    record.statusChanges = {move(since, QStringLiteral("In Progress"))};
    record.projectFields = std::move(boards);
    return record;
}

// Leaving out the values gives an issue that is on the board with its fields unset. That differs
// from an issue with no board entry at all, and the order and the chips below tell the two apart.
IssueProjectFields onBoard(qint64 number, const QString &title, IssueFieldValues values = {})
{
    return {number, title, std::move(values)};
}

} // namespace

TEST(IssueFlowTiles, EmptyMetricsReadDashesAndZeroes)
{
    const QList<issueflow::Tile> tiles = issueflow::tiles(metricsOf({}), kBritish);
    // Stops the test here if the number is wrong, because the lines below index into the list.
    ASSERT_EQ(tiles.size(), 8);
    QStringList titles;
    for (const issueflow::Tile &tile : tiles)
        titles.append(tile.title);
    EXPECT_EQ(titles, (QStringList{"Completed", "Cycle time", "Lead time", "In progress", "Not planned", "Reopened",
                                   "Flow efficiency", "Scope creep"}));
    EXPECT_EQ(tiles[0], (issueflow::Tile{QStringLiteral("Completed"), QStringLiteral("0"), QStringLiteral("Closed as completed")}));
    // A median of nothing has no value, so the tile reads a dash and drops its detail line. The
    // completed count above is a true zero and stays "0".
    EXPECT_EQ(tiles[1], (issueflow::Tile{QStringLiteral("Cycle time"), QStringLiteral("-"), std::nullopt}));
    // The share has no closed issues to divide by, so it is a dash too, while its detail can still
    // state a count of zero.
    EXPECT_EQ(tiles[4].value, QStringLiteral("-"));
    EXPECT_EQ(tiles[4].detail, QStringLiteral("0 closed as not planned"));
    EXPECT_EQ(tiles[6].value, QStringLiteral("-"));
}

TEST(IssueFlowTiles, ShowDurationsAndWholePercents)
{
    QList<IssueRecord> records;
    for (int i = 0; i < 7; ++i) {
        IssueRecord record = issue(QStringLiteral("I%1").arg(i), "2025-05-01T00:00:00Z", "2025-05-10T00:00:00Z",
                                   QStringLiteral("COMPLETED"));
        // Just the first issue has a time in progress, 8 to 10 May, so the cycle time's median and
        // p75 both come from that one value of 2 days. All seven have a lead time, 1 to 10 May,
        // which gives 9 days.
        if (i == 0)
            record.statusChanges = {move("2025-05-08T00:00:00Z", QStringLiteral("In Progress"))};
        records.append(record);
    }
    // Joins the seven completed issues to make eight closes. The share is 1/8 = 12.5 %, and the
    // expected 13 % shows that the half goes up; rounding half to even would give 12 %.
    records.append(issue(QStringLiteral("N1"), "2025-05-01T00:00:00Z", "2025-05-10T00:00:00Z", QStringLiteral("NOT_PLANNED")));
    const QList<issueflow::Tile> tiles = issueflow::tiles(metricsOf(records), kBritish);
    EXPECT_EQ(tiles[0].value, QStringLiteral("7"));
    EXPECT_EQ(tiles[1].value, QStringLiteral("2.0d"));
    EXPECT_EQ(tiles[1].detail, QStringLiteral("Median \u00b7 p75 2.0d"));
    EXPECT_EQ(tiles[2].value, QStringLiteral("9.0d"));
    // 1 of 8.
    EXPECT_EQ(tiles[4].value, QStringLiteral("13%"));
    EXPECT_EQ(issueflow::percentText(0.5, kBritish), QStringLiteral("50%"));
    EXPECT_EQ(issueflow::percentText(0.126, kBritish), QStringLiteral("13%"));
}

TEST(IssueFlowOrder, OptionsAreTheBoardFieldsOfIssuesInProgressByLabel)
{
    const IssueMetrics none = metricsOf({});
    // Options come from issues in progress, so without any the list is empty. "Time in progress"
    // is not among the options made here; its key is the empty string used in the order tests.
    EXPECT_TRUE(issueflow::orderOptions(none).isEmpty());
    const IssueMetrics metrics = metricsOf(
        {inProgress(QStringLiteral("I1"), "2025-05-01T00:00:00Z",
                    {onBoard(7, QStringLiteral("Roadmap"), {{QStringLiteral("Priority"), IssueFieldValue::option(QStringLiteral("P1"), 0)}})}),
         inProgress(QStringLiteral("I2"), "2025-05-02T00:00:00Z",
                    {onBoard(3, QStringLiteral("Bugs"), {{QStringLiteral("Size|XL"), IssueFieldValue::number(3)}})})});
    // The key is the board number, a bar and the field name, with a bar inside the name left
    // unescaped. "3|Size|XL" can still be read back because a number holds no bar.
    EXPECT_EQ(issueflow::orderOptions(metrics),
              (QList<issueflow::OrderOption>{{QStringLiteral("3|Size|XL"), QStringLiteral("Bugs \u203a Size|XL")},
                                             {QStringLiteral("7|Priority"), QStringLiteral("Roadmap \u203a Priority")}}));
}

TEST(IssueFlowOrder, KeysNameABoardAndAFieldSplitAtTheFirstBar)
{
    EXPECT_EQ(issueflow::boardField(QStringLiteral("7|Priority")), (std::pair<qint64, QString>{7, QStringLiteral("Priority")}));
    // The number is parsed, not compared as text, so a leading plus sign is accepted, and
    // everything after the first bar stays in the field name.
    EXPECT_EQ(issueflow::boardField(QStringLiteral("+7|Size|XL")), (std::pair<qint64, QString>{7, QStringLiteral("Size|XL")}));
    // In turn: no bar, no number, no field name, a number that is not digits, and a name without a
    // board. Each gives nullopt, not a half-filled pair.
    for (const char *bad : {"", "|Priority", "7|", "seven|Priority", "Priority"})
        EXPECT_EQ(issueflow::boardField(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(IssueFlowOrder, BoardFieldOrderPutsValuesThenEmptyThenOffTheBoardWithTimeBreakingTies)
{
    const auto priority = [](IssueFieldValue value) {
        return QList<IssueProjectFields>{onBoard(7, QStringLiteral("Roadmap"), {{QStringLiteral("Priority"), value}})};
    };
    // The starts are one day apart in list order, so time order is the order written here and
    // differs from the priority order. p1 and p1b share a value, which leaves their start to
    // decide between them.
    const QList<IssueRecord> records{
        inProgress(QStringLiteral("off"), "2025-05-01T00:00:00Z"),
        inProgress(QStringLiteral("empty"), "2025-05-02T00:00:00Z", {onBoard(7, QStringLiteral("Roadmap"))}),
        inProgress(QStringLiteral("p2"), "2025-05-03T00:00:00Z", priority(IssueFieldValue::option(QStringLiteral("P2"), 1))),
        inProgress(QStringLiteral("p1"), "2025-05-04T00:00:00Z", priority(IssueFieldValue::option(QStringLiteral("P1"), 0))),
        inProgress(QStringLiteral("p1b"), "2025-05-05T00:00:00Z", priority(IssueFieldValue::option(QStringLiteral("P1"), 0))),
    };
    const IssueMetrics metrics = metricsOf(records);
    // Names a board for an issue that has no entry on it and so no title of its own. The fixed
    // answer makes it plain in the chip texts where the name came from.
    const auto title = [](qint64) { return QStringLiteral("the board"); };
    const auto sorted = [&](const QString &key, bool descending, const QString &search = {}) {
        return ids(issueflow::sortedInProgress(metrics.inProgress, search, key, descending, kNow, title));
    };
    // An empty key orders by time in progress. Not descending puts the earliest start, and so the
    // longest running issue, first.
    EXPECT_EQ(sorted({}, false), (QStringList{"off", "empty", "p2", "p1", "p1b"}));
    EXPECT_EQ(sorted({}, true), (QStringList{"p1b", "p1", "p2", "empty", "off"}));
    EXPECT_EQ(sorted(QStringLiteral("7|Priority"), false), (QStringList{"p1", "p1b", "p2", "empty", "off"}));
    // Descending turns round the values and the tie between p1 and p1b, but the issue with an
    // empty field and the one off the board stay at the end. Simply reversing the ascending list
    // would bring them to the front.
    EXPECT_EQ(sorted(QStringLiteral("7|Priority"), true), (QStringList{"p2", "p1b", "p1", "empty", "off"}));
    // A key for a board nobody is on any more: time order, every chip "Not in".
    EXPECT_EQ(sorted(QStringLiteral("9|Priority"), false), (QStringList{"off", "empty", "p2", "p1", "p1b"}));
    EXPECT_EQ(sorted({}, false, QStringLiteral("nothing-like-it")), QStringList{});

    // A search narrows the list as it was last ordered to what ordering its matches gives, so a
    // key filters and does not sort again.
    for (const QString &key : {QString(), QStringLiteral("7|Priority")})
        for (const bool descending : {false, true})
            for (const char *search : {"", "p1", "P", "issue p2", "nothing-like-it"}) {
                // Ordering first and filtering afterwards must equal sorting with the search built
                // in, for 2 keys, 2 directions and 5 searches. This holds only while filtering
                // keeps the order it is given.
                const QList<IssueTiming> ordered = issueflow::orderedInProgress(metrics.inProgress, key, descending, kNow, title);
                EXPECT_EQ(ids(issueflow::matchingInProgress(ordered, QString::fromLatin1(search))),
                          sorted(key, descending, QString::fromLatin1(search)))
                    << key.toStdString() << ' ' << descending << ' ' << search;
            }
    // The loop compares two routes with each other, so an error common to both would pass it. This
    // spells out one answer in full.
    EXPECT_EQ(ids(issueflow::matchingInProgress(
                  issueflow::orderedInProgress(metrics.inProgress, QStringLiteral("7|Priority"), true, kNow, title),
                  QStringLiteral("p1"))),
              (QStringList{"p1b", "p1"}));

    // Reads through the optional without a check, so it may be called only with a key that names a
    // board field. An empty key has no placement, as the last line of this test expects.
    const auto chip = [&](const IssueRecord &record, const QString &key) {
        return issueflow::placement(record, key, title)->chipText();
    };
    EXPECT_EQ(chip(records[3], QStringLiteral("7|Priority")), QStringLiteral("Priority: P1"));
    EXPECT_EQ(chip(records[1], QStringLiteral("7|Priority")), QStringLiteral("No Priority"));
    EXPECT_EQ(chip(records[0], QStringLiteral("7|Priority")), QStringLiteral("Not in the board"));
    EXPECT_FALSE(issueflow::placement(records[0], QString(), title));
}

TEST(IssueFlowOrder, ValuesOfDifferentKindsOrderByKindNotByTheirText)
{
    const auto on = [](const QString &id, const char *since, IssueFieldValue value) {
        return inProgress(id, since, {onBoard(7, QStringLiteral("Roadmap"), {{QStringLiteral("Size"), std::move(value)}})});
    };
    // Text comes before numbers, and 9 before 10 by value. Compared as text, the order would be
    // 10, 5, 9, which is also the order of their starts, so neither of those can pass for the
    // right one.
    const IssueMetrics metrics = metricsOf({on(QStringLiteral("ten"), "2025-05-01T00:00:00Z", IssueFieldValue::number(10)),
                                            on(QStringLiteral("five"), "2025-05-02T00:00:00Z", IssueFieldValue::text(QStringLiteral("5"))),
                                            on(QStringLiteral("nine"), "2025-05-03T00:00:00Z", IssueFieldValue::number(9))});
    const auto title = [](qint64) { return QString(); };
    EXPECT_EQ(ids(issueflow::sortedInProgress(metrics.inProgress, {}, QStringLiteral("7|Size"), false, kNow, title)),
              (QStringList{"five", "nine", "ten"}));
}

TEST(IssueFlowTexts, ReadoutsAndCaptions)
{
    IssueRecord record = inProgress(QStringLiteral("I1"), "2025-05-01T00:00:00Z");
    record.number = 12;
    record.title = QStringLiteral("Fix the login");
    record.author = QStringLiteral("ana");
    IssueLinkedPullRequest pr = linked("2025-05-02T00:00:00Z", QStringLiteral("OPEN"));
    pr.number = 3;
    record.linkedPullRequests = {pr};
    // The issue has been running for 19 days and 10 hours at kNow, which the read-out below gives
    // as 19d.
    const IssueTiming timing(record, IssueWorkflow{}, kNow);
    EXPECT_EQ(issueflow::rowCaption(timing),
              (QStringList{"acme/api#12", "by ana", "\u00b7 In Progress", "\u00b7 PR #3 open"}));
    EXPECT_EQ(issueflow::scatterReadout(timing), QStringLiteral("acme/api#12 Fix the login \u00b7 19d in progress"));
    EXPECT_EQ(issueflow::windowPhrase(MetricsWindow{30}), QStringLiteral("the last 30 days"));
    // A positive window counts days back from now, while -1 stands for the current calendar month.
    EXPECT_EQ(issueflow::windowPhrase(MetricsWindow{-1}), QStringLiteral("this month"));
    // The fields are the bucket's start, then opened, closed and still open at its end. One bucket
    // serves all the granularities below, so just the date phrase changes between them.
    const IssueMetrics::Bucket bucket{at("2025-05-12T00:00:00Z"), 3, 1, 9};
    EXPECT_EQ(issueflow::bucketReadout(bucket, Granularity::Week, kBritish, QTimeZone::utc()),
              QStringLiteral("Week of 12 May: 3 opened, 1 closed, 9 open at the end"));
    // A day is written with its month's name, never as digits alone.
    EXPECT_EQ(issueflow::bucketReadout(bucket, Granularity::Day, kBritish, QTimeZone::utc()),
              QStringLiteral("12 May 2025: 3 opened, 1 closed, 9 open at the end"));
    // The order of day and month follows the locale that is passed in, not the system's.
    EXPECT_EQ(issueflow::bucketReadout(bucket, Granularity::Day, QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()),
              QStringLiteral("May 12, 2025: 3 opened, 1 closed, 9 open at the end"));
    EXPECT_EQ(issueflow::bucketReadout(bucket, Granularity::Month, kBritish, QTimeZone::utc()),
              QStringLiteral("May 2025: 3 opened, 1 closed, 9 open at the end"));
    // May lies in the second quarter. Eight characters cover "Q2 2025:" with its colon, so the
    // counts after it are not compared again.
    EXPECT_EQ(issueflow::bucketReadout(bucket, Granularity::Quarter, kBritish, QTimeZone::utc()).left(8),
              QStringLiteral("Q2 2025:"));
}
