// The rows of the Repositories, People and Hidden panes, worked out from a snapshot, the merged
// history and the hidden keys.
#include "org/SettingsPaneRows.h"

#include "SettingsViewsFixture.h"

#include <gtest/gtest.h>

using namespace settingsfixture;

namespace {

// The defaults describe a pull request opened by a human with no reviewers, so each test spells
// out just what it checks. The parameters run in another order than the record's fields: reviewers
// come before the bot flag here, while the aggregate takes the bot flag first.
MergedPullRequestFacts merged(const QString &id, const QString &repo, std::optional<Person> author,
    QStringList reviewers = {}, bool bot = false)
{
    return MergedPullRequestFacts { id, repo, std::move(author), bot, std::move(reviewers) };
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the names.
QStringList namesOf(const QList<RepositoryOption> &rows)
{
    QStringList out;
    for (const RepositoryOption &row : rows)
        out.append(row.name);
    return out;
}

} // namespace

TEST(SettingsPaneRows, WithoutSnapshotOrHistoryEveryListIsEmpty)
{
    EXPECT_TRUE(settingsrows::repositoryOptions(nullptr, nullptr).isEmpty());
    EXPECT_TRUE(settingsrows::personOptions(nullptr, nullptr).isEmpty());
    // A hidden key alone gives no row: the title and the repository of an item come from the
    // snapshot.
    EXPECT_TRUE(settingsrows::hiddenItems(nullptr, { QStringLiteral("PR_1") }).isEmpty());
}

TEST(SettingsPaneRows, RepositorySummary)
{
    struct Case
    {
        qint64 open, issues, merged;
        const char *summary;
    };
    // The cases cover singular and plural, a part left out when its count is 0, the dot set only
    // between two parts that are present, and an empty text when nothing is counted. "merged" has
    // no plural form, and 1234 is written without digit grouping.
    const Case cases[] = {
        { 1, 0, 12, "1 open PR \u00b7 12 merged" },
        { 2, 1, 0, "2 open PRs \u00b7 1 open issue" },
        { 0, 0, 0, "" },
        { 0, 3, 1, "3 open issues \u00b7 1 merged" },
        { 1234, 0, 0, "1234 open PRs" },
    };
    for (const Case &c : cases) {
        const RepositoryOption row { QStringLiteral("acme/api"), c.open, c.issues, c.merged };
        // The three counts are streamed because each case runs the same check, and without them a
        // failure would not tell which case it was.
        EXPECT_EQ(row.summary(), QString::fromUtf8(c.summary)) << c.open << ' ' << c.issues << ' ' << c.merged;
    }
}

TEST(SettingsPaneRows, RepositoriesAreTheUnionOfWhatTheDataMentionsSortedIgnoringCase)
{
    OrgSnapshot snapshot;
    snapshot.orgLogin = QStringLiteral("acme");
    snapshot.openPullRequests = { pullRequest(QStringLiteral("PR_1"), QStringLiteral("acme/api"), 1, {}) };
    // Two issues in one repository must fold into a single row with an issue count of 2.
    snapshot.issues = { issue(QStringLiteral("I_1"), QStringLiteral("acme/Web"), 1, {}),
        issue(QStringLiteral("I_2"), QStringLiteral("acme/Web"), 2, {}) };
    // Known only from the snapshot's merged pull requests: listed with every count 0.
    snapshot.mergedPullRequests = { pullRequest(QStringLiteral("PR_9"), QStringLiteral("acme/docs"), 9, {}) };
    // Unlike in the list of people, a bot's pull request counts here, and so does one without an
    // author: "acme/api" gets 2 from M1 and M2, "acme/zeta" gets 1 from M3.
    const MergedHistory history = {
        merged(QStringLiteral("M1"), QStringLiteral("acme/api"), person(QStringLiteral("alice"))),
        merged(QStringLiteral("M2"), QStringLiteral("acme/api"), person(QStringLiteral("bot")), {}, true),
        merged(QStringLiteral("M3"), QStringLiteral("acme/zeta"), std::nullopt),
    };

    const QList<RepositoryOption> rows = settingsrows::repositoryOptions(&snapshot, &history);
    // A case-sensitive sort would put "acme/Web" first, since "W" has a lower code than any small
    // letter.
    EXPECT_EQ(namesOf(rows), (QStringList { "acme/api", "acme/docs", "acme/Web", "acme/zeta" }));
    EXPECT_EQ(rows.at(0), (RepositoryOption { QStringLiteral("acme/api"), 1, 0, 2 }));
    // The merged count is taken from the history alone, so PR_9 in the snapshot lists its
    // repository without adding 1 to it.
    EXPECT_EQ(rows.at(1), (RepositoryOption { QStringLiteral("acme/docs"), 0, 0, 0 }));
    EXPECT_EQ(rows.at(2), (RepositoryOption { QStringLiteral("acme/Web"), 0, 2, 0 }));
    EXPECT_EQ(rows.at(3), (RepositoryOption { QStringLiteral("acme/zeta"), 0, 0, 1 }));
}

TEST(SettingsPaneRows, PeopleAreMembersThenAuthorsAndReviewersWithoutBotPullRequests)
{
    OrgSnapshot snapshot;
    // "alice" is listed twice under different names, and "bob" has a name that is present but
    // empty, which is not the same as having none.
    snapshot.members = { person(QStringLiteral("alice"), QStringLiteral("Alice Smith")),
        person(QStringLiteral("bob"), QString()), person(QStringLiteral("alice"), QStringLiteral("Second Alice")) };
    // "carol" comes first with a name and then without one, so a later record that overwrote the
    // earlier would lose the name.
    const MergedHistory history = {
        merged(QStringLiteral("M1"), QStringLiteral("acme/api"), person(QStringLiteral("carol"), QStringLiteral("Carol")),
            { QStringLiteral("dave") }),
        merged(QStringLiteral("M2"), QStringLiteral("acme/api"), person(QStringLiteral("carol"))),
        merged(QStringLiteral("M3"), QStringLiteral("acme/api"), person(QStringLiteral("alice")),
            { QStringLiteral("bob") }),
        // A bot's pull request adds no count, no author and none of its reviewers.
        merged(QStringLiteral("M4"), QStringLiteral("acme/api"), person(QStringLiteral("dependabot[bot]")),
            { QStringLiteral("eve") }, true),
    };

    const QList<PersonOption> rows = settingsrows::personOptions(&snapshot, &history);
    QStringList order;
    for (const PersonOption &row : rows)
        order.append(row.login());
    // Members come first, then "carol" as the author of M1 and "dave" as its reviewer. People
    // already listed as members are not repeated when M3 names them.
    EXPECT_EQ(order, (QStringList { "alice", "bob", "carol", "dave" }));
    EXPECT_EQ(rows.at(0).person.name, QStringLiteral("Alice Smith")) << "the first member with a login wins";
    EXPECT_EQ(rows.at(0).merged, 1);
    // Only authorship counts: "bob" reviewed M3 and still has 0.
    EXPECT_EQ(rows.at(1).merged, 0);
    EXPECT_EQ(rows.at(2).merged, 2);
    EXPECT_EQ(rows.at(2).person.name, QStringLiteral("Carol")) << "the first author record stays";
    // The history holds just a login for a reviewer, so "dave" has no name.
    EXPECT_EQ(rows.at(3), (PersonOption { person(QStringLiteral("dave")), 0 }));
    // An empty name falls back to the login, where a check for an absent name alone would show a
    // blank row.
    EXPECT_EQ(settingsrows::displayName(rows.at(1).person), QStringLiteral("bob"));
}

TEST(SettingsPaneRows, HiddenItemsArePullRequestsThenIssuesEachOnce)
{
    OrgSnapshot snapshot;
    // PR_1 is also among the merged pull requests below, under another title. The open one wins,
    // so its row reads "Fix login".
    snapshot.openPullRequests = { pullRequest(QStringLiteral("PR_1"), QStringLiteral("acme/api"), 12, QStringLiteral("Fix login")),
        pullRequest(QStringLiteral("PR_2"), QStringLiteral("acme/api"), 13, QStringLiteral("Shown")) };
    snapshot.mergedPullRequests = { pullRequest(QStringLiteral("PR_1"), QStringLiteral("acme/api"), 12, QStringLiteral("Old title")),
        pullRequest(QStringLiteral("PR_3"), QStringLiteral("acme/web"), 4, QStringLiteral("Merged one")) };
    snapshot.issues = { issue(QStringLiteral("I_1"), QStringLiteral("acme/web"), 7, QStringLiteral("Crash")) };
    // Five keys give three rows: "I_gone" matches no item of the snapshot and "person:alice" names
    // neither a pull request nor an issue. A QSet has no order of its own, so the order of the
    // rows cannot come from the keys.
    const QSet<QString> keys { QStringLiteral("I_1"), QStringLiteral("PR_3"), QStringLiteral("PR_1"),
        QStringLiteral("I_gone"), QStringLiteral("person:alice") };

    const QList<HiddenItem> rows = settingsrows::hiddenItems(&snapshot, keys);
    // Stops the test here on a wrong size, since the at() calls below need three rows.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0), (HiddenItem { QStringLiteral("PR_1"), QStringLiteral("Fix login"),
                              QStringLiteral("acme/api#12 \u00b7 pull request") }));
    EXPECT_EQ(rows.at(1).id, QStringLiteral("PR_3"));
    EXPECT_EQ(rows.at(2), (HiddenItem { QStringLiteral("I_1"), QStringLiteral("Crash"),
                              QStringLiteral("acme/web#7 \u00b7 issue") }));
}

