// Query texts, fragments, counts requests and the search strings of a snapshot, word for word.
#include "github/PersonalAccounts.h"
#include "org/SnapshotQueries.h"
#include "foundation/Errors.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace orgqueries;

namespace {

// Reads an ISO 8601 text such as "2024-05-15T10:00:00Z" into a UTC time. A text that does not
// parse gives an invalid QDateTime instead of an error, so a typo in a test date shows up only in
// the expectations that use it.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// Holds no state; it just groups the TEST_F cases under one suite name.
class SearchStrings : public testing::Test
{
};

TEST(Fragments, HaveTheirLengthsAndLineBreaks)
{
    // The sizes pin the complete text: adding or removing a single character in a fragment, even a
    // space, fails here. The checks below then cover the starts, the ends and one nested
    // selection, and the newline counts guard the layout.
    EXPECT_EQ(linkedItemSelection().size(), 54);
    EXPECT_EQ(pullRequestFragment().size(), 746);
    EXPECT_EQ(issueFragment().size(), 368);
    EXPECT_TRUE(pullRequestFragment().startsWith(QStringLiteral("... on PullRequest {\n  id number title url isDraft")));
    EXPECT_TRUE(pullRequestFragment().contains(QStringLiteral("closingIssuesReferences(first: 10) { nodes { id number title url state repository { nameWithOwner } } }\n")));
    EXPECT_TRUE(pullRequestFragment().endsWith(QStringLiteral("{ ... on User { login } } } }\n  }\n}")));
    EXPECT_TRUE(issueFragment().endsWith(QStringLiteral("includeClosedPrs: true) { nodes { id number title url state repository { nameWithOwner } } }\n}")));
    EXPECT_EQ(pullRequestFragment().count(QLatin1Char('\n')), 12);
    EXPECT_EQ(issueFragment().count(QLatin1Char('\n')), 7);
    // Built once and kept.
    EXPECT_EQ(&pullRequestFragment(), &pullRequestFragment());
}

TEST(Fragments, SearchPageWrapsTheFragment)
{
    // The page size goes into "first:" and the fragment between the braces of "nodes". In the
    // query $q is required, while $cursor has no exclamation mark and may be left out, which is
    // what a first page does.
    EXPECT_EQ(searchPageQuery(50, QStringLiteral("X")),
              QStringLiteral("query($q: String!, $cursor: String) {\n  search(query: $q, type: ISSUE, first: 50, after: "
                             "$cursor) {\n    issueCount\n    pageInfo { hasNextPage endCursor }\n    nodes { X }\n  }\n}"));
}

TEST(CursorVariables, EmptyWithoutACursor)
{
    // Without a cursor the object is empty, not one with a null entry. The search text $q is not
    // part of it, so it has to be added separately.
    EXPECT_TRUE(cursorVariables(std::nullopt).isEmpty());
    EXPECT_EQ(cursorVariables(QStringLiteral("abc")), (QJsonObject{{QStringLiteral("cursor"), QStringLiteral("abc")}}));
}

TEST_F(SearchStrings, FullFetchInUTC)
{
    const QDateTime now = utc("2024-05-15T10:00:00Z");
    // Fourteen calendar days before 15 May is 1 May, and the cut-off is the start of that day: the
    // 10:00 of the clock time is dropped.
    const QDateTime cutoff = snapshotCutoff(now, 14, QTimeZone::utc());
    EXPECT_EQ(cutoff, utc("2024-05-01T00:00:00Z"));
    const QMap<QString, QString> searches = snapshotSearches(u"acme", OwnerKind::Organisation, cutoff, std::nullopt);
    // A QMap lists its keys sorted, hence "issues" first. With no time of a last fetch there are
    // three searches, and of these just "merged-prs" contains the cut-off date.
    EXPECT_EQ(searches.keys(), (QStringList{QStringLiteral("issues"), QStringLiteral("merged-prs"), QStringLiteral("open-prs")}));
    EXPECT_EQ(searches.value(QStringLiteral("open-prs")), QStringLiteral("org:acme archived:false is:pr is:open sort:updated-desc"));
    EXPECT_EQ(searches.value(QStringLiteral("merged-prs")),
              QStringLiteral("org:acme archived:false is:pr is:merged merged:>=2024-05-01 sort:updated-desc"));
    EXPECT_EQ(searches.value(QStringLiteral("issues")), QStringLiteral("org:acme archived:false is:issue is:open sort:updated-desc"));
}

TEST_F(SearchStrings, CutOffEastOfUTCIsTheDayBeforeInUTC)
{
    const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
    // An invalid zone, for instance where the system has no time zone data, would make the
    // expectations below meaningless, so the test stops here.
    ASSERT_TRUE(berlin.isValid());
    // 10:00 in Berlin (summer time, UTC+2) on 15 May.
    const QDateTime now = utc("2024-05-15T08:00:00Z");
    const QDateTime cutoff = snapshotCutoff(now, 14, berlin);
    // The local day 15 May less 14 days is 1 May, whose midnight in Berlin is 22:00 UTC on 30
    // April. The search takes the UTC date of that instant, so it reaches 22 hours further back
    // than the cut-off itself; using the local date would miss merges between 22:00 and midnight
    // UTC.
    EXPECT_EQ(cutoff, utc("2024-04-30T22:00:00Z"));
    EXPECT_EQ(searchDate(cutoff), QStringLiteral("2024-04-30"));
    EXPECT_EQ(snapshotSearches(u"acme", OwnerKind::Organisation, cutoff, std::nullopt).value(QStringLiteral("merged-prs")),
              QStringLiteral("org:acme archived:false is:pr is:merged merged:>=2024-04-30 sort:updated-desc"));
    // Just after local midnight the local day is already the 15th while UTC is still the 14th.
    EXPECT_EQ(snapshotCutoff(utc("2024-05-14T22:30:00Z"), 14, berlin), utc("2024-04-30T22:00:00Z"));
    // The same instant counted in UTC starts from 14 May, so the result is the start of 30 April,
    // 22 hours before the Berlin one.
    EXPECT_EQ(snapshotCutoff(utc("2024-05-14T22:30:00Z"), 14, QTimeZone::utc()), utc("2024-04-30T00:00:00Z"));
}

TEST_F(SearchStrings, DeltaCarriesAStampAndNoSort)
{
    // The last argument, the time to fetch changes from, switches to two searches that filter on
    // "updated" and do not mention the cut-off. They also lack "is:open", so that items closed or
    // merged since then are found and can leave the open lists.
    const QMap<QString, QString> searches
        = snapshotSearches(u"acme", OwnerKind::Organisation, utc("2024-05-01T00:00:00Z"), utc("2024-05-15T09:25:00Z"));
    EXPECT_EQ(searches.keys(), (QStringList{QStringLiteral("changed-issues"), QStringLiteral("changed-prs")}));
    EXPECT_EQ(searches.value(QStringLiteral("changed-prs")),
              QStringLiteral("org:acme archived:false is:pr updated:>=2024-05-15T09:25:00+00:00"));
    EXPECT_EQ(searches.value(QStringLiteral("changed-issues")),
              QStringLiteral("org:acme archived:false is:issue updated:>=2024-05-15T09:25:00+00:00"));
    // The stamp is UTC whatever zone the instant came in, to the whole second.
    const QDateTime offset = QDateTime::fromString(QStringLiteral("2024-05-15T11:25:00.900+02:00"), Qt::ISODateWithMs);
    // The 0.9 seconds are cut off, not rounded up. A later stamp could skip a change made within
    // that second, while an earlier one at worst finds an item again.
    EXPECT_EQ(searchStamp(offset), QStringLiteral("2024-05-15T09:25:00+00:00"));
}

TEST_F(SearchStrings, ADateThatDoesNotFormatIsAnErrorNotAnEmptyQualifier)
{
    // The calendar day 99,999,999 days back is no four-digit year: "merged:>= " would match anything.
    const QDateTime now = utc("2024-05-15T12:00:00Z");
    const QDateTime farBack = snapshotCutoff(now, 99'999'999, QTimeZone::utc());
    // Three ways to fail: a year far before year 1, an invalid time, and the year 22024 with its
    // five digits.
    const QDateTime cases[] = {farBack, QDateTime(), utc("2024-05-15T12:00:00Z").addYears(20000)};
    for (const QDateTime &date : cases) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        EXPECT_THROW(searchDate(date), AppError);
        EXPECT_THROW(searchStamp(date), AppError);
        // The bad date is tried as the cut-off of a full fetch, then as the start of a delta whose
        // cut-off is valid, so both paths into the search texts are covered.
        EXPECT_THROW(snapshotSearches(u"acme", OwnerKind::Organisation, date, std::nullopt), AppError);
        EXPECT_THROW(snapshotSearches(u"acme", OwnerKind::Organisation, now, date), AppError);
    }
    // The loop has already shown that this call throws; here only the message is checked.
    try {
        searchDate(farBack);
    } catch (const AppError &error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
}

TEST_F(SearchStrings, PersonalAccountSearchesAsAUser)
{
    const QDateTime cutoff = utc("2024-05-01T00:00:00Z");
    // The first call gives the three full searches and the second, with a start time, the two
    // delta ones, so all five texts must begin with "user:" in place of "org:".
    for (const auto &searches : {snapshotSearches(u"mara", OwnerKind::PersonalAccount, cutoff, std::nullopt), snapshotSearches(u"mara", OwnerKind::PersonalAccount, cutoff, cutoff)}) {
        for (const QString &text : searches)
            EXPECT_TRUE(text.startsWith(QStringLiteral("user:mara archived:false "))) << text.toStdString();
    }
}

TEST_F(SearchStrings, CountsQueryOfTheExample)
{
    // Numbers follow the sorted keys, not the order written here: "closed" becomes q0 with text B,
    // and "open" becomes q1 with text A. The keys themselves never enter the query; request.keys
    // is what leads from the answer s0 back to "closed".
    const CountsRequest request = countsRequest(
        {{QStringLiteral("open"), QStringLiteral("A")}, {QStringLiteral("closed"), QStringLiteral("B")}}, QStringLiteral("acme"),
        OwnerKind::Organisation);
    EXPECT_EQ(request.query,
              QStringLiteral("query($q0: String!, $q1: String!, $login: String!) { s0: search(query: $q0, type: ISSUE, "
                             "first: 1) { issueCount } s1: search(query: $q1, type: ISSUE, first: 1) { issueCount } org: "
                             "organization(login: $login) { membersWithRole(first: 1) { totalCount } teams(first: 1) { "
                             "totalCount } } }"));
    EXPECT_EQ(request.variables, (QJsonObject{{QStringLiteral("q0"), QStringLiteral("B")},
                                              {QStringLiteral("q1"), QStringLiteral("A")},
                                              {QStringLiteral("login"), QStringLiteral("acme")}}));
    EXPECT_EQ(request.keys, (QStringList{QStringLiteral("closed"), QStringLiteral("open")}));
    EXPECT_TRUE(request.organisation);
}

TEST_F(SearchStrings, CountsAliasesFollowSortedKeys)
{
    struct Case
    {
        QMap<QString, QString> searches;
        std::optional<QString> org;
        QStringList keys;
        bool organisation;
        // Empty means that no query at all is expected, which is the case when there are no
        // searches and no organisation to ask about. A personal account does not count as one,
        // even if a login is given.
        QString queryStart;
        OwnerKind owner = OwnerKind::Organisation;
    };
    // The zero padding makes text order equal number order: k02 sorts before k10, whereas k2 would
    // come after it.
    QMap<QString, QString> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.insert(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("q %1").arg(i));
    const Case cases[] = {
        {{{QStringLiteral("b"), QStringLiteral("B")}, {QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("c"), QStringLiteral("C")}},
         std::nullopt, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, false,
         QStringLiteral("query($q0: String!, $q1: String!, $q2: String!) { s0:")},
        {{}, QStringLiteral("acme"), {}, true,
         QStringLiteral("query($login: String!) { org: organization(login: $login) { membersWithRole(first: 1) { "
                        "totalCount } teams(first: 1) { totalCount } } }")},
        {{}, std::nullopt, {}, false, QString()},
        {{}, QStringLiteral("mara"), {}, false, QString(), OwnerKind::PersonalAccount},
        {{}, QStringLiteral("acme"), {}, false, QString(), OwnerKind::PersonalAccount},
        {{{QStringLiteral("x"), QStringLiteral("X")}}, QStringLiteral("mara"), {QStringLiteral("x")}, false,
         QStringLiteral("query($q0: String!) { s0: search(query: $q0, type: ISSUE, first: 1) { issueCount } }"),
         OwnerKind::PersonalAccount},
        {twelve, std::nullopt, twelve.keys(), false, QStringLiteral("query($q0: String!, $q1: String!")},
    };
    for (const Case &c : cases) {
        const CountsRequest request = countsRequest(c.searches, c.org, c.owner);
        EXPECT_EQ(request.keys, c.keys);
        EXPECT_EQ(request.organisation, c.organisation);
        EXPECT_TRUE(request.query.startsWith(c.queryStart)) << request.query.toStdString();
        // Every text starts with an empty one, so the check above proves nothing for rows without
        // a query; this line makes those rows count.
        EXPECT_EQ(request.query.isEmpty(), c.queryStart.isEmpty());
        // Variable q<i> must hold the search text of the i-th sorted key, so that aliases,
        // variables and keys stay in step.
        for (qsizetype i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(request.variables.value(QStringLiteral("q%1").arg(i)).toString(), c.searches.value(c.keys[i]));
    }
    const CountsRequest many = countsRequest(twelve, std::nullopt, OwnerKind::Organisation);
    // The closing brace right after s11 shows that it is the last field, with no organisation
    // block behind it. Twelve variables likewise leave no room for a login.
    EXPECT_TRUE(many.query.contains(QStringLiteral("s11: search(query: $q11, type: ISSUE, first: 1) { issueCount } }")));
    EXPECT_EQ(many.variables.size(), 12);
}

} // namespace
