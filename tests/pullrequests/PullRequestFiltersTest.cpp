// The pull-request page's filters: which pull requests pass, the menus' options and counts, and the
// lists kept with a window.
#include "pullrequests/PullRequestFilters.h"

#include "platform/Preferences.h"
#include "support/QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A fixed time in place of the clock, so that the creation, update and merge times below are the
// same on each run.
const QDateTime now(QDate(2025, 6, 10), QTime(12, 0), QTimeZone::utc());

Person person(const QString &login, std::optional<QString> name = std::nullopt)
{
    return Person{login, std::move(name), std::nullopt};
}

// Passing an empty author leaves the author unset, which is how the tests get a pull request that
// nobody is credited with.
PullRequest pull(qint64 number, const QString &author = QStringLiteral("ana"))
{
    PullRequest made;
    made.id = QStringLiteral("PR_") + QString::number(number);
    made.number = number;
    made.title = QStringLiteral("Change ") + QString::number(number);
    made.repo = QStringLiteral("acme/api");
    // An empty login would be a person with no name, which isn't the same as having no author at
    // all.
    if (!author.isEmpty())
        made.author = person(author);
    made.state = QStringLiteral("OPEN");
    made.createdAt = now.addDays(-3);
    made.updatedAt = now.addDays(-1);
    return made;
}

PullRequestFilters searching(const QString &text)
{
    PullRequestFilters filters;
    filters.search = text;
    return filters;
}

// An empty string among the values stands for having none, such as no reviewer, and can be picked
// together with real logins.
PullRequestFilters picking(PullRequestFilters::Key key, QSet<QString> values)
{
    PullRequestFilters filters;
    filters.setPicked(key, std::move(values));
    return filters;
}

// One case of the table: the change is applied to pull(12), and the filters are then asked whether
// it passes.
struct MatchCase
{
    const char *name;
    std::function<void(PullRequest &)> change;
    PullRequestFilters filters;
    bool passes;
};

class PullRequestMatchTest : public testing::TestWithParam<MatchCase>
{};

TEST_P(PullRequestMatchTest, PassesOrNot)
{
    // Starts as "Change 12" in acme/api, by ana, with no reviewers and no decision. The cases that
    // change nothing rely on these values.
    PullRequest item = pull(12);
    GetParam().change(item);
    EXPECT_EQ(GetParam().filters.matches(item), GetParam().passes);
}

using Key = PullRequestFilters::Key;
// For cases where the filters alone make the difference.
const auto nothing = [](PullRequest &) {};

// Words are looked for separately and each has to be found, so "api change" passes on the
// repository and the title while "api zebra" fails. Numbers match by part: "#12" finds #125. For
// the status, merged wins over draft, and draft over the review decision. Values within one key
// are alternatives, while different keys must all hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, PullRequestMatchTest,
    testing::Values(
        MatchCase{"NothingPicked", nothing, PullRequestFilters{}, true},
        MatchCase{"SpacesOnly", nothing, searching(QStringLiteral("   ")), true},
        MatchCase{"LoginInCapitals", [](PullRequest &p) { p.reviewers = {person(QStringLiteral("bob"))}; },
                  searching(QStringLiteral("BOB")), true},
        MatchCase{"AssigneeName", [](PullRequest &p) { p.assignees = {person(QStringLiteral("cy"), QStringLiteral("Cyrus Vance"))}; },
                  searching(QStringLiteral("vance")), true},
        MatchCase{"HashNumberContained", [](PullRequest &p) { p.number = 125; }, searching(QStringLiteral("#12")), true},
        MatchCase{"NumberContained", [](PullRequest &p) { p.number = 212; }, searching(QStringLiteral("12")), true},
        MatchCase{"WordsInDifferentTexts", nothing, searching(QStringLiteral("api change")), true},
        MatchCase{"OneWordMissing", nothing, searching(QStringLiteral("api zebra")), false},
        MatchCase{"NoAuthorFailsAuthor", [](PullRequest &p) { p.author.reset(); }, picking(Key::Author, {QStringLiteral("ana")}), false},
        MatchCase{"AuthorPicked", nothing, picking(Key::Author, {QStringLiteral("ana"), QStringLiteral("bob")}), true},
        MatchCase{"NoReviewerMatchesNone", nothing, picking(Key::Reviewer, {QString()}), true},
        MatchCase{"NoReviewerFailsRequested", [](PullRequest &p) { p.requestedReviewers = {person(QStringLiteral("bob"))}; },
                  picking(Key::Reviewer, {QString()}), false},
        MatchCase{"NoReviewerOrLogin", [](PullRequest &p) { p.requestedReviewers = {person(QStringLiteral("bob"))}; },
                  picking(Key::Reviewer, {QString(), QStringLiteral("bob")}), true},
        MatchCase{"MergedDraftIsMerged", [](PullRequest &p) { p.isDraft = true; p.mergedAt = now; },
                  picking(Key::Status, {QStringLiteral("Merged")}), true},
        MatchCase{"ApprovedDraftIsDraft", [](PullRequest &p) { p.isDraft = true; p.reviewDecision = PullRequest::ReviewState::Approved; },
                  picking(Key::Status, {QStringLiteral("Draft")}), true},
        MatchCase{"NoDecisionNeedsReview", nothing, picking(Key::Status, {QStringLiteral("Needs review")}), true},
        MatchCase{"OtherRepository", nothing, picking(Key::Repository, {QStringLiteral("acme/web")}), false},
        MatchCase{"KeysCombineWithAnd", nothing,
                  [] {
                      // Ana's pull request satisfies the author key but is in acme/api, so the
                      // repository key rejects it. Both picks are needed to show that one match
                      // isn't enough.
                      PullRequestFilters f = picking(Key::Author, {QStringLiteral("ana")});
                      f.setPicked(Key::Repository, {QStringLiteral("acme/web")});
                      return f;
                  }(),
                  false}),
    [](const testing::TestParamInfo<MatchCase> &param) { return param.param.name; });

