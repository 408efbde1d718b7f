/*
 * Checks how a cadence turns a date into a recap period, how closed issues are picked and grouped
 * for that period, and how the results become titles, notes, summaries, speech prompts and file
 * names. The helpers build issues in memory and put them in a history keyed by id; the tests then
 * pass a period, that history, a configuration and a set of people to the functions under test. An
 * empty set of people means everyone, and a null string in the set stands for unassigned issues.
 * Periods include their start and exclude their end. Dates are mostly in the machine's own time
 * zone, so expected values have to hold in whichever zone the tests run.
 */
#include "insights/Recap.h"

#include "investments/InvestmentSettings.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace recap;

namespace {

// Fixed so that month names and the order of day and month in expected texts don't depend on the
// machine's settings.
const QLocale british(QLocale::English, QLocale::UnitedKingdom);

QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

TEST(RecapPeriodTest, DefaultCadenceExamples)
{
    // The default cadence behaves as 14 days anchored on 5 January 2026. The anchor isn't a lower
    // limit: 4 January falls in the period from 22 December to 5 January, so counting periods has
    // to round down, not towards zero. An offset moves by whole periods, so 10 January with offset
    // 2 gives 2 to 16 February.
    const RecapCadence cadence;
    struct Case
    {
        QDateTime date;
        int offset;
        Period period;
    };
    const Case cases[] = {
        {local(2026, 1, 5, 10), 0, {local(2026, 1, 5), local(2026, 1, 19)}},
        {local(2026, 1, 18, 23, 59), 0, {local(2026, 1, 5), local(2026, 1, 19)}},
        {local(2026, 1, 19), 0, {local(2026, 1, 19), local(2026, 2, 2)}},
        {local(2026, 1, 4, 12), 0, {local(2025, 12, 22), local(2026, 1, 5)}},
        {local(2026, 1, 10), -1, {local(2025, 12, 22), local(2026, 1, 5)}},
        {local(2026, 1, 10), 2, {local(2026, 2, 2), local(2026, 2, 16)}},
        {local(2026, 1, 5).addSecs(-1), 0, {local(2025, 12, 22), local(2026, 1, 5)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(period(cadence, c.date, c.offset), c.period) << c.date.toString(Qt::ISODate).toStdString();

    // The anchor's time of day is dropped. Were 15:30 kept, the period would begin in
    // mid-afternoon; instead it runs from midnight on 7 January to midnight on 14 January.
    RecapCadence midday{7, local(2026, 1, 7, 15, 30)};
    EXPECT_EQ(period(midday, local(2026, 1, 8, 9), 0), (Period{local(2026, 1, 7), local(2026, 1, 14)}));
    // Lengths below one day act as one day, so a zero or negative setting neither divides by zero
    // nor gives an empty or reversed period.
    for (int days : {1, 0, -3}) {
        RecapCadence daily{days, local(2026, 1, 5)};
        EXPECT_EQ(period(daily, local(2026, 3, 1, 12), 0), (Period{local(2026, 3, 1), local(2026, 3, 2)})) << days;
    }
    // Periods start at local midnights across a clock change.
    const Period spring = period(RecapCadence{14, local(2026, 3, 23)}, local(2026, 3, 24), 0);
    // The period must be counted in calendar days. Where clocks go forward between 23 March and 6
    // April, adding 14 times 24 hours would end it at 01:00 on 6 April. In a zone with no change
    // in that fortnight both ways of counting agree, and these checks prove less.
    EXPECT_EQ(spring.start.time(), QTime(0, 0));
    EXPECT_EQ(spring.end, local(2026, 4, 6));
}

// Cadences compare and hash by their days and their anchor's exact instant.
TEST(RecapPeriodTest, CadencesHashByDaysAndAnchor)
{
    const RecapCadence base{14, local(2026, 1, 5)};
    EXPECT_EQ(qHash(RecapCadence{14, local(2026, 1, 5)}), qHash(base));
    // One entry differs from the base only in days, the other only in its anchor, by a single
    // second, so dropping either field from the comparison or the hash fails here.
    const RecapCadence others[] = {{7, local(2026, 1, 5)}, {14, local(2026, 1, 5).addSecs(1)}};
    QSet<RecapCadence> all{base, RecapCadence{14, local(2026, 1, 5)}};
    for (const RecapCadence &other : others) {
        EXPECT_NE(other, base);
        EXPECT_NE(qHash(other), qHash(base));
        all.insert(other);
    }
    // The base and its equal twin collapse into one entry, and the two others make three.
    EXPECT_EQ(all.size(), 3);
}

TEST(RecapPeriodTest, CadenceLabels)
{
    struct Case
    {
        int days;
        const char *label;
    };
    // Multiples of 7 are told in weeks, with 7 itself worded without a number; other lengths are
    // told in days. Zero is a multiple of 7 and so reads as weeks. The label shows the count as
    // stored, without the one-day minimum that period applies.
    const Case cases[] = {{7, "Every week"}, {14, "Every 2 weeks"}, {42, "Every 6 weeks"}, {21, "Every 3 weeks"},
                          {10, "Every 10 days"}, {1, "Every 1 days"}, {0, "Every 0 weeks"}, {-3, "Every -3 days"},
                          {30, "Every 30 days"}};
    for (const Case &c : cases)
        EXPECT_EQ(cadenceLabel(RecapCadence{c.days, local(2026, 1, 5)}), QString::fromLatin1(c.label)) << c.days;
}

// Builds a closed issue whose number comes from its id, so "i42" in "acme/web" gets number 42 and
// a matching URL. The reason defaults to COMPLETED; pass another to get an issue that isn't
// counted as completed.
IssueRecord issue(const QString &id, const QString &repo, QDateTime closedAt, QStringList assignees = {},
                  const QString &reason = QStringLiteral("COMPLETED"))
{
    IssueRecord i;
    i.id = id;
    // Drops the first character and reads the rest. An id such as "twin9" leaves "win9", which is
    // no number, so the issue gets number 0. Tests that check numbers or links need ids of one
    // letter and digits.
    i.number = id.mid(1).toLongLong();
    i.title = QStringLiteral("Issue ") + id;
    i.url = LazyUrl(QStringLiteral("https://github.com/") + repo + QStringLiteral("/issues/") + QString::number(i.number));
    i.repo = repo;
    i.closedAt = closedAt;
    i.stateReason = reason;
    i.assignees = std::move(assignees);
    return i;
}

// Ids must differ within a test, since the history is keyed by them and a repeated id would leave
// just one issue.
IssueHistory historyOf(const QList<IssueRecord> &issues)
{
    IssueHistory history;
    for (const IssueRecord &i : issues)
        history.issues.insert(i.id, i);
    return history;
}

// Keeps the order of the list, so comparing ids checks the order of the result as well as its
// contents.
QStringList ids(const QList<IssueRecord> &issues)
{
    QStringList out;
    for (const IssueRecord &i : issues)
        out.append(i.id);
    return out;
}

const Period twoWeeks{local(2026, 1, 5), local(2026, 1, 19)};

TEST(ClosedIssuesTest, RangeReposAndPeople)
{
    // i1 closes exactly at the start and is in; i2 closes exactly at the end and is out, though
    // both belong to the same person. i3 is in despite its reason, because closedIssues doesn't
    // filter by how an issue was closed.
    const IssueHistory history = historyOf({
        issue("i1", "acme/app", twoWeeks.start, {"ann"}),
        issue("i2", "acme/app", twoWeeks.end, {"ann"}),
        issue("i3", "acme/app", local(2026, 1, 6), {}, "NOT_PLANNED"),
        issue("i4", "acme/ops", local(2026, 1, 7), {"bob", "cat"}),
        issue("i5", "acme/app", local(2026, 1, 8), {"cat"}),
    });
    struct Case
    {
        const char *name;
        QSet<QString> people;
        QStringList expected;
    };
    // Picks are joined by "or". An issue matches when one of its assignees is picked, so "bob"
    // finds i4, which is shared with "cat", and a null string beside a login adds the unassigned
    // issues.
    const Case cases[] = {
        {"everyone", {}, {"i1", "i3", "i4", "i5"}},
        {"only unassigned", {QString()}, {"i3"}},
        {"one login among others", {"bob"}, {"i4"}},
        {"a login and unassigned", {"ann", QString()}, {"i1", "i3"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ids(closedIssues(twoWeeks, history, OrgConfig{}, c.people)), c.expected) << c.name;
        // The page reads the period once and picks the people from it.
        EXPECT_EQ(ids(pickedIssues(closedIssues(twoWeeks, history, OrgConfig{}, {}), c.people)), c.expected) << c.name;
    }
    OrgConfig config;
    config.excludedRepos.insert(QStringLiteral("acme/ops"));
    EXPECT_EQ(ids(closedIssues(twoWeeks, history, config, {})), (QStringList{"i1", "i3", "i5"}));
    // An empty focus set differs from one that was never set: the first lets no repository
    // through, while the default configuration above doesn't narrow at all.
    config.focusRepos = NameSet{};
    EXPECT_TRUE(closedIssues(twoWeeks, history, config, {}).isEmpty());
}

TEST(ClosedIssuesTest, TheIndexFindsWhatAPassOverTheHistoryFinds)
{
    // Issues closing every few hours over two months, two at each instant now and then, some open,
    // in a history whose order is not their closing order.
    QList<IssueRecord> issues;
    // 7919 shares no factor with 240, so the remainders visit each of the 240 six-hour slots once,
    // in scrambled order: n = 1 lands in slot 239, on 29 January at 18:00. The remainders by 3, 4,
    // 5, 9 and 11 vary repository, assignee, reason, twins and open issues independently of one
    // another.
    for (int n = 0; n < 240; ++n) {
        const QDateTime at = local(2025, 12, 1).addSecs(qint64((n * 7919) % 240) * 6 * 3600);
        IssueRecord closed = issue(QStringLiteral("i%1").arg(n, 3, 10, QLatin1Char('0')), n % 3 ? "acme/app" : "acme/ops",
                                   at, n % 4 ? QStringList{QStringLiteral("ann")} : QStringList{},
                                   n % 5 ? "COMPLETED" : "NOT_PLANNED");
        if (n % 11 == 0)
            closed.closedAt.reset();
        issues.append(closed);
        // The twin closes at the same instant as its neighbour, which makes the index and the
        // plain pass agree on how ties are ordered. It is added even where the neighbour was left
        // open, as at n = 99.
        if (n % 9 == 0)
            issues.append(issue(QStringLiteral("twin%1").arg(n), "acme/app", at, {QStringLiteral("bob")}));
    }
    const IssueHistory history = historyOf(issues);
    const ClosedIndex index(history);
    OrgConfig excluding;
    excluding.excludedRepos.insert(QStringLiteral("acme/ops"));
    const QList<QSet<QString>> picks{{}, {QStringLiteral("ann")}, {QString()}, {QStringLiteral("bob"), QString()}};
    int compared = 0;
    // Seven-day ranges taken every four days overlap by three, and they reach past both ends of
    // the closings, so ranges that are partly or wholly empty are compared too.
    for (int days = -3; days < 70; days += 4) {
        const Period range{local(2025, 12, 1).addDays(days), local(2025, 12, 1).addDays(days + 7)};
        for (const OrgConfig &config : {OrgConfig{}, excluding})
            for (const QSet<QString> &people : picks) {
                EXPECT_EQ(ids(index.closedIssues(range, history, config, people)), ids(closedIssues(range, history, config, people)))
                    << days;
                EXPECT_EQ(index.completedCount(range, history, config, people), completedCount(range, history, config, people));
                compared += closedIssues(range, history, config, people).isEmpty() ? 0 : 1;
            }
    }
    // Guards against both sides agreeing merely because they found nothing. Of the 19 ranges, 16
    // overlap the closings, and with two configurations and four picks that allows at most 128
    // comparisons with issues in them.
    EXPECT_GT(compared, 100) << "most ranges hold issues";
}

QStringList names(const QList<Group> &groups)
{
    QStringList out;
    for (const Group &g : groups)
        out.append(g.name + QLatin1Char(':') + QString::number(g.issues.size()));
    return out;
}

TEST(GroupingTest, ByPersonRepositoryAndEpic)
{
    IssueRecord parent = issue("p1", "acme/app", local(2025, 1, 1));
    parent.title = QStringLiteral("Login revamp");
    QList<IssueRecord> issues{
        issue("i1", "acme/app", local(2026, 1, 6), {"al", "Bea"}),  issue("i2", "acme/app", local(2026, 1, 6), {"al"}),
        issue("i3", "other/app", local(2026, 1, 7), {"Bea"}),       issue("i4", "acme/api", local(2026, 1, 7), {"al", "Bea"}),
        issue("i5", "acme/api", local(2026, 1, 8), {}),             issue("i6", "acme/api", local(2026, 1, 8), {"nameless"}),
    };
    issues[0].parentID = QStringLiteral("p1");
    issues[1].parentID = QStringLiteral("p1");
    issues[2].parentID = QStringLiteral("gone1");
    issues[3].parentID = QStringLiteral("gone2");
    // The parent is in the history but not in the list being grouped, so it can name an epic
    // without being counted in it.
    const IssueHistory history = historyOf(QList<IssueRecord>{parent} + issues);
    const QList<Person> members{Person{"nameless", QString(), std::nullopt}};

    // A shared issue counts once for each assignee, so the sizes add up to more than the six
    // issues. Larger groups come first; on a tie "Bea" precedes "al", as capitals sort before
    // small letters. Unassigned stays last even though "U" would sort before "n".
    EXPECT_EQ(names(groupClosedIssues(issues, Grouping::Person, history, OrgConfig{}, members, {})),
              (QStringList{"Bea:3", "al:3", "nameless:1", "Unassigned:1"}));
    // Picking people also limits which groups appear: Bea shares issues with al but gets no group,
    // and "zed", who has none, gets no empty one.
    EXPECT_EQ(names(groupClosedIssues(issues, Grouping::Person, history, OrgConfig{}, members, {"al", "zed"})),
              (QStringList{"al:3"}));
    EXPECT_EQ(names(groupClosedIssues(issues, Grouping::Person, history, OrgConfig{}, members, {QString()})),
              (QStringList{"Unassigned:1"}));
    // Groups are kept by full repository name but titled with the short one, so acme/app and
    // other/app stay apart as two groups called "app".
    EXPECT_EQ(names(groupClosedIssues(issues, Grouping::Repository, history, OrgConfig{}, members, {})),
              (QStringList{"api:3", "app:2", "app:1"}));
    // The two unknown parents share a title but remain separate groups, since their ids differ.
    // "No parent" comes last although it is as large as the first group.
    EXPECT_EQ(names(groupClosedIssues(issues, Grouping::Epic, history, OrgConfig{}, members, {})),
              (QStringList{"Login revamp (app#1):2", "A parent not in the history:1", "A parent not in the history:1",
                           "No parent:2"}));
    EXPECT_TRUE(groupClosedIssues({}, Grouping::Epic, history, OrgConfig{}, members, {}).isEmpty());
}

TEST(GroupingTest, ByCategoryInTheConfigurationsOrder)
{
    IssueRecord bug = issue("i1", "acme/app", local(2026, 1, 6));
    bug.labels = {QStringLiteral("bug")};
    IssueRecord feature = issue("i2", "acme/app", local(2026, 1, 6));
    feature.labels = {QStringLiteral("feature")};
    IssueRecord plain1 = issue("i3", "acme/app", local(2026, 1, 7));
    IssueRecord plain2 = issue("i4", "acme/app", local(2026, 1, 7));
    IssueRecord child = issue("i5", "acme/app", local(2026, 1, 8));
    child.parentID = QStringLiteral("i1");
    const QList<IssueRecord> issues{bug, plain1, feature, plain2, child};
    // The child has no labels and takes its category from its parent, the bug, which makes that
    // group two. Groups follow the configuration's order, not size or input order.
    const QList<Group> groups
        = groupClosedIssues(issues, Grouping::Category, historyOf(issues), OrgConfig{}, {}, {});
    EXPECT_EQ(names(groups), (QStringList{"New things:1", "Keeping the lights on:2", "Uncategorised:2"}));
    // A slot is the category's place in the configuration, not in this result. Slot 1 had no
    // issues, so it has no group, yet the next group keeps slot 2. Uncategorised has no slot.
    EXPECT_EQ(groups[0].slot, 0);
    EXPECT_EQ(groups[1].slot, 2);
    EXPECT_FALSE(groups[2].slot);
    EXPECT_EQ(groupingFromText(QStringLiteral("Repository")), Grouping::Repository);
    // Matching is exact, and a text that isn't recognised falls back to Category.
    EXPECT_EQ(groupingFromText(QStringLiteral("repository")), Grouping::Category);
}

TEST(RecapTextsTest, TitlesCountsAndNames)
{
    // The end is exclusive, so the title shows the day before it: a period ending on 17 March
    // reads "16 Mar". The first date carries its year only when the two years differ.
    EXPECT_EQ(rangeTitle({local(2025, 3, 3), local(2025, 3, 17)}, british), QStringLiteral("3 Mar - 16 Mar 2025"));
    EXPECT_EQ(rangeTitle({local(2025, 12, 29), local(2026, 1, 12)}, british), QStringLiteral("29 Dec 2025 - 11 Jan 2026"));
    EXPECT_EQ(rangeTitle({local(2025, 3, 1), local(2025, 3, 15)}, british), QStringLiteral("1 Mar - 14 Mar 2025"));
    EXPECT_EQ(countChange(4, 4), QStringLiteral("as many as the period before"));
    EXPECT_EQ(countChange(7, 4), QStringLiteral("3 more than the period before"));
    EXPECT_EQ(countChange(2, 4), QStringLiteral("2 fewer than the period before"));
    const QList<Person> members{Person{"ann", QStringLiteral("Ann Lee"), std::nullopt}, Person{"bo", QString(), std::nullopt}};
    EXPECT_EQ(displayName("ann", members), QStringLiteral("Ann Lee"));
    EXPECT_EQ(displayName("bo", members), QStringLiteral("bo"));
    EXPECT_EQ(displayName("Ann", members), QStringLiteral("Ann"));

    IssueRecord line = issue("i42", "acme/web", local(2026, 1, 6), {"ann", "bob"});
    line.title = QStringLiteral("Fix the login");
    EXPECT_EQ(issueLine(line, members),
              QStringLiteral("- [web#42](https://github.com/acme/web/issues/42) Fix the login (Ann Lee, bob)"));
    line.assignees.clear();
    // Brackets in a title are escaped so that it can't form a Markdown link of its own inside the
    // line.
    line.title = QStringLiteral("See [here](http://evil)");
    EXPECT_EQ(issueLine(line, members),
              QStringLiteral("- [web#42](https://github.com/acme/web/issues/42) See \\[here\\]\\(http://evil\\)"));
}

TEST(RecapTextsTest, NotesAndSummary)
{
    EXPECT_EQ(notes(twoWeeks, IssueHistory{}, OrgConfig{}, {}, Grouping::Category, {}, british),
              QStringLiteral("# Recap, 5 Jan - 18 Jan 2026\n\n0 completed.\n"));
    IssueRecord done = issue("i1", "acme/app", local(2026, 1, 6), {"ann", "bob"});
    done.labels = {QStringLiteral("bug")};
    // i3 has no reason and is listed with the issues not planned. i4 closed on 23 December, so it
    // stays out of these notes but gives the previous period its one completed issue.
    const IssueHistory history = historyOf({done, issue("i2", "acme/app", local(2026, 1, 7), {}, "NOT_PLANNED"),
                                            issue("i3", "acme/app", local(2026, 1, 8), {}, QString()),
                                            issue("i4", "acme/app", local(2025, 12, 23), {"ann"})});
    EXPECT_EQ(notes(twoWeeks, history, OrgConfig{}, {}, Grouping::Category, {}, british),
              QStringLiteral("# Recap, 5 Jan - 18 Jan 2026\n\n1 completed, 2 closed as not planned.\n\n"
                             "## Keeping the lights on\n\n- [app#1](https://github.com/acme/app/issues/1) Issue i1 (ann, bob)\n\n"
                             "## Closed as not planned\n\n- [app#2](https://github.com/acme/app/issues/2) Issue i2\n"
                             "- [app#3](https://github.com/acme/app/issues/3) Issue i3\n"));
    const Period before = period(RecapCadence{}, twoWeeks.start, -1);
    EXPECT_EQ(summaryTexts(twoWeeks, before, false, history, OrgConfig{}, {}),
              (QStringList{"1 completed", "by 2 people", "as many as the period before", "2 not planned"}));
    // With the flag set the comparison is left out, and with "ann" picked the two unassigned
    // issues drop away, so their "not planned" part disappears as well.
    EXPECT_EQ(summaryTexts(twoWeeks, before, true, history, OrgConfig{}, {"ann"}),
              (QStringList{"1 completed", "by 1 person"}));
    EXPECT_EQ(summaryTexts(before, period(RecapCadence{}, before.start, -1), false, IssueHistory{}, OrgConfig{}, {}),
              (QStringList{"0 completed", "as many as the period before"}));
    // From the period's closed issues and the count before it, as the page has them.
    const QList<IssueRecord> closed = closedIssues(twoWeeks, history, OrgConfig{}, {});
    EXPECT_EQ(summaryTexts(closed, 3, {}), (QStringList{"1 completed", "by 2 people", "2 fewer than the period before", "2 not planned"}));
    // No earlier count means no comparison, which differs from an earlier count of 0.
    EXPECT_EQ(summaryTexts(pickedIssues(closed, {"ann"}), std::nullopt, {"ann"}), (QStringList{"1 completed", "by 1 person"}));
}

TEST(RecapTextsTest, PeopleLabelsAndSpeaker)
{
    const QList<Person> members{Person{"ann", QStringLiteral("Ann Lee"), std::nullopt}};
    struct Case
    {
        const char *name;
        QSet<QString> picked;
        std::optional<QString> label;
        std::optional<QString> speaker;
    };
    // A speaker exists only when exactly one real login is picked. The label covers more: it names
    // unassigned issues, and counts them as one of the "2 people" when they are picked beside a
    // login.
    const Case cases[] = {
        {"nobody", {}, std::nullopt, std::nullopt},
        {"unassigned", {QString()}, QStringLiteral("unassigned"), std::nullopt},
        {"one member", {"ann"}, QStringLiteral("Ann Lee"), QStringLiteral("Ann Lee")},
        {"one outsider", {"zed"}, QStringLiteral("zed"), QStringLiteral("zed")},
        {"two with unassigned", {"ann", QString()}, QStringLiteral("2 people"), std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(peopleLabel(c.picked, members), c.label) << c.name;
        EXPECT_EQ(speakerName(c.picked, members), c.speaker) << c.name;
    }
}

TEST(RecapSpeechTest, PromptKeyAndWindow)
{
    // The earlier count of 0 is a known number and so is mentioned; a missing count leaves the
    // sentence out, as the group prompt below shows. The extra request is trimmed before it goes
    // in.
    const QString withSpeaker = speechPrompt(QStringLiteral("Ann"), 0, SpeechLength::Short, QStringLiteral("  a release \n"),
                                             QStringLiteral("NOTES"));
    EXPECT_TRUE(withSpeaker.startsWith(QStringLiteral("Write a short spoken update for our team's in-person recap meeting")));
    EXPECT_TRUE(withSpeaker.contains(QStringLiteral("You're writing it for Ann to say about their own work, in the first "
                                                    "person (\"I\")")));
    EXPECT_TRUE(withSpeaker.contains(QStringLiteral("We completed 0 the period before, so mention the pace only if it's "
                                                    "notably different. Only say what")));
    EXPECT_TRUE(withSpeaker.contains(QStringLiteral("Aim for 120 to 180 words.\n\nAlso work this in: a release\n\nReply")));
    EXPECT_TRUE(withSpeaker.endsWith(QStringLiteral("Reply with the speech only, no preamble.\n\nNOTES")));

    // A request of nothing but white space counts as none.
    const QString group = speechPrompt(std::nullopt, std::nullopt, SpeechLength::Normal, QStringLiteral(" \n "), QString());
    EXPECT_TRUE(group.contains(QStringLiteral("on the team's behalf (\"we\")")));
    EXPECT_FALSE(group.contains(QStringLiteral("We completed")));
    EXPECT_FALSE(group.contains(QStringLiteral("Also work this in")));
    EXPECT_TRUE(group.contains(QStringLiteral("mention where they earned one.\n\nGroup the work")));
    // The double space is expected: it is what remains on either side of the pace sentence when
    // that is left out.
    EXPECT_TRUE(group.contains(QStringLiteral("worth knowing.  Only say")));
    EXPECT_TRUE(group.contains(QStringLiteral("Aim for 300 to 450 words.\n\nReply")));

    // Set in UTC so that the seconds written into the expected keys are the same on any machine.
    const Period utcPeriod{QDateTime(QDate(2026, 1, 5), QTime(0, 0), Qt::UTC),
                           QDateTime(QDate(2026, 1, 19), QTime(0, 0), Qt::UTC)};
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767571200 + 7200 + 59);
    EXPECT_EQ(speechKey("acme", utcPeriod, {}, -1, now), QStringLiteral("acme|1767571200.0||0"));
    EXPECT_EQ(speechKey("acme", utcPeriod, {QString()}, -1, now), QStringLiteral("acme|1767571200.0|\u0001|0"));
    // Logins are sorted, so the order of picking doesn't change the key. With 0 as the fourth
    // argument the key ends in the whole hours since the epoch, here 490992 + 2, and so changes
    // hourly; with -1 it ends in 0 and stays the same.
    EXPECT_EQ(speechKey("acme", utcPeriod, {"bo", "al"}, 0, now),
              QStringLiteral("acme|1767571200.0|al\nbo|") + QString::number(1767571200 / 3600 + 2));
    EXPECT_EQ(speechCacheKey("k", SpeechLength::Normal), QStringLiteral("k|Two or three minutes"));
    EXPECT_EQ(speechCacheKey("k", SpeechLength::Short), QStringLiteral("k|About a minute"));

    // Nine days separate the start from now, yet the window is 14. In the second case about 157.5
    // days have passed and the window is 159, which leaves a margin beyond the start.
    EXPECT_EQ(syncWindow({local(2026, 1, 1), local(2026, 1, 8)}, local(2026, 1, 10)), 14);
    EXPECT_EQ(syncWindow({local(2025, 8, 1), local(2025, 8, 15)}, local(2026, 1, 5, 12)), 159);
}

TEST(RecapFilesTest, NamedByThePeriodsFirstLocalDay)
{
    EXPECT_EQ(notesPath(twoWeeks), QStringLiteral("recaps/2026-01-05.md"));
    EXPECT_EQ(notesMessage(twoWeeks), QStringLiteral("Dovrin: recap from 2026-01-05"));
    // A local midnight east of UTC is the previous day in UTC; the file keeps the local day.
    const QDateTime east(QDate(2026, 1, 5), QTime(0, 0), QTimeZone(9 * 3600));
    // "recaps/" is 7 characters long and an ISO date 10, so this cuts the date out of the path.
    EXPECT_EQ(notesPath({east, east.addDays(14)}).mid(7, 10), east.date().toString(Qt::ISODate));
}

} // namespace
