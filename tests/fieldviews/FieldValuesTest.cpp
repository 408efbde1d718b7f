// The values an issue has for each key of a field view, their order, and the duration buckets.
#include "fieldviews/FieldValues.h"

#include "flow/FlowFixtures.h"
#include "support/QtPrinters.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

using namespace flowfixtures;
using Case = FieldKey::Case;

namespace {

const QDateTime kNow = at("2025-05-20T12:00:00Z");

// Without a board number the keys for board fields find no values, and without a harness the plan
// key finds none. Tests pass only what they need.
FieldContext context(std::optional<qint64> board = std::nullopt, const IssueHistory *history = nullptr,
                     const HarnessIndex *harness = nullptr)
{
    return FieldContext(board, IssueWorkflow{}, kNow, history, harness, QTimeZone::utc());
}

// Keeps an absent name as an empty optional, so a missing value cannot be mistaken for one whose
// text is empty.
QList<std::optional<QString>> valueNames(const QList<FieldValue> &values)
{
    QList<std::optional<QString>> out;
    for (const FieldValue &value : values)
        out.append(value.name);
    return out;
}

// The absent value has the order infinity, which is why the expected lists below use qInf() for
// it.
QList<double> orders(const QList<FieldValue> &values)
{
    QList<double> out;
    for (const FieldValue &value : values)
        out.append(value.order);
    return out;
}

IssueRecord withBoardValue(IssueRecord record, qint64 board, const QString &field, IssueFieldValue value)
{
    // Reuses the board's entry when there is one, so repeated calls collect fields under one
    // board. The record is taken by value and returned, so the caller must assign the result.
    IssueProjectFields *fields = record.fieldsInProject(board);
    if (!fields) {
        record.projectFields.append(IssueProjectFields{board, QStringLiteral("Board"), {}});
        // The pointer is taken after the append, since growing the list may move its elements.
        fields = &record.projectFields.last();
    }
    fields->values.insert(field, std::move(value));
    return record;
}

} // namespace

TEST(FieldValues, EachKeyYieldsItsValues)
{
    // An hour before April in UTC. The month is read in the context's zone, so a zone even one
    // hour ahead would put this issue under April.
    IssueRecord record = issue(QStringLiteral("I1"), "2025-03-31T23:00:00Z");
    record.assignees = {QStringLiteral("mara"), QStringLiteral("jon")};
    record.issueType = QStringLiteral("Bug");
    record.author = QStringLiteral("ana");
    record.subIssuesAddedAt = {at("2025-04-01T00:00:00Z")};
    IssueLinkedPullRequest open = linked("2025-04-02T00:00:00Z", QStringLiteral("OPEN"));
    IssueLinkedPullRequest mergedByState = linked("2025-04-02T00:00:00Z", QStringLiteral("MERGED"));
    // A state that is neither open nor merged adds no value: three linked pull requests yield two
    // values.
    IssueLinkedPullRequest odd = linked("2025-04-02T00:00:00Z", QStringLiteral("DRAFT"));
    record.linkedPullRequests = {open, mergedByState, odd};
    const IssueRecord bare = issue(QStringLiteral("I2"), "2025-03-01T00:00:00Z");
    FieldContext c = context();

    // Each case holds a reference to its record, so record and bare must outlive the table. The
    // expected orders are checked as well as the names: Merged PR has 0 and Open PR has 1,
    // although the open one is linked first, and a month is ordered by the seconds of its first
    // midnight.
    const struct
    {
        const char *name;
        const IssueRecord &record;
        FieldKey key;
        QList<std::optional<QString>> names;
        QList<double> orders;
    } cases[] = {
        {"two assignees in their order", record, FieldKey::of(Case::assignee), {"mara", "jon"}, {0, 0}},
        {"no assignees", bare, FieldKey::of(Case::assignee), {std::nullopt}, {qInf()}},
        {"repository's last piece", record, FieldKey::of(Case::repository), {"api"}, {0}},
        {"type", record, FieldKey::of(Case::issueType), {"Bug"}, {0}},
        {"opened by", record, FieldKey::of(Case::author), {"ana"}, {0}},
        {"no milestone", record, FieldKey::of(Case::milestone), {std::nullopt}, {qInf()}},
        {"merged by state without a merge time, then open", record, FieldKey::of(Case::linkedPullRequest),
         {"Merged PR", "Open PR"}, {0, 1}},
        {"sub-issues", record, FieldKey::of(Case::subIssues), {"Has sub-issues"}, {0}},
        {"created on the last day of March", record, FieldKey::of(Case::created), {"Mar 2025"},
         {double(at("2025-03-01T00:00:00Z").toSecsSinceEpoch())}},
        {"created on the first day of March", bare, FieldKey::of(Case::created), {"Mar 2025"},
         {double(at("2025-03-01T00:00:00Z").toSecsSinceEpoch())}},
        {"open: not closed", record, FieldKey::of(Case::closed), {std::nullopt}, {qInf()}},
        {"no board in the context", record, FieldKey::boardField(QStringLiteral("Status")), {std::nullopt}, {qInf()}},
        {"no harness", record, FieldKey::of(Case::plan), {std::nullopt}, {qInf()}},
    };
    for (const auto &each : cases) {
        const QList<FieldValue> values = fieldvalues::fieldValues(each.record, c, each.key);
        EXPECT_EQ(valueNames(values), each.names) << each.name;
        EXPECT_EQ(orders(values), each.orders) << each.name;
    }

    IssueRecord solo = bare;
    // A repository without an owner has no slash to split at and is shown whole.
    solo.repo = QStringLiteral("solo");
    EXPECT_EQ(valueNames(fieldvalues::fieldValues(solo, c, FieldKey::of(Case::repository))),
              QList<std::optional<QString>>{QStringLiteral("solo")});
}

