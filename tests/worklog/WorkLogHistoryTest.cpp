// The work log's records: the events of a pull request (ids, logins, order, lines), the kinds'
// texts, an event's summary, and the cache file's form (whole seconds, no null members, only the
// current version read).
#include "worklog/WorkLogHistory.h"
#include "foundation/Dates.h"

#include "WorkLogSamples.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

using Kind = WorkLogEvent::Kind;

// One pull request and the events it should give, in order. The id suffix is checked behind the
// pull request's own id.
struct EventsCase
{
    const char *name;
    WorkLogPullRequest pull;
    //! id suffix, kind, login, lines
    QList<std::tuple<QString, Kind, QString, qint64>> expected;
};

QList<EventsCase> eventsCases()
{
    QList<EventsCase> cases;
    cases.append({"AnAuthorAndNothingElseIsOneOpening", samplePull(1), {{QStringLiteral("-o"), Kind::Opened, QStringLiteral("pat"), 0}}});

    // With no author and no login on the commit there is nobody to credit. The merge has no
    // mergedBy and would fall back to the author, so it is dropped along with the commit and the
    // opening.
    WorkLogPullRequest orphan = samplePull(2, std::nullopt);
    orphan.commits = {sampleCommit(utc(2025, 3, 1, 9), std::nullopt)};
    orphan.reviews = {{utc(2025, 3, 1, 10), QStringLiteral("ola"), QStringLiteral("APPROVED")}};
    orphan.mergedAt = utc(2025, 3, 2);
    cases.append({"NoAuthorAnywhereLeavesOnlyTheReviews", orphan, {{QStringLiteral("-r0"), Kind::Review, QStringLiteral("ola"), 0}}});

    // The first commit has no login and goes to the author, while the second keeps its own. The 14
    // lines expected for the first are sampleCommit's default size.
    WorkLogPullRequest credited = samplePull(3);
    credited.commits = {sampleCommit(utc(2025, 3, 1, 9), std::nullopt),
                        sampleCommit(utc(2025, 3, 1, 10), QStringLiteral("ola"), 1, 0)};
    // mergedBy stays unset, so the merge is credited to the author as well.
    credited.mergedAt = utc(2025, 3, 2);
    cases.append({"AnUnlinkedCommitAndTheMergeGoToTheAuthor", credited,
                  {{QStringLiteral("-c0"), Kind::Commit, QStringLiteral("pat"), 14},
                   {QStringLiteral("-c1"), Kind::Commit, QStringLiteral("ola"), 1},
                   {QStringLiteral("-o"), Kind::Opened, QStringLiteral("pat"), 0},
                   {QStringLiteral("-m"), Kind::Merged, QStringLiteral("pat"), 0}}});

    WorkLogPullRequest reviewed = samplePull(4);
    // Reviews earlier than the commit still come after it; the author's own review is left out
    // and the next keeps its own position.
    reviewed.reviews = {{utc(2025, 3, 1, 8, 30), QStringLiteral("ola"), QStringLiteral("COMMENTED")},
                        {utc(2025, 3, 1, 8, 40), QStringLiteral("pat"), QStringLiteral("COMMENTED")},
                        {utc(2025, 3, 1, 8, 50), QStringLiteral("kim"), QStringLiteral("APPROVED")}};
    // Made at noon, after all three reviews, so sorting by time would put it last. The order goes
    // by kind.
    reviewed.commits = {sampleCommit(utc(2025, 3, 1, 12), QStringLiteral("pat"))};
    reviewed.mergedAt = utc(2025, 3, 2);
    // A known merger takes the place of the author. closedAt is set to the same instant and must
    // not add an event beside the merge.
    reviewed.mergedBy = QStringLiteral("kim");
    reviewed.closedAt = utc(2025, 3, 2);
    cases.append({"CommitsReviewsOpeningMergeInThatOrder", reviewed,
                  {{QStringLiteral("-c0"), Kind::Commit, QStringLiteral("pat"), 14},
                   {QStringLiteral("-r0"), Kind::Review, QStringLiteral("ola"), 0},
                   {QStringLiteral("-r2"), Kind::Review, QStringLiteral("kim"), 0},
                   {QStringLiteral("-o"), Kind::Opened, QStringLiteral("pat"), 0},
                   {QStringLiteral("-m"), Kind::Merged, QStringLiteral("kim"), 0}}});

    WorkLogPullRequest closed = samplePull(5);
    closed.closedAt = utc(2025, 3, 3);
    cases.append({"AClosingWithoutAMergeIsNoEvent", closed, {{QStringLiteral("-o"), Kind::Opened, QStringLiteral("pat"), 0}}});
    return cases;
}