TEST(SettingsPaneRows, FilterTrimsSpacesAndTabsAndMatchesIgnoringCase)
{
    EXPECT_EQ(settingsrows::trimmedFilter(QStringLiteral(" \tapi  ")), QStringLiteral("api"));
    EXPECT_EQ(settingsrows::trimmedFilter(QStringLiteral("   ")), QString());
    // Line breaks stay, so QString::trimmed() could not stand in for this function: it strips
    // every kind of white space.
    EXPECT_EQ(settingsrows::trimmedFilter(QStringLiteral("\napi\n")), QStringLiteral("\napi\n"));

    const RepositoryOption repo { QStringLiteral("acme/API"), 0, 0, 0 };
    EXPECT_TRUE(settingsrows::matches(repo, QStringLiteral("api")));
    // An empty filter lets the row through.
    EXPECT_TRUE(settingsrows::matches(repo, QString()));
    EXPECT_FALSE(settingsrows::matches(repo, QStringLiteral("web")));
    const PersonOption someone { person(QStringLiteral("asmith"), QStringLiteral("Alice Smith")), 0 };
    // "ALICE" occurs only in the name and "asm" only in the login, so the two checks together
    // prove that both are searched.
    EXPECT_TRUE(settingsrows::matches(someone, QStringLiteral("ALICE")));
    EXPECT_TRUE(settingsrows::matches(someone, QStringLiteral("asm")));
    EXPECT_FALSE(settingsrows::matches(someone, QStringLiteral("bob")));
}