TEST(FieldValues, BoardFieldsByKind)
{
    IssueRecord record = issue(QStringLiteral("I1"), "2025-03-01T00:00:00Z");
    record = withBoardValue(record, 4, QStringLiteral("Priority"), IssueFieldValue::option(QStringLiteral("High"), 2));
    record = withBoardValue(record, 4, QStringLiteral("Sprint"),
                            IssueFieldValue::iteration(QStringLiteral("Sprint 4"), at("2025-03-03T00:00:00Z")));
    record = withBoardValue(record, 4, QStringLiteral("Platforms"),
                            IssueFieldValue::options({QStringLiteral("B"), QStringLiteral("A")}));
    record = withBoardValue(record, 4, QStringLiteral("Points"), IssueFieldValue::number(5));
    record = withBoardValue(record, 4, QStringLiteral("Empty"), IssueFieldValue::options({}));
    // Stored under board 7, while the context is for board 4, so the lookup must miss it although
    // the record does carry the field.
    record = withBoardValue(record, 7, QStringLiteral("Elsewhere"), IssueFieldValue::text(QStringLiteral("x")));
    FieldContext c = context(4);

    // Captures the record and the context by reference, and so reads the fields as filled in
    // above.
    const auto values = [&](const char *field) {
        return fieldvalues::fieldValues(record, c, FieldKey::boardField(QString::fromLatin1(field)));
    };
    EXPECT_EQ(values("Priority"), (QList<FieldValue>{{QStringLiteral("High"), 2}}));
    // An iteration is ordered by its start in seconds, so sprints sort by time and not by name.
    EXPECT_EQ(values("Sprint"),
              (QList<FieldValue>{{QStringLiteral("Sprint 4"), double(at("2025-03-03T00:00:00Z").toSecsSinceEpoch())}}));
    // Several options keep the order in which they are stored, with their index as the order: B is
    // 0 and A is 1, not sorted by name.
    EXPECT_EQ(values("Platforms"), (QList<FieldValue>{{QStringLiteral("B"), 0}, {QStringLiteral("A"), 1}}));
    EXPECT_EQ(values("Points"), (QList<FieldValue>{{QStringLiteral("5"), 5}}));
    // An empty list of options counts as no value, so the issue still falls into the No value
    // group instead of vanishing.
    EXPECT_EQ(values("Empty"), FieldValue::noValueList());
    EXPECT_EQ(values("priority"), FieldValue::noValueList()) << "field names match exactly";
    EXPECT_EQ(values("Elsewhere"), FieldValue::noValueList()) << "only the context's board";
}