class WorkLogEvents : public testing::TestWithParam<EventsCase>
{
};

// Derives the events of one case and compares them position by position, so a change of order
// fails just as a wrong login does.
TEST_P(WorkLogEvents, AreDerivedInOrder)
{
    const EventsCase &c = GetParam();
    const QList<WorkLogEvent> events = worklog::events(c.pull);
    // The sizes must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(events.size(), c.expected.size());
    for (qsizetype i = 0; i < events.size(); ++i) {
        const auto &[suffix, kind, login, lines] = c.expected[i];
        EXPECT_EQ(events[i].id, c.pull.id + suffix) << i;
        EXPECT_EQ(events[i].kind, kind) << i;
        EXPECT_EQ(events[i].login, login) << i;
        EXPECT_EQ(events[i].lines, lines) << i;
        // Each event carries its whole pull request, compared here by value.
        EXPECT_EQ(events[i].pullRequest, c.pull);
        // An offset belongs to a commit's author clock; reviews, openings and merges have none.
        if (kind != Kind::Commit) {
            EXPECT_FALSE(events[i].utcOffset.has_value());
        }
    }
}

// The case's name becomes the test's suffix, so a failure names the case instead of a number.
INSTANTIATE_TEST_SUITE_P(Cases, WorkLogEvents, testing::ValuesIn(eventsCases()),
                         [](const testing::TestParamInfo<EventsCase> &param) { return std::string(param.param.name); });

TEST(WorkLogEvent, KindsReadOnlyTheirExactTexts)
{
    // The text is not the enumerator's name: "PR opened" is read and "Opened" is not. The match
    // also depends on case, so "commit" gives no value.
    const QList<std::pair<QString, std::optional<Kind>>> cases{
        {QStringLiteral("Commit"), Kind::Commit},  {QStringLiteral("Review"), Kind::Review},
        {QStringLiteral("PR opened"), Kind::Opened}, {QStringLiteral("PR merged"), Kind::Merged},
        {QStringLiteral("Opened"), std::nullopt},  {QStringLiteral("commit"), std::nullopt}};
    for (const auto &[text, kind] : cases)
        EXPECT_EQ(WorkLogEvent::kindFromText(text), kind) << text.toStdString();
}

TEST(WorkLogEvent, SummaryNamesKindPullRequestLinesAndTime)
{
    WorkLogPullRequest pull = samplePull(7);
    // The summary shows local time, so the moment is given in local time too and the test holds in
    // whatever zone the machine uses.
    const QDateTime at = QDateTime(QDate(2025, 3, 1), QTime(14, 5), Qt::LocalTime);
    pull.commits = {sampleCommit(at, QStringLiteral("pat"), 1, 0)};
    const QList<WorkLogEvent> events = worklog::events(pull);
    // Formats the expected time with the shared helper, so the test does not fix a 12 or 24 hour
    // form.
    const QString time = dates::shortTime(QTime(14, 5));
    EXPECT_EQ(events[0].summary(), QStringLiteral("Commit \u00B7 acme/api#7 Fix retries \u00B7 1 lines \u00B7 ") + time);
    // The opening follows the commit and has no lines, so its summary goes straight from the title
    // to the time. createdAt is converted to local time first, as the summary does.
    EXPECT_EQ(events[1].summary(), QStringLiteral("PR opened \u00B7 acme/api#7 Fix retries \u00B7 ")
                                       + dates::shortTime(pull.createdAt.toLocalTime().time()));
}

