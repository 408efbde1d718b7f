// Issue records and histories: the questions every reader asks of a record, equality and hashing,
// and the stored form, pinned by a file and read leniently only where optionals are absent.
#include "issues/IssueRecords.h"

#include "IssueSamples.h"
#include "support/QtPrinters.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// Compares member by member, so a failure says which one differs. It is handed to readStoredForm
// below; a member added to the history is not checked there until it has a line here.
void expectSameHistory(const IssueHistory &read, const IssueHistory &expected)
{
    EXPECT_EQ(read.orgLogin, expected.orgLogin);
    EXPECT_EQ(read.coveredFrom, expected.coveredFrom);
    EXPECT_EQ(read.syncedAt, expected.syncedAt);
    EXPECT_EQ(read.openFetchedAt, expected.openFetchedAt);
    EXPECT_EQ(read.issues, expected.issues);
}

//! The record's stored form with one member changed: removed when `value` is undefined.
QByteArray recordWith(const IssueRecord &record, const QString &member, const QJsonValue &value = QJsonValue::Undefined)
{
    // Goes through a QJsonObject, which sorts its keys. The bytes therefore differ in order from
    // what json::encode writes, and are meant for decoding, not for comparing.
    QJsonObject object = QJsonDocument::fromJson(json::encode(record)).object();
    // Undefined, the default, means removal. A null value is not undefined, so it is stored as an
    // explicit null.
    if (value.isUndefined())
        object.remove(member);
    else
        object.insert(member, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Only closedAt decides whether an issue is open, so a reason on an open issue changes nothing.
// For a closed one the reason is matched by its exact upper-case text: DUPLICATE counts as not
// planned, while a missing or lower-case reason makes it neither completed nor not planned.
TEST(IssueRecordTest, OpenCompletedAndNotPlanned)
{
    const struct
    {
        const char *what;
        std::optional<QDateTime> closedAt;
        std::optional<QString> stateReason;
        bool open;
        bool completed;
        bool notPlanned;
    } cases[] = {
        {"open", std::nullopt, std::nullopt, true, false, false},
        {"open with a reason", std::nullopt, QStringLiteral("COMPLETED"), true, false, false},
        {"completed", utc(2025, 3, 1), QStringLiteral("COMPLETED"), false, true, false},
        {"not planned", utc(2025, 3, 1), QStringLiteral("NOT_PLANNED"), false, false, true},
        {"duplicate", utc(2025, 3, 1), QStringLiteral("DUPLICATE"), false, false, true},
        {"closed without a reason", utc(2025, 3, 1), std::nullopt, false, false, false},
        {"lower case", utc(2025, 3, 1), QStringLiteral("completed"), false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        IssueRecord record = bareIssue(QStringLiteral("I_1"));
        record.closedAt = c.closedAt;
        record.stateReason = c.stateReason;
        EXPECT_EQ(record.isOpen(), c.open);
        EXPECT_EQ(record.isCompleted(), c.completed);
        EXPECT_EQ(record.isNotPlanned(), c.notPlanned);
    }
}

TEST(IssueRecordTest, FieldsInProjectGivesTheFirstEntryOfTheBoard)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    // Project 4 is listed twice with different titles, so the title tells which entry the lookup
    // returned.
    record.projectFields = {IssueProjectFields{4, QStringLiteral("Roadmap"), {}},
                            IssueProjectFields{9, QStringLiteral("Bugs"), {}},
                            IssueProjectFields{4, QStringLiteral("Roadmap again"), {}}};
    ASSERT_NE(record.fieldsInProject(4), nullptr);
    EXPECT_EQ(record.fieldsInProject(4)->projectTitle, QStringLiteral("Roadmap"));
    EXPECT_EQ(record.fieldsInProject(9)->projectTitle, QStringLiteral("Bugs"));
    // A board the issue is not on gives a null pointer, which callers have to check before reading
    // fields.
    EXPECT_EQ(record.fieldsInProject(5), nullptr);
}

TEST(IssueRecordTest, EqualityAndHashCoverEveryFieldInOrder)
{
    const IssueRecord full = fullIssue();
    IssueRecord copy = full;
    EXPECT_EQ(copy, full);
    EXPECT_EQ(qHash(copy), qHash(full));

    IssueRecord reordered = full;
    // The same labels in another order make a different record: lists are compared by position,
    // not as sets.
    std::swap(reordered.labels[0], reordered.labels[1]);
    EXPECT_NE(reordered, full);

    IssueRecord moved = full;
    // The insert replaces the Status already there, "In Progress" at position 1, so the only
    // difference lies in a value nested inside a board.
    moved.projectFields[0].values.insert(QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("Done"), 2));
    EXPECT_NE(moved, full);

    // Four records go in and three stay, because copy equals full and hashes alike, while the
    // other two remain distinct.
    const QSet<IssueRecord> set{full, copy, reordered, moved};
    EXPECT_EQ(set.size(), 3);
}

TEST(IssueHistoryTest, TheStoredFormReadsAndIsWrittenAgainByteForByte)
{
    // The sample history and the file have to agree, so a change to either one needs the matching
    // change in the other.
    const IssueHistory read = readStoredForm(QStringLiteral("issue-history.json"), sampleHistory(), expectSameHistory);
    const IssueRecord &full = read.issues.value(QStringLiteral("I_full"));
    EXPECT_EQ(full.url.toUrl(), QUrl(QStringLiteral("https://github.com/acme/api/issues/42")));
    // The six are the Notes, Estimate, Target, Status, Sprint and Platforms values that
    // fullIssue() puts on its first board.
    EXPECT_EQ(full.projectFields.first().values.size(), 6) << "one value of each kind";
}

TEST(IssueHistoryTest, AbsentOptionalsAreLeftOutAndReadBackAbsent)
{
    const IssueRecord bare = bareIssue(QStringLiteral("I_bare"), 3);
    const QByteArray stored = json::encode(bare);
    // Pins the bytes: members in a fixed order, empty lists written as [], and optionals without a
    // value left out altogether rather than written as null.
    EXPECT_EQ(stored, QByteArray(R"({"id":"I_bare","number":3,"title":"Issue 3",)"
                                 R"("url":"https://github.com/acme/api/issues/3","repo":"acme/api","assignees":[],)"
                                 R"("labels":[],"createdAt":"2025-03-01T09:00:00Z","statusChanges":[],"assignedAt":[],)"
                                 R"("reopenedAt":[],"subIssuesAddedAt":[],"linkedPullRequests":[],"projectFields":[]})"));
    EXPECT_EQ(json::decode<IssueRecord>(stored), bare);

    for (const char *member : {"author", "issueType", "milestone", "parentID", "closedAt", "stateReason"}) {
        SCOPED_TRACE(member);
        const QString name = QString::fromLatin1(member);
        // A member that is missing and one that is null have to read the same, though only the
        // first form is written.
        for (const QJsonValue &missing : {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null)}) {
            const IssueRecord read = json::decode<IssueRecord>(recordWith(fullIssue(), name, missing));
            IssueRecord expected = fullIssue();
            if (name == u"author")
                expected.author.reset();
            else if (name == u"issueType")
                expected.issueType.reset();
            else if (name == u"milestone")
                expected.milestone.reset();
            else if (name == u"parentID")
                expected.parentID.reset();
            else if (name == u"closedAt")
                expected.closedAt.reset();
            else
                expected.stateReason.reset();
            // Comparing whole records also shows that losing one optional leaves the other members
            // as they were.
            EXPECT_EQ(read, expected);
        }
    }
}