TEST(FieldValues, ABoardDateGroupsUnderTheCalendarDayItNames)
{
    // Stored as the day's midnight in UTC: the evening before in New York, noon in Auckland.
    const QLocale previous;
    // The expected text depends on the default locale, which belongs to the whole process. It is
    // saved first and put back at the end, so later tests are not affected.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const IssueRecord record = withBoardValue(issue(QStringLiteral("I1"), "2025-03-01T00:00:00Z"), 4, QStringLiteral("Due"),
                                              IssueFieldValue::date(at("2025-03-12T00:00:00Z")));
    for (const char *zone : {"America/New_York", "Pacific/Auckland", "UTC"}) {
        const ScopedTimeZone inZone(zone);
        // Process zone and context zone are both set to the zone under test. Converting the stored
        // midnight to New York would give the evening of the 11th, so the day has to be read in
        // UTC.
        FieldContext c(4, IssueWorkflow{}, kNow, nullptr, nullptr, QTimeZone(QByteArray(zone)));
        const QList<FieldValue> values = fieldvalues::fieldValues(record, c, FieldKey::boardField(QStringLiteral("Due")));
        EXPECT_EQ(valueNames(values), (QList<std::optional<QString>>{QStringLiteral("Mar 12, 2025")})) << zone;
    }
    // Reached even when a check in the loop fails, because EXPECT_EQ does not leave the test.
    QLocale::setDefault(previous);
}

TEST(FieldValues, ParentAttentionAgeAndHarness)
{
    IssueHistory history;
    IssueRecord parent = issue(QStringLiteral("I42"), "2025-01-01T00:00:00Z");
    parent.title = QStringLiteral("Login fails");
    // A parent's title is looked up here by id. The child finds it; the orphan's parent is not in
    // the history and gets the general text.
    history.issues.insert(parent.id, parent);

    IssueRecord child = issue(QStringLiteral("I1"), "2025-05-01T12:00:00Z");
    child.parentID = parent.id;
    IssueRecord orphan = child;
    orphan.parentID = QStringLiteral("I99");
    IssueRecord closed = child;
    closed.id = QStringLiteral("I3");
    // In progress for two days and then closed, without ever reaching Done. That gives the
    // attention value, and the age stops at the closing: two days fall into "1 to 3 days", while
    // counting on to kNow would give 18.
    closed.statusChanges = {move("2025-05-02T12:00:00Z", QStringLiteral("In Progress"))};
    closed.closedAt = at("2025-05-04T12:00:00Z");
    closed.stateReason = QStringLiteral("COMPLETED");

    HarnessIndex harness;
    HarnessDocument plan;
    plan.path = QStringLiteral("plans/login.md");
    plan.kind = HarnessKind::plans;
    // The last member decides whether the document counts as the issue's own: true for issue 1
    // here, false for 42 in the next document.
    plan.references = {HarnessReference{QStringLiteral("acme/api"), 1, true}};
    HarnessDocument mention = plan;
    mention.path = QStringLiteral("plans/other.md");
    mention.references = {HarnessReference{QStringLiteral("acme/api"), 42, false}};
    // Copied from the plan, so the kind must be changed too. It alone decides whether a document
    // answers the plan key or the requirement key.
    HarnessDocument requirement = plan;
    requirement.path = QStringLiteral("requirements/login.md");
    requirement.kind = HarnessKind::requirements;
    requirement.references = {HarnessReference{QStringLiteral("acme/api"), 42, true}};
    harness.documents = {plan, mention, requirement};
    FieldContext c = context(std::nullopt, &history, &harness);

    EXPECT_EQ(valueNames(fieldvalues::fieldValues(child, c, FieldKey::of(Case::parent))),
              QList<std::optional<QString>>{QStringLiteral("#42 Login fails")});
    EXPECT_EQ(valueNames(fieldvalues::fieldValues(orphan, c, FieldKey::of(Case::parent))),
              QList<std::optional<QString>>{QStringLiteral("Another issue")});
    EXPECT_EQ(fieldvalues::fieldValues(child, c, FieldKey::of(Case::attention)), FieldValue::noValueList());
    EXPECT_EQ(fieldvalues::fieldValues(closed, c, FieldKey::of(Case::attention)),
              (QList<FieldValue>{{QStringLiteral("Closed, not done"), 4}}));
    EXPECT_EQ(fieldvalues::fieldValues(closed, c, FieldKey::of(Case::ageInStatus)),
              (QList<FieldValue>{{QStringLiteral("1 to 3 days"), 1}}));
    EXPECT_EQ(fieldvalues::fieldValues(child, c, FieldKey::of(Case::plan)),
              (QList<FieldValue>{{QStringLiteral("Has plan"), 0}}));
    EXPECT_EQ(fieldvalues::fieldValues(child, c, FieldKey::of(Case::requirement)), FieldValue::noValueList());
    EXPECT_EQ(fieldvalues::fieldValues(parent, c, FieldKey::of(Case::plan)), FieldValue::noValueList())
        << "a plan that only mentions the issue is not its plan";
    EXPECT_EQ(fieldvalues::fieldValues(parent, c, FieldKey::of(Case::requirement)),
              (QList<FieldValue>{{QStringLiteral("Has requirement"), 0}}));
}

