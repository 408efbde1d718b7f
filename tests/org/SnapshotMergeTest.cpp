// Merging the pull requests and issues changed since the last fetch into the previous snapshot.
#include "org/SnapshotFetch.h"

#include <gtest/gtest.h>

namespace {

// Midnight UTC at the start of 1 May, passed to every applyingChanges call below. The fixture
// dates are picked around it: day() gives times in May, after it, while a merge on 20 April lies
// before it.
const QDateTime cutoff = QDateTime(QDate(2024, 5, 1), QTime(0, 0), QTimeZone::utc());

QDateTime day(int d)
{
    return QDateTime(QDate(2024, 5, d), QTime(12, 0), QTimeZone::utc());
}

// merged picks one of three merge times: absent leaves mergedAt unset, a positive number is a day
// in May, and 0 gives 20 April, before the cut-off. So pr("P", "MERGED", 9, 8) was updated on 9
// May and merged on 8 May.
PullRequest pr(const char *id, const char *state, int updated, std::optional<int> merged = std::nullopt,
               const char *title = "")
{
    PullRequest out;
    out.id = QString::fromLatin1(id);
    out.state = QString::fromLatin1(state);
    out.title = QString::fromLatin1(title);
    out.updatedAt = day(updated);
    if (merged)
        out.mergedAt = *merged > 0 ? day(*merged) : QDateTime(QDate(2024, 4, 20), QTime(9, 0), QTimeZone::utc());
    return out;
}

Issue issue(const char *id, const char *state, int updated)
{
    Issue out;
    out.id = QString::fromLatin1(id);
    out.state = QString::fromLatin1(state);
    out.updatedAt = day(updated);
    return out;
}

template<class Item>
QStringList ids(const QList<Item> &items)
{
    QStringList out;
    for (const Item &item : items)
        out.push_back(item.id);
    return out;
}

// Built anew on each call, so a test may alter its copy. Of the merged entries just M, merged on 6
// May, passes the cut-off: OLD was merged on 20 April and NOTIME has no merge time, so both must
// go even when no change names them.
OrgSnapshot previousSnapshot()
{
    OrgSnapshot s;
    s.orgLogin = QStringLiteral("acme");
    s.openPullRequests = {pr("P", "OPEN", 5), pr("Q", "OPEN", 4), pr("R", "OPEN", 3)};
    s.mergedPullRequests = {pr("M", "MERGED", 6, 6), pr("OLD", "MERGED", 2, 0), pr("NOTIME", "MERGED", 7)};
    s.issues = {issue("I1", "OPEN", 3), issue("I2", "OPEN", 2)};
    return s;
}

TEST(ApplyingChanges, MovesClosesAndDropsByState)
{
    struct Case
    {
        const char *name;
        SnapshotChanges changes;
        QStringList open;
        QStringList merged;
        QStringList issues;
    };
    const Case cases[] = {
        {"nothing changed: the old merge and the one without a time fall away", {}, {"P", "Q", "R"}, {"M"}, {"I1", "I2"}},
        {"merged after the cut-off moves over", {{pr("P", "MERGED", 9, 8)}, {}, false}, {"Q", "R"}, {"P", "M"}, {"I1", "I2"}},
        {"merged before the cut-off leaves both", {{pr("P", "MERGED", 9, 0)}, {}, false}, {"Q", "R"}, {"M"}, {"I1", "I2"}},
        {"closed leaves both", {{pr("Q", "CLOSED", 9), pr("M", "CLOSED", 9)}, {}, false}, {"P", "R"}, {}, {"I1", "I2"}},
        {"new open one, newest first", {{pr("N", "OPEN", 10)}, {}, false}, {"N", "P", "Q", "R"}, {"M"}, {"I1", "I2"}},
        {"state is compared exactly", {{pr("P", "open", 9)}, {}, false}, {"Q", "R"}, {"M"}, {"I1", "I2"}},
        {"issues open and close", {{}, {issue("I1", "CLOSED", 9), issue("I3", "OPEN", 8), issue("I2", "OPEN", 10)}, false},
         {"P", "Q", "R"}, {"M"}, {"I2", "I3"}},
        {"the last change of an id wins", {{pr("R", "OPEN", 11), pr("R", "MERGED", 12, 12)}, {}, false}, {"P", "Q"}, {"R", "M"}, {"I1", "I2"}},
    };
    for (const Case &c : cases) {
        // The ids are compared in order, so a wrong sort fails as well as a wrong member. P,
        // updated on 9 May, goes before M from 6 May. In the last row R comes twice, open on the
        // 11th and merged on the 12th; the later entry decides, so R is merged and no longer open.
        const SnapshotLists lists = applyingChanges(previousSnapshot(), c.changes, cutoff);
        EXPECT_EQ(ids(lists.openPullRequests), c.open) << c.name;
        EXPECT_EQ(ids(lists.mergedPullRequests), c.merged) << c.name;
        EXPECT_EQ(ids(lists.issues), c.issues) << c.name;
    }
}

TEST(ApplyingChanges, ADuplicateKeepsItsFirstOccurrenceUnlessChanged)
{
    OrgSnapshot previous = previousSnapshot();
    // The second entry is the more recently updated, 6 May against 5 May, so getting "first" back
    // shows that position decides and not the update time.
    previous.openPullRequests = {pr("P", "OPEN", 5, std::nullopt, "first"), pr("P", "OPEN", 6, std::nullopt, "second")};
    SnapshotLists lists = applyingChanges(previous, {}, cutoff);
    ASSERT_EQ(lists.openPullRequests.size(), 1);
    EXPECT_EQ(lists.openPullRequests[0].title, QStringLiteral("first"));

    // A change for the id replaces both old entries at once, leaving one item.
    lists = applyingChanges(previous, {{pr("P", "OPEN", 9, std::nullopt, "changed")}, {}, true}, cutoff);
    ASSERT_EQ(lists.openPullRequests.size(), 1);
    EXPECT_EQ(lists.openPullRequests[0].title, QStringLiteral("changed"));
}

} // namespace

