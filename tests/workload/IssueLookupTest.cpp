// The word-by-word issue search and the person lookup of a snapshot.
#include "workload/IssueLookup.h"

#include "issues/IssueSamples.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Checks the word search over issue records and the lookup of a person by login, calling both
// directly on values built in the tests. Each search test starts from the same plain record and
// adds just the fields its queries should reach, so a match can be traced to one field. The lookup
// test passes in the web root from which default picture addresses are made.
IssueRecord numbered(qint64 number)
{
    IssueRecord record = bareIssue(QStringLiteral("I%1").arg(number), number);
    record.title = QStringLiteral("Plain title");
    return record;
}

TEST(IssueLookupTest, EveryWordMustBeFoundInSomeField)
{
    // The repository found by the "acme/API" query comes from bareIssue, so another default there
    // would break that case.
    IssueRecord record = numbered(7);
    record.labels = {QStringLiteral("design")};
    record.assignees = {QStringLiteral("carol")};
    record.author = QStringLiteral("mara");

    // A query word is looked for inside a field, not the field inside the word: "Plain title"
    // satisfies "title" but not "titles".
    const struct
    {
        QString query;
        bool matches;
    } cases[] = {
        {QStringLiteral("   \t\n"), true},              // blank matches all
        {QStringLiteral("DESIGN carol"), true},         // different fields, case ignored
        {QStringLiteral("design nobody"), false},        // one word found nowhere
        {QStringLiteral("MARA"), true},                  // the author
        {QStringLiteral("acme/API"), true},              // the repository
        {QStringLiteral("#7"), true},
        {QStringLiteral("plain\ttitle"), true},          // tabs split words too
        {QStringLiteral("titles"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(workload::matchesSearch(record, c.query), c.matches) << c.query.toStdString();
}

TEST(IssueLookupTest, NumbersMatchByTheirDigits)
{
    // "#42" begins the "#" form of 42, 420–429 and 4200…; "42" is found inside any number.
    EXPECT_TRUE(workload::matchesSearch(numbered(42), QStringLiteral("#42")));
    EXPECT_TRUE(workload::matchesSearch(numbered(427), QStringLiteral("#42")));
    EXPECT_TRUE(workload::matchesSearch(numbered(4299), QStringLiteral("#42")));
    // The "#" ties the digits to the start: "#142" does not contain "#42", though the bare "42"
    // below is found in 142.
    EXPECT_FALSE(workload::matchesSearch(numbered(142), QStringLiteral("#42")));
    EXPECT_TRUE(workload::matchesSearch(numbered(142), QStringLiteral("42")));
    EXPECT_FALSE(workload::matchesSearch(numbered(24), QStringLiteral("42")));
}

TEST(IssueLookupTest, AnyContainsFoldsCaseButKeepsMarks)
{
    EXPECT_TRUE(workload::anyContains({QStringLiteral("alpha"), QStringLiteral("Beta")}, QStringLiteral("BET")));
    // Folding case does not strip accents, so "é" and "e" stay different letters.
    EXPECT_FALSE(workload::anyContains({QStringLiteral("café")}, QStringLiteral("cafe")));
    EXPECT_FALSE(workload::anyContains({}, QStringLiteral("a")));
}

TEST(IssueLookupTest, AMemberIsFoundExactlyAndAnyoneElseGetsTheDefaultPicture)
{
    OrgSnapshot snapshot;
    const Person carol{QStringLiteral("carol"), QStringLiteral("Carol C"), QUrl(QStringLiteral("https://img/c.png"))};
    snapshot.members = {carol};
    const QUrl web(QStringLiteral("http://127.0.0.1:9/"));

    EXPECT_EQ(workload::personFor(snapshot, QStringLiteral("carol"), web), carol);
    // A capital letter is enough to miss the member, and the login then keeps the spelling it was
    // asked with, also in the picture's path.
    const Person other = workload::personFor(snapshot, QStringLiteral("Carol"), web);
    EXPECT_EQ(other.login, QStringLiteral("Carol"));
    EXPECT_FALSE(other.name.has_value());
    EXPECT_EQ(other.avatarUrl, QUrl(QStringLiteral("http://127.0.0.1:9/Carol.png?size=64")));
    // A root without its slash gets one.
    EXPECT_EQ(workload::defaultAvatarUrl(QUrl(QStringLiteral("https://github.com")), QStringLiteral("ana")),
              QUrl(QStringLiteral("https://github.com/ana.png?size=64")));
    // With no root there is no address at all, rather than a relative one.
    EXPECT_FALSE(workload::defaultAvatarUrl(QUrl(), QStringLiteral("ana")).has_value());
}

} // namespace
