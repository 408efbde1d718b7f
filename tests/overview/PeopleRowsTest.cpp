/*
 * Checks how per-person author and reviewer metrics become display rows, first as plain lists and
 * then through a Qt list model. Small builders fill an OrgMetrics by hand;
 * PersonStatsRow::makeRows joins its two lists by login, and sortByActivity puts the busiest rows
 * first. The model test feeds one metrics object in repeatedly, edited between calls, and counts
 * signals to show that rows are updated and moved without a reset.
 */
#include "overview/PeopleRows.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// Leaving out the name gives std::nullopt, which is distinct from passing "": the join treats the
// first as unnamed and the second as named.
Person person(const char *login, std::optional<const char *> name = std::nullopt)
{
    return Person{QString::fromUtf8(login), name ? std::optional<QString>(QString::fromUtf8(*name)) : std::nullopt,
                  std::nullopt};
}

PersonMetrics author(Person who, qint64 merged, qint64 reviewsGiven)
{
    PersonMetrics m;
    m.person = std::move(who);
    m.merged = merged;
    m.reviewsGiven = reviewsGiven;
    return m;
}

ReviewerMetrics reviewer(Person who, qint64 requested, qint64 pending, qint64 answered = 0, qint64 unrequested = 0)
{
    ReviewerMetrics m;
    m.person = std::move(who);
    m.requested = requested;
    m.pending = pending;
    m.answered = answered;
    m.unrequested = unrequested;
    return m;
}

// Returns a pointer into the caller's list, so it holds only while that list lives unmodified. The
// login match is case-sensitive, and an absent login gives nullptr.
const PersonStatsRow *find(const QList<PersonStatsRow> &rows, const char *login)
{
    for (const PersonStatsRow &row : rows)
        if (row.person.login == QString::fromUtf8(login))
            return &row;
    return nullptr;
}

TEST(PersonStatsRowTest, RowsJoinBothSidesByLogin)
{
    EXPECT_TRUE(PersonStatsRow::makeRows(OrgMetrics{}).isEmpty());

    OrgMetrics metrics;
    // Each login covers one join case: ana appears twice among the authors, ben is named only as
    // reviewer, cy is named differently on each side, and dee exists only as reviewer. Five
    // authors and reviewers' logins collapse to four rows.
    metrics.people = {author(person("ana"), 3, 5), author(person("ben"), 1, 0), author(person("cy", "Cy"), 2, 2),
                      author(person("ana", "Second Ana"), 9, 9)};
    metrics.reviewers = {reviewer(person("ana"), 4, 1, 7, 7), reviewer(person("ben", "Ben"), 2, 0),
                         reviewer(person("cy", "Cy Reviewer"), 1, 1), reviewer(person("dee", "Dee"), 6, 2)};
    const QList<PersonStatsRow> rows = PersonStatsRow::makeRows(metrics);
    ASSERT_EQ(rows.size(), 4);

    const PersonStatsRow *ana = find(rows, "ana");
    ASSERT_NE(ana, nullptr);
    EXPECT_EQ(ana->author->merged, 3) << "the first entry of a repeated login";
    // 3 + 5 + 4 + 1 = 13. The 7 answered and 7 unrequested are set to non-zero so that counting
    // either by mistake would change the sum.
    EXPECT_EQ(ana->activityCount(), 13) << "merged, reviews given, requested and pending; nothing else";
    EXPECT_EQ(ana->person.name, std::nullopt);

    const PersonStatsRow *ben = find(rows, "ben");
    ASSERT_NE(ben, nullptr);
    EXPECT_EQ(ben->person.name, QStringLiteral("Ben")) << "the named side represents the row";
    EXPECT_TRUE(ben->author && ben->reviewer);

    EXPECT_EQ(find(rows, "cy")->person.name, QStringLiteral("Cy")) << "both named: the author side";

    const PersonStatsRow *dee = find(rows, "dee");
    ASSERT_NE(dee, nullptr);
    EXPECT_FALSE(dee->author);
    EXPECT_EQ(dee->activityCount(), 8);

    OrgMetrics authorsOnly;
    authorsOnly.people = {author(person("eve"), 2, 3)};
    const QList<PersonStatsRow> only = PersonStatsRow::makeRows(authorsOnly);
    ASSERT_EQ(only.size(), 1);
    EXPECT_FALSE(only[0].reviewer);
    EXPECT_EQ(only[0].activityCount(), 5);

    // An empty name still counts as a name.
    OrgMetrics emptyName;
    emptyName.people = {author(person("fay", ""), 1, 0)};
    emptyName.reviewers = {reviewer(person("fay", "Fay"), 1, 0)};
    // An optional equals a plain QString only when it holds a value, so this fails both if the
    // name were dropped to nullopt and if the reviewer's "Fay" replaced it.
    EXPECT_EQ(PersonStatsRow::makeRows(emptyName)[0].person.name, QString());
}