// What the overview says about lists that GitHub's search could not return whole.
TEST(SnapshotShortfalls, OneSentencePerCappedListInTheUsersDigits)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Only the list sizes matter, so resize() fills the lists with default items. The matched
    // totals keep their defaults unless a snapshot below sets them.
    const auto withLists = [](qsizetype open, qsizetype merged, qsizetype issues) {
        OrgSnapshot s;
        s.lookbackDays = 14;
        s.openPullRequests.resize(open);
        s.mergedPullRequests.resize(merged);
        s.issues.resize(issues);
        return s;
    };
    OrgSnapshot complete = withLists(3, 2, 1000);
    OrgSnapshot issuesCapped = withLists(3, 2, 1000);
    issuesCapped.issuesMatched = 8144;
    // Sizes off the round thousand show that the first number in a sentence is the list's real
    // size. The 30 set below replaces the 14 from withLists and must appear in the merged
    // sentence.
    OrgSnapshot allCapped = withLists(1000, 998, 1003);
    allCapped.openPullRequestsMatched = 1520;
    allCapped.mergedPullRequestsMatched = 1234;
    allCapped.lookbackDays = 30;
    allCapped.issuesMatched = 8144;
    const struct
    {
        const char *why;
        // These are references, so the snapshots and locales above must outlive the array.
        const OrgSnapshot &snapshot;
        const QLocale &locale;
        QStringList lines;
    } cases[] = {
        {"complete, even at exactly the cap", complete, english, {}},
        {"issues", issuesCapped, english, {QStringLiteral("Showing 1,000 of 8,144 open issues")}},
        {"every list, in order",
         allCapped,
         english,
         {QStringLiteral("Showing 1,000 of 1,520 open pull requests"),
          QStringLiteral("Showing 998 of 1,234 pull requests merged in the last 30 days"),
          QStringLiteral("Showing 1,003 of 8,144 open issues")}},
        {"another locale's digits", issuesCapped, german, {QStringLiteral("Showing 1.000 of 8.144 open issues")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Whole lists are compared, so an extra sentence or another order fails too. The German
        // locale changes just the grouping, 1.000 for 1,000; the words stay English.
        EXPECT_EQ(snapshotShortfalls(c.snapshot, c.locale), c.lines);
    }
    EXPECT_EQ(showingOf(1000, 8144, english), QStringLiteral("Showing 1,000 of 8,144"));
}
