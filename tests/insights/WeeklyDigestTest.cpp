/*
 * Builds one hand-made week of delivery figures, issues, CI results and absences, renders it as
 * Markdown and compares the whole text, so a change in wording, order or spacing shows up here.
 * Later tests take the same inputs and empty or replace parts of them, which makes the fixture's
 * dates and counts a shared contract. The remaining tests cover the digest's file name and commit
 * message, its comparison phrases, category lookup through a parent issue, and the escaping of
 * titles. The inputs carry their own present moment, so no expectation depends on the day the
 * tests run.
 */
#include "insights/WeeklyDigest.h"

#include "investments/InvestmentSettings.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Fixed so that the expected dates, such as "Dec 15, 2026", don't change with the machine's
// locale.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Gives a time in the machine's own zone, as no zone is passed. The digest's printed days
// therefore come out the same wherever the tests run.
QDateTime local(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// Works backwards from a fixed merge time inside the fixture's week: 10 hours gives a creation at
// 02:00 on 14 December, 144 hours one at noon on 8 December.
MetricPullRequest merged(const QString &id, const QString &title, qint64 lines, double hours, bool reviewed)
{
    MetricPullRequest p;
    p.id = id;
    p.title = title;
    p.url = LazyUrl(QStringLiteral("https://github.com/acme/api/pull/") + id);
    p.repo = QStringLiteral("acme/api");
    p.mergedAt = local(2026, 12, 14, 12);
    p.createdAt = p.mergedAt.addSecs(qint64(-hours * 3600));
    p.additions = lines;
    // The review comes an hour after creation, so hours must exceed 1 for it to precede the merge.
    if (reviewed)
        p.reviews.append(MetricReview{QStringLiteral("rev"), QStringLiteral("COMMENTED"), p.createdAt.addSecs(3600)});
    return p;
}

// The number feeds both the link and the "api#412" text in the digest, while the id is the key
// under which callers store the record.
IssueRecord issue(const QString &id, qint64 number, const QString &title, QDateTime closedAt,
                  const QString &reason = QStringLiteral("COMPLETED"), QStringList labels = {})
{
    IssueRecord i;
    i.id = id;
    i.number = number;
    i.title = title;
    i.url = LazyUrl(QStringLiteral("https://github.com/acme/api/issues/") + QString::number(number));
    i.repo = QStringLiteral("acme/api");
    i.closedAt = closedAt;
    i.stateReason = reason;
    i.labels = std::move(labels);
    return i;
}

// The medians and the previous week's figures are set by hand, not computed from the two pull
// requests. A test that changes the list must change the summary values too.
DigestInputs fixedInputs()
{
    DigestInputs in;
    in.orgName = QStringLiteral("Acme");
    in.now = local(2026, 12, 15, 10);
    in.metrics.interval.start = in.now.addDays(-7);
    in.metrics.interval.end = in.now;
    in.metrics.merged = {merged(QStringLiteral("1"), QStringLiteral("Move storage"), 1840, 10, false),
                         merged(QStringLiteral("2"), QStringLiteral("Fix [sync](evil)"), 30, 144, true)};
    // Copies the first merged entry, so the merged list has to be filled before this.
    in.metrics.mergedWithoutReview = {in.metrics.merged[0]};
    // 2.4 days in seconds, 207360, printed as "2.4d". The 20 hours set below stay in hours and
    // print as "20h".
    in.metrics.cycleTime.median = 2.4 * 86400;
    DeliverySummary previous;
    previous.merged = 11;
    previous.cycleTime.median = 20 * 3600;
    in.metrics.previous = previous;
    GoalResult goal{QStringLiteral("Cycle time"), QStringLiteral("≤ 1d"), QStringLiteral("2.4d"), false, std::nullopt,
                    std::nullopt};
    in.goals = {goal};
    IssueHistory history;
    // The four closings probe the week's edges: one well inside, one exactly at the start, which
    // counts, one exactly at the present moment, which doesn't, and one inside but not planned,
    // which is left out as well.
    for (const IssueRecord &i :
         {issue(QStringLiteral("a"), 412, QStringLiteral("Add export"), in.now.addDays(-2), QStringLiteral("COMPLETED"),
                {QStringLiteral("feature")}),
          issue(QStringLiteral("b"), 413, QStringLiteral("Start"), in.metrics.interval.start),
          issue(QStringLiteral("c"), 414, QStringLiteral("At now"), in.now),
          issue(QStringLiteral("d"), 415, QStringLiteral("Dropped"), in.now.addDays(-1), QStringLiteral("NOT_PLANNED"))})
        history.issues.insert(i.id, i);
    in.issues = history;
    DigestCi ci;
    ci.runs = 212;
    ci.runTimeSeconds = 14 * 3600;
    // The first workflow gives the "is failing on the default branch" line, the second the flaky
    // count of 1.
    ci.workflows = {{QStringLiteral("acme/api"), QStringLiteral("Build"), 0, 0, true},
                    {QStringLiteral("acme/web"), QStringLiteral("Test"), 1, 0, false}};
    in.ci = ci;
    PersonDates dev1;
    dev1.absences.append(Absence{QUuid::createUuid(), Absence::Kind::Holiday, local(2026, 12, 15), local(2026, 12, 19),
                                 QString(), std::nullopt, std::nullopt});
    PersonDates dev2;
    dev2.absences.append(Absence{QUuid::createUuid(), Absence::Kind::Sick, local(2026, 12, 16), local(2026, 12, 16),
                                 QString(), std::nullopt, Absence::Approval::Requested});
    // Starts when the coming week ends: not listed.
    dev2.absences.append(Absence{QUuid::createUuid(), Absence::Kind::Holiday, local(2026, 12, 22), local(2026, 12, 23),
                                 QString(), std::nullopt, std::nullopt});
    // dev1 has an entry among the members and prints as "Dev One"; Zed has none, so the key itself
    // is printed.
    in.peopleDates = {{QStringLiteral("dev1"), dev1}, {QStringLiteral("Zed"), dev2}};
    in.members = {Person{QStringLiteral("dev1"), QStringLiteral("Dev One"), std::nullopt}};
    return in;
}

TEST(WeeklyDigestTest, SectionsOfAFixedWeek)
{
    const QString text = digest::weeklyDigestText(fixedInputs(), english);
    // Issue 412 lands in "New things" through its "feature" label, and 413, without labels, in
    // "Uncategorised". Zed precedes Dev One although his absence starts a day later, so the
    // absences are not sorted by start.
    const QString expected = QStringLiteral(
        "# Acme: the week to Dec 15, 2026\n"
        "\n"
        "## Delivery\n"
        "\n"
        "- 2 PRs merged, 11 the week before\n"
        "- Cycle time median 2.4d, was 20h\n"
        "- First review median -, was -\n"
        "- 1 merged without review\n"
        "- Goal, cycle time: 2.4d against ≤ 1d (off track)\n"
        "- Cycle time median 2.4d, was 20h\n"
        "\n"
        "## Shipped\n"
        "\n"
        "### New things (1)\n"
        "- [api#412](https://github.com/acme/api/issues/412) Add export\n"
        "\n"
        "### Uncategorised (1)\n"
        "- [api#413](https://github.com/acme/api/issues/413) Start\n"
        "\n"
        "## Notable PRs\n"
        "\n"
        "- Largest: [Move storage](https://github.com/acme/api/pull/1), 1840 lines, reviewed quickly\n"
        "- Largest: [Fix \\[sync\\]\\(evil\\)](https://github.com/acme/api/pull/2), 30 lines\n"
        "- Slowest: [Fix \\[sync\\]\\(evil\\)](https://github.com/acme/api/pull/2), 6.0d from first commit to merge\n"
        "- Slowest: [Move storage](https://github.com/acme/api/pull/1), 10h from first commit to merge\n"
        "\n"
        "## CI\n"
        "\n"
        "- api Build is failing on the default branch\n"
        "- 1 workflow looks flaky\n"
        "- 212 runs, 14h of run time\n"
        "\n"
        "## Off next week\n"
        "\n"
        "- Zed: sick, Wed, Dec 16 (requested)\n"
        "- Dev One: holiday, Tue, Dec 15 to Sat, Dec 19\n");
    // Compared as standard strings so that a mismatch is reported as readable lines.
    EXPECT_EQ(text.toStdString(), expected.toStdString());
}

TEST(WeeklyDigestTest, LeavesOutWhatItHasNothingFor)
{
    DigestInputs in = fixedInputs();
    in.metrics.merged.clear();
    in.metrics.mergedWithoutReview.clear();
    // With no previous week at all the ", was" part disappears. A previous week that merely lacks
    // a median prints ", was -" instead.
    in.metrics.previous.reset();
    in.metrics.cycleTime.median.reset();
    in.issues.reset();
    in.goals.clear();
    // Present but empty, unlike the issues, which are reset: a CI record without runs or workflows
    // must not leave a bare heading.
    in.ci = DigestCi{};
    in.peopleDates.clear();
    // Delivery is the one section that stays, with a zero count and dashes for the missing
    // medians.
    EXPECT_EQ(digest::weeklyDigestText(in, english),
              QStringLiteral("# Acme: the week to Dec 15, 2026\n\n## Delivery\n\n- 0 PRs merged\n"
                             "- Cycle time median -\n- First review median -\n"));
}

TEST(WeeklyDigestTest, OffNextWeekBounds)
{
    struct Case
    {
        const char *name;
        QDateTime start;
        QDateTime end;
        bool listed;
    };
    // Midnight, though the fixture's present moment is 10:00. An absence ending at this midnight
    // still counts, so whole days are compared, not times.
    const QDateTime weekStart = local(2026, 12, 15);
    // The coming week covers 15 to 21 December: an absence starting on the 21st is listed, one
    // starting on the 22nd is not.
    const Case cases[] = {
        {"ends on the week's start", weekStart.addDays(-3), weekStart, true},
        {"ends the day before", weekStart.addDays(-3), weekStart.addDays(-1), false},
        {"starts when the week ends", weekStart.addDays(7), weekStart.addDays(8), false},
        {"starts on the last day", weekStart.addDays(6), weekStart.addDays(8), true},
    };
    for (const Case &c : cases) {
        DigestInputs in = fixedInputs();
        PersonDates dates;
        dates.absences.append(Absence{QUuid::createUuid(), Absence::Kind::Holiday, c.start, c.end, QString(),
                                      std::nullopt, std::nullopt});
        in.peopleDates = {{QStringLiteral("amy"), dates}};
        // Looking for the heading is enough, because the case's absence is the sole one and the
        // section vanishes when it isn't listed.
        EXPECT_EQ(digest::weeklyDigestText(in, english).contains(QStringLiteral("## Off next week")), c.listed) << c.name;
    }
}

TEST(WeeklyDigestTest, HarnessFileAndHelpers)
{
    // 00:30 in a zone ahead of UTC is still the previous day in UTC.
    const QDateTime justAfterMidnight(QDate(2026, 3, 10), QTime(0, 30), QTimeZone(3600 * 9));
    // 00:30 at nine hours ahead is 15:30 UTC on 9 March. File name and commit message must use the
    // same UTC day to agree with each other.
    EXPECT_EQ(digest::harnessPath(justAfterMidnight), QStringLiteral("digests/2026-03-09.md"));
    EXPECT_EQ(digest::commitMessage(justAfterMidnight), QStringLiteral("Dovrin: weekly digest, 2026-03-09"));
    // An organisation's and a team's digest of one day go to two files.
    EXPECT_EQ(digest::harnessPath(justAfterMidnight, QStringLiteral("platform")),
              QStringLiteral("digests/2026-03-09-platform.md"));
    DeliverySummary previous;
    // The text starts with a comma because it is appended to the line of the current median.
    EXPECT_EQ(digest::previousCycleTimeText(previous, english), QStringLiteral(", was -"));
    previous.timeToFirstReview.median = 7200;
    EXPECT_EQ(digest::previousFirstReviewText(previous, english), QStringLiteral(", was 2.0h"));

    IssueHistory history;
    IssueRecord child = issue(QStringLiteral("x"), 1, QStringLiteral("child"), local(2026, 1, 1));
    // The parent isn't in the history yet, so the unlabelled child has nothing to inherit from.
    child.parentID = QStringLiteral("missing");
    EXPECT_EQ(digest::investmentCategoryName(child, InvestmentConfig::defaultConfig(), history),
              QStringLiteral("Uncategorised"));
    IssueRecord parent = issue(QStringLiteral("missing"), 2, QStringLiteral("parent"), local(2026, 1, 1),
                               QStringLiteral("COMPLETED"), {QStringLiteral("bug")});
    // Stored under the id the child names as its parent; that match alone changes the child's
    // category, through the parent's "bug" label.
    history.issues.insert(parent.id, parent);
    EXPECT_EQ(digest::investmentCategoryName(child, InvestmentConfig::defaultConfig(), history),
              QStringLiteral("Keeping the lights on"));
}

TEST(MarkdownEscapeTest, TitlesCannotForgeLinks)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    // A line break becomes a space, since it would otherwise end the list item the title stands
    // in. A backslash is doubled so that it can't cancel the escape of the character after it.
    const Case cases[] = {
        {"plain title", "plain title"},
        {"[click](http://evil)", "\\[click\\]\\(http://evil\\)"},
        {"*bold* and _it_", "\\*bold\\* and \\_it\\_"},
        {"<img src=x>", "\\<img src=x\\>"},
        {"two\nlines", "two lines"},
        {"back\\slash", "back\\\\slash"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(markdown::escapeInline(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

} // namespace