TEST(PersonStatsRowTest, TiesSortByLoginIgnoringCaseThenByTheLoginItself)
{
    OrgMetrics metrics;
    metrics.people = {author(person("bob"), 1, 1), author(person("Bob"), 1, 1), author(person("alice"), 1, 1),
                      author(person("zed"), 5, 0), author(person("BOB"), 0, 2)};
    // Rotating the input by 0, 1 and 2 places before sorting shows that the result doesn't depend
    // on the starting order.
    for (int round = 0; round < 3; ++round) {
        QList<PersonStatsRow> rows = PersonStatsRow::makeRows(metrics);
        std::rotate(rows.begin(), rows.begin() + round, rows.end());
        sortByActivity(rows);
        QStringList order;
        for (const PersonStatsRow &row : rows)
            order.append(row.person.login);
        // zed leads with 5; the others tie at 2, BOB through two reviews instead of one merge and
        // one review. Ignoring case puts alice before the three bobs, and comparing the logins
        // themselves then puts uppercase letters ahead of lowercase ones.
        EXPECT_EQ(order, (QStringList{QStringLiteral("zed"), QStringLiteral("alice"), QStringLiteral("BOB"),
                                      QStringLiteral("Bob"), QStringLiteral("bob")}));
    }
}

TEST(PeopleRowsModelTest, NewMetricsChangeOnlyTheRowsThatMoved)
{
    PeopleRowsModel model;
    // Watches the model's signals throughout the test and aborts on an inconsistency, so the row
    // changes below are checked for validity as well as counted.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    OrgMetrics metrics;
    metrics.people = {author(person("ana", "Ana"), 3, 1), author(person("ben"), 1, 0)};
    metrics.reviewers = {reviewer(person("ben"), 2, 1, 1)};
    model.setMetrics(&metrics);
    ASSERT_EQ(model.rowCount(), 2);
    // Both rows start at 4 (ana 3 + 1, ben 1 + 2 + 1), so the login decides the order. Ben has no
    // name, and his login is displayed instead.
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("ben"));
    EXPECT_EQ(model.data(model.index(0), PeopleRowsModel::AuthorTextRole).toString(), QStringLiteral("3 merged · 1 reviews"));
    EXPECT_EQ(model.data(model.index(0), PeopleRowsModel::ReviewerTextRole).toString(), QString());
    EXPECT_EQ(model.data(model.index(1), PeopleRowsModel::ReviewerTextRole).toString(),
              QStringLiteral("2 requested · 1 pending · 1 answered"));

    // The spies are attached after the first fill, so its insertions aren't counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    // Ana's numbers change in place.
    metrics.people[0].reviewsGiven = 2;
    // The same address is passed again with changed contents, so an equal pointer can't be taken
    // to mean that nothing changed.
    model.setMetrics(&metrics);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(0), PeopleRowsModel::ActivityRole).toLongLong(), 5);
    // Ben overtakes her: his row moves up.
    metrics.people[1].merged = 3;
    // Ben now has 3 + 2 + 1 = 6 against ana's 5.
    model.setMetrics(&metrics);
    EXPECT_EQ(model.data(model.index(0), PeopleRowsModel::LoginRole).toString(), QStringLiteral("ben"));
    EXPECT_EQ(model.data(model.index(0), PeopleRowsModel::ActivityRole).toLongLong(), 6);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 0);

    // A null pointer empties the model, and this too must happen without a reset.
    model.setMetrics(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(resets.count(), 0);
}

} // namespace