// A single space counts as filtering even though it lets everything through, because the text
// isn't empty. The state is a separate choice and doesn't count.
TEST(PullRequestFiltersTest, FilteringCountsSearchAndPicksNotState)
{
    PullRequestFilters filters;
    filters.state = PullRequestFilters::State::Merged;
    EXPECT_FALSE(filters.isFiltering());
    EXPECT_TRUE(searching(QStringLiteral(" ")).isFiltering());
    EXPECT_TRUE(picking(Key::Status, {QStringLiteral("Draft")}).isFiltering());
}

TEST(PullRequestFiltersTest, StatesIncludeByMergeTime)
{
    PullRequest open = pull(1);
    PullRequest merged = pull(2);
    // The state text stays "OPEN" here, so the checks below show that the merge time decides and
    // not that text.
    merged.mergedAt = now;
    using State = PullRequestFilters::State;
    EXPECT_TRUE(PullRequestFilters::includes(State::Open, open));
    EXPECT_FALSE(PullRequestFilters::includes(State::Open, merged));
    EXPECT_TRUE(PullRequestFilters::includes(State::Merged, merged));
    EXPECT_FALSE(PullRequestFilters::includes(State::Merged, open));
    EXPECT_TRUE(PullRequestFilters::includes(State::All, open) && PullRequestFilters::includes(State::All, merged));
}

// Joins the two groups in the order the menu shows them, so one comparison covers both the entries
// and their positions.
QList<FilterOption> all(const FilterOptions &options)
{
    return options.leading + options.others;
}

TEST(PullRequestFiltersTest, AuthorMenuOffersMeOnceAndCountsFollowOtherKeys)
{
    QList<PullRequest> pulls{pull(1, QStringLiteral("me")), pull(2, QStringLiteral("bob")), pull(3, QStringLiteral("bob")),
                             pull(4, QStringLiteral("al")), pull(5, QString())};
    // The last pull request counted names the login.
    pulls[1].author = person(QStringLiteral("bob"), QStringLiteral("Bob Old"));
    pulls[2].author = person(QStringLiteral("bob"), QStringLiteral("Bob B"));
    pulls[3].repo = QStringLiteral("acme/web");
    QList<const PullRequest *> pool;
    for (const PullRequest &each : pulls)
        pool.append(&each);
    // The author pick doesn't narrow the author menu itself, or the other authors would vanish as
    // soon as one was chosen. It does narrow the other menus.
    PullRequestFilters filters = picking(Key::Author, {QStringLiteral("bob")});
    const QString me = QStringLiteral("me");
    // The signed-in user leads as "Me" and isn't repeated among the others. Those go by count, so
    // bob with 2 precedes al with 1, and the pull request without an author adds no entry.
    EXPECT_EQ(all(filters.options(Key::Author, pool, me)),
              (QList<FilterOption>{{me, QStringLiteral("Me"), 1}, {QStringLiteral("bob"), QStringLiteral("Bob B"), 2},
                                   {QStringLiteral("al"), QStringLiteral("al"), 1}}));
    // The other menus count only bob's.
    EXPECT_EQ(all(filters.options(Key::Repository, pool, me)), (QList<FilterOption>{{QStringLiteral("acme/api"), QStringLiteral("api"), 2}}));
    // The leading entries stay even with a count of 0, as "Me" does here. "No Reviewer" counts
    // both of bob's pull requests.
    EXPECT_EQ(all(filters.options(Key::Reviewer, pool, me)),
              (QList<FilterOption>{{me, QStringLiteral("Me"), 0}, {QString(), QStringLiteral("No Reviewer"), 2}}));
    // Nobody signed in: no leading entries but "No Reviewer".
    EXPECT_TRUE(filters.options(Key::Author, pool, std::nullopt).leading.isEmpty());
    EXPECT_EQ(filters.options(Key::Reviewer, pool, std::nullopt).leading,
              (QList<FilterOption>{{QString(), QStringLiteral("No Reviewer"), 2}}));
}