// A history with one pull request that fills the optional parts of a commit, a review and a
// closing issue. mergedAt stays unset so that its absence from the bytes can be checked.
WorkLogHistory sampleHistory()
{
    WorkLogPullRequest pull = samplePull(9);
    // The 750 milliseconds are there to be lost when the cache is written.
    WorkLogCommit commit = sampleCommit(utc(2025, 3, 1, 9).addMSecs(750), QStringLiteral("pat"));
    commit.utcOffset = -19800;
    commit.message = QStringLiteral("Retry twice");
    commit.url = QUrl(QStringLiteral("https://github.com/acme/api/commit/abc"));
    // The second commit has no login, which gives the encoder an empty optional inside a list.
    pull.commits = {commit, sampleCommit(utc(2025, 3, 1, 10), std::nullopt)};
    pull.reviews = {{utc(2025, 3, 1, 11), QStringLiteral("ola"), QStringLiteral("APPROVED")}};
    pull.closingIssues = {{QStringLiteral("I_1"), 3, QStringLiteral("Retries"), LazyUrl(QUrl(QStringLiteral("https://github.com/acme/api/issues/3"))),
                           QStringLiteral("acme/api"), QStringLiteral("CLOSED")}};
    // Set, even though false, so that the member is written and the version test can cut it out
    // again.
    pull.isDraft = false;
    // The leading 3 is the version that decode accepts, and the map is keyed by the pull request's
    // own id.
    return WorkLogHistory{3, QStringLiteral("acme"), utc(2025, 2, 1), utc(2025, 3, 2, 12), {{pull.id, pull}}};
}

TEST(WorkLogCache, RoundTripsInWholeSecondsWithoutNullMembers)
{
    const WorkLogHistory history = sampleHistory();
    const QByteArray bytes = worklogcache::encode(history);
    // Searches the whole text, so no title, message or login in the sample may contain this word.
    EXPECT_FALSE(bytes.contains("null"));
    EXPECT_FALSE(bytes.contains("\"mergedAt\"")) << "absent optionals are left out";
    // The fraction is cut off and not rounded: 09:00:00.750 becomes 09:00:00, not 09:00:01.
    EXPECT_TRUE(bytes.contains("\"authoredAt\":\"2025-03-01T09:00:00Z\""));
    const std::optional<WorkLogHistory> read = worklogcache::decode(bytes);
    ASSERT_TRUE(read);
    // What comes back equals what was written except for the milliseconds, so that one field is
    // adjusted and the rest compared as a whole.
    WorkLogPullRequest expected = history.pullRequests.first();
    expected.commits[0].authoredAt = utc(2025, 3, 1, 9);
    EXPECT_EQ(read->pullRequests.value(expected.id), expected);
    EXPECT_EQ(read->coveredFrom, history.coveredFrom);
    EXPECT_EQ(read->fetchedAt, history.fetchedAt);
    EXPECT_EQ(read->orgLogin, QStringLiteral("acme"));
}

TEST(WorkLogCache, ReadsOnlyCompleteFilesOfTheCurrentVersion)
{
    // The other cases are cut from these valid bytes by text replacement, so each differs from a
    // readable file in one respect.
    const QByteArray good = worklogcache::encode(sampleHistory());
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool read;
    };
    QByteArray noClosing = good;
    // The text must match the encoder's compact form and member order exactly. The leading comma
    // goes with it so that the rest stays valid JSON.
    noClosing.replace(QByteArrayLiteral(",\"closingIssues\":[{\"id\":\"I_1\",\"number\":3,\"title\":\"Retries\",\"url\":\"https://github.com/acme/api/issues/3\",\"repo\":\"acme/api\",\"state\":\"CLOSED\"}]"), "");
    QByteArray noDraft = good;
    noDraft.replace(",\"isDraft\":false", "");
    // An older number is refused although the rest of the file is complete, and so is a file that
    // gives no number.
    QByteArray version2 = good;
    version2.replace("\"version\":3", "\"version\":2");
    QByteArray noVersion = good;
    noVersion.replace("\"version\":3,", "");
    // isDraft may be missing, but closingIssues may not, even in a file that carries the current
    // version. The last case is cut off before its closing brace, so it fails as JSON.
    const QList<Case> cases{{"current", good, true},
                            {"without isDraft", noDraft, true},
                            {"without closingIssues", noClosing, false},
                            {"version 2", version2, false},
                            {"no version", noVersion, false},
                            {"not JSON", QByteArrayLiteral("{\"version\":3"), false}};
    // A replacement that finds no match leaves the bytes unchanged. The case without isDraft would
    // then still be read and pass without testing anything, so both edits are confirmed first.
    ASSERT_NE(noClosing, good);
    ASSERT_NE(noDraft, good);
    for (const Case &c : cases)
        EXPECT_EQ(worklogcache::decode(c.bytes).has_value(), c.read) << c.name;
}

} // namespace