TEST(IssueHistoryTest, EveryOtherMemberIsRequired)
{
    for (const char *member : {"id", "number", "title", "url", "repo", "assignees", "labels", "createdAt",
                               "statusChanges", "assignedAt", "reopenedAt", "subIssuesAddedAt", "linkedPullRequests",
                               "projectFields"}) {
        SCOPED_TRACE(member);
        try {
            // Reaching the line after this one means the decoding did not throw, which is the
            // failure here.
            json::decode<IssueRecord>(recordWith(fullIssue(), QString::fromLatin1(member)));
            ADD_FAILURE() << "read without " << member;
        } catch (const json::DecodeError &error) {
            // The record is decoded on its own, so the path is the bare member name with nothing
            // in front of it.
            EXPECT_EQ(error.path(), QString::fromLatin1(member));
            EXPECT_EQ(error.reason(), QStringLiteral("missing"));
        }
    }
    // A failure deep inside names its whole path, and fails the whole history.
    QByteArray stored = json::encode(sampleHistory());
    // Only the first status change of the full issue has this instant under "at", hence index 0 in
    // the path expected below. If the text were not found, the history would decode and
    // ADD_FAILURE would report it.
    stored.replace(R"("at":"2025-03-02T09:00:00Z")", R"("at":"yesterday")");
    try {
        json::decode<IssueHistory>(stored);
        ADD_FAILURE() << "read with a broken date";
    } catch (const json::DecodeError &error) {
        // The path runs through the map key, then the member, then the list index.
        EXPECT_EQ(error.path(), QStringLiteral("issues.I_full.statusChanges[0].at"));
    }
    for (const char *member : {"orgLogin", "coveredFrom", "syncedAt", "openFetchedAt", "issues"}) {
        QJsonObject object = QJsonDocument::fromJson(json::encode(sampleHistory())).object();
        object.remove(QString::fromLatin1(member));
        EXPECT_THROW(json::decode<IssueHistory>(QJsonDocument(object).toJson()), json::DecodeError) << member;
    }
}

TEST(IssueHistoryTest, RecordsAreKeptUnderTheirKeys)
{
    QByteArray stored = json::encode(sampleHistory());
    // Renames the map key alone; the record inside still has I_bare as its id.
    stored.replace(R"("I_bare":{)", R"("I_moved":{)");
    const IssueHistory read = json::decode<IssueHistory>(stored);
    EXPECT_EQ(read.issues.keys(), (QStringList{QStringLiteral("I_full"), QStringLiteral("I_moved")}));
    // The key is taken as stored and is not checked against the record's id, so the two can differ
    // after reading.
    EXPECT_EQ(read.issues.value(QStringLiteral("I_moved")).id, QStringLiteral("I_bare"));
}

TEST(IssueHistoryTest, MembersOfOtherNamesAreIgnored)
{
    const IssueRecord read
        = json::decode<IssueRecord>(recordWith(fullIssue(), QStringLiteral("comments"), QJsonValue(12)));
    EXPECT_EQ(read, fullIssue());
}

TEST(IssueHistoryTest, AFractionOfASecondIsNotKept)
{
    IssueRecord record = bareIssue(QStringLiteral("I_1"));
    // A quarter of a second past nine: the stored form writes whole seconds, so 09:00:00.250 comes
    // back as 09:00:00.
    record.statusChanges.append(IssueStatusChange{utc(2025, 3, 2, 9).addMSecs(250), QStringLiteral("Done"),
                                                  std::nullopt, std::nullopt});
    const IssueRecord read = json::decode<IssueRecord>(json::encode(record));
    EXPECT_EQ(read.statusChanges.first().at, utc(2025, 3, 2, 9));
    // A record survives the round trip unchanged only when its instants are whole seconds, as
    // those in the shared samples are.
    EXPECT_NE(read, record);
}

} // namespace