TEST(PullRequestFiltersTest, ReviewerCountsOncePerLoginAndStatusKeepsItsOrder)
{
    QList<PullRequest> pulls{pull(1), pull(2), pull(3)};
    pulls[0].requestedReviewers = {person(QStringLiteral("bob"))};
    // Bob is both requested and a reviewer of the same pull request. Counting per login within
    // each one gives him 1 and not 2.
    pulls[0].reviewers = {person(QStringLiteral("bob")), person(QStringLiteral("cy"))};
    pulls[1].mergedAt = now;
    pulls[2].isDraft = true;
    QList<const PullRequest *> pool{&pulls[0], &pulls[1], &pulls[2]};
    const PullRequestFilters filters;
    EXPECT_EQ(filters.options(Key::Reviewer, pool, std::nullopt).others,
              (QList<FilterOption>{{QStringLiteral("bob"), QStringLiteral("bob"), 1}, {QStringLiteral("cy"), QStringLiteral("cy"), 1}}));
    // The pool holds needs review, merged and draft in that order, so the expected order is the
    // menu's own. Statuses that no pull request has, such as approved, are left out, and an empty
    // pool gives no entries.
    EXPECT_EQ(filters.options(Key::Status, pool, std::nullopt).others,
              (QList<FilterOption>{{QStringLiteral("Draft"), QStringLiteral("Draft"), 1},
                                   {QStringLiteral("Needs review"), QStringLiteral("Needs review"), 1},
                                   {QStringLiteral("Merged"), QStringLiteral("Merged"), 1}}));
    EXPECT_TRUE(filters.options(Key::Status, {}, std::nullopt).others.isEmpty());
}

TEST(PullRequestFiltersTest, RepositoriesByTitleWhateverTheirCounts)
{
    QList<PullRequest> pulls{pull(1), pull(2), pull(3)};
    pulls[0].repo = QStringLiteral("owner-b/web");
    pulls[1].repo = QStringLiteral("owner-b/web");
    pulls[2].repo = QStringLiteral("owner-a/api");
    QList<const PullRequest *> pool{&pulls[0], &pulls[1], &pulls[2]};
    // web has 2 and api 1, yet api comes first: unlike authors, repositories aren't ordered by
    // count. The value keeps the owner, while the title shows the short name.
    EXPECT_EQ(PullRequestFilters{}.options(Key::Repository, pool, std::nullopt).others,
              (QList<FilterOption>{{QStringLiteral("owner-a/api"), QStringLiteral("api"), 1},
                                   {QStringLiteral("owner-b/web"), QStringLiteral("web"), 2}}));
}

TEST(StoredPullRequestFiltersTest, ListsAreStoredSortedWithTheEmptyValueMarked)
{
    Preferences preferences;
    // The lists are kept under the window's name, so a second object opened for "main-1" on the
    // same preferences finds them again.
    StoredPullRequestFilters stored(WindowState(QStringLiteral("main-1"), preferences));
    PullRequestFilters filters;
    filters.state = PullRequestFilters::State::All;
    filters.search = QStringLiteral("fix");
    filters.setPicked(Key::Reviewer, {QString(), QStringLiteral("bob"), QStringLiteral("alice")});
    stored.store(filters);
    const WindowState window(QStringLiteral("main-1"), preferences);
    // The values are sorted because a set has no fixed order, and are joined by line breaks. The
    // empty value is written as U+0001; otherwise a list holding just "no reviewer" would look the
    // same as an empty list, which is stored as empty text.
    EXPECT_EQ(window.value(QStringLiteral("pullRequests.reviewer")).toString(), QStringLiteral("\u0001\nalice\nbob"));
    EXPECT_EQ(window.value(QStringLiteral("pullRequests.author")).toString(), QString());
    EXPECT_EQ(window.value(QStringLiteral("pullRequests.state")).toString(), QStringLiteral("All"));
    // The object that stored the filters still returns the search "fix", since equality covers
    // that field too.
    EXPECT_EQ(stored.filters(), filters);
    // The search is not kept with the window; a state text that names none reads as Open.
    StoredPullRequestFilters reopened(WindowState(QStringLiteral("main-1"), preferences));
    EXPECT_EQ(reopened.filters().search, QString());
    EXPECT_EQ(reopened.filters().picked(Key::Reviewer), (QSet<QString>{QString(), QStringLiteral("bob"), QStringLiteral("alice")}));
    // Written through a separate WindowState after reopened was made. The next call still sees it,
    // so the filters are read from the preferences each time.
    WindowState(QStringLiteral("main-1"), preferences).setValue(QStringLiteral("pullRequests.state"), QStringLiteral("Closed"));
    EXPECT_EQ(reopened.filters().state, PullRequestFilters::State::Open);
}

} // namespace