TEST(FieldValues, SignalsAreKeptForTheContextsLife)
{
    IssueRecord record = issue(QStringLiteral("I1"), "2025-05-01T12:00:00Z");
    record.statusChanges = {move("2025-05-02T12:00:00Z", QStringLiteral("Done"))};
    FieldContext c = context();
    EXPECT_EQ(c.signals(record).status, QStringLiteral("Done"));
    record.statusChanges = {move("2025-05-03T12:00:00Z", QStringLiteral("Todo"))};
    EXPECT_EQ(c.signals(record).status, QStringLiteral("Done"));
}

TEST(FieldValues, DurationBucketsAndOrder)
{
    const struct
    {
        double seconds;
        int bucket;
    } cases[] = {{0, 0}, {86399, 0}, {86400, 1}, {259200, 2}, {604800, 3}, {1209600, 4}, {2591999, 4}, {2592000, 5}, {qQNaN(), 5}};
    for (const auto &c : cases)
        EXPECT_EQ(fieldvalues::durationBucket(c.seconds), c.bucket) << c.seconds;
    EXPECT_EQ(fieldvalues::durationBucketLabel(5), QStringLiteral("Over a month"));

    // The order decides before the name, so Zed at 1 precedes Abe at 2. With equal orders, digits
    // in names compare as numbers: Item 2 before Item 10.
    EXPECT_LT((FieldValue{QStringLiteral("Zed"), 1}), (FieldValue{QStringLiteral("Abe"), 2}));
    EXPECT_LT((FieldValue{QStringLiteral("Item 2"), 0}), (FieldValue{QStringLiteral("Item 10"), 0}));
    // No value has the order infinity and so follows even 1e300.
    EXPECT_LT((FieldValue{QStringLiteral("Zed"), 1e300}), FieldValue::noValue);
    // NaN is not less than 0, and the comparison must not fall through to the names, where a would
    // come before b.
    EXPECT_FALSE((FieldValue{QStringLiteral("a"), qQNaN()}) < (FieldValue{QStringLiteral("b"), 0}));
}
