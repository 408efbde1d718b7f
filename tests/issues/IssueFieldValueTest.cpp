// Board field values: their six stored forms and the one-key rule, what they show, how they sort;
// and the in-progress rule of an issue workflow.
#include "issues/IssueFieldValue.h"
#include "issues/IssueWorkflow.h"

#include "IssueSamples.h"
#include "support/QtPrinters.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

//! A board's values, as an issue record holds them.
struct Holder
{
    IssueFieldValues values;
    // Ties the JSON key "values" to the member, which gives json::decode a record around the field
    // value, so that an error path can be checked from the record down. The member has to be
    // declared above this line, because the initializer takes its member pointer.
    static constexpr auto fields = std::tuple{json::field("values", &Holder::values)};
};

// One row of the round trip: the value must encode to exactly these bytes, and the same bytes must
// decode to an equal value. The name serves the failure trace.
struct StoredForm
{
    const char *name;
    IssueFieldValue value;
    QByteArray json;
};

// The kind is the single outer key. Text, number, date and options keep their payload under "_0",
// while option and iteration name their parts. Because the bytes are compared whole, a change in
// key order, spacing or number format fails here, even if the result still decodes.
TEST(IssueFieldValueTest, EachKindHasItsOneMemberForm)
{
    // The edge rows matter most. A whole number is written as 5 with no fraction, and an empty
    // text or an empty list keeps its form instead of vanishing. The unlisted option carries the
    // largest qint64, 9223372036854775807, which must survive both ways; read through a double it
    // would round up to 9223372036854775808.
    const StoredForm forms[] = {
        {"text", IssueFieldValue::text(QStringLiteral("Blocked")), R"({"text":{"_0":"Blocked"}})"},
        {"empty text", IssueFieldValue::text(QString()), R"({"text":{"_0":""}})"},
        {"number", IssueFieldValue::number(5), R"({"number":{"_0":5}})"},
        {"fraction", IssueFieldValue::number(2.5), R"({"number":{"_0":2.5}})"},
        {"date", IssueFieldValue::date(utc(2025, 3, 12)), R"({"date":{"_0":"2025-03-12T00:00:00Z"}})"},
        {"option", IssueFieldValue::option(QStringLiteral("High"), 0), R"({"option":{"name":"High","position":0}})"},
        {"unlisted option", IssueFieldValue::option(QStringLiteral("Gone"), IssueFieldValue::unknownPosition),
         R"({"option":{"name":"Gone","position":9223372036854775807}})"},
        {"iteration", IssueFieldValue::iteration(QStringLiteral("Sprint 4"), utc(2025, 3, 3)),
         R"({"iteration":{"title":"Sprint 4","start":"2025-03-03T00:00:00Z"}})"},
        {"options", IssueFieldValue::options({QStringLiteral("iOS"), QStringLiteral("Web")}),
         R"({"options":{"_0":["iOS","Web"]}})"},
        {"no options", IssueFieldValue::options({}), R"({"options":{"_0":[]}})"},
    };
    for (const StoredForm &form : forms) {
        SCOPED_TRACE(form.name);
        EXPECT_EQ(json::encode(form.value), form.json);
        const auto read = json::decode<IssueFieldValue>(form.json);
        EXPECT_EQ(read, form.value);
        EXPECT_EQ(read.kind(), form.value.kind());
        // Equal values must hash alike, or a QSet would hold the same value twice.
        EXPECT_EQ(qHash(read), qHash(form.value));
    }
}

// The rule counts the known kind keys and passes over the others. Two kinds, no kind, or an
// unknown key alone fail; an unknown key beside one kind reads, whether it comes before or after
// it.
TEST(IssueFieldValueTest, ExactlyOneKindMemberIsRead)
{
    struct Case
    {
        const char *json;
        std::optional<IssueFieldValue> value; // none: "Invalid number of keys found, expected one."
    };
    // The fourth row repeats "text": both occurrences count, so it fails as two keys. A parser
    // that let the last duplicate win would see one key and accept "b". In the fifth row "later"
    // holds a bare 1, which shows that the payload of an ignored key need not have the kind form.
    const Case cases[] = {
        {R"({"text":{"_0":"a"},"number":{"_0":1}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"later":{"_0":"a"}})", std::nullopt},
        {R"({"text":{"_0":"a"},"text":{"_0":"b"}})", std::nullopt},
        {R"({"later":1,"text":{"_0":"a"}})", IssueFieldValue::text(QStringLiteral("a"))},
        {R"({"number":{"_0":3},"note":"kept out"})", IssueFieldValue::number(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        if (c.value) {
            EXPECT_EQ(json::decode<IssueFieldValue>(c.json), *c.value);
            continue;
        }
        try {
            json::decode<IssueFieldValue>(c.json);
            // Reached when decode returns without throwing, so a wrongly accepted document fails
            // the test instead of passing in silence.
            ADD_FAILURE() << "read";
        } catch (const json::DecodeError &error) {
            EXPECT_EQ(error.reason(), QStringLiteral("Invalid number of keys found, expected one."));
        }
    }
}

// The path joins the record's key, the field's name, the kind and the payload member with dots. It
// names the exact member that is absent or mistyped: an option without a position ends in
// "option.position", not in "option". A date without its time part counts as unreadable, so
// "2025-03-12" fails at "_0".
TEST(IssueFieldValueTest, APayloadMissingOrOfTheWrongTypeFailsWithItsPath)
{
    const struct
    {
        const char *json;
        const char *path;
    } cases[] = {
        {R"({"values":{"Status":{"option":{"name":"High"}}}})", "values.Status.option.position"},
        {R"({"values":{"Notes":{"text":{"_0":5}}}})", "values.Notes.text._0"},
        {R"({"values":{"Target":{"date":{"_0":"2025-03-12"}}}})", "values.Target.date._0"},
        {R"({"values":{"Team":{"options":{}}}})", "values.Team.options._0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        try {
            json::decode<Holder>(c.json);
            ADD_FAILURE() << "read";
        } catch (const json::DecodeError &error) {
            EXPECT_EQ(error.path(), QString::fromLatin1(c.path));
        }
    }
}

// JSON has no form for NaN or the infinities, so encoding throws. The value itself can still be
// built and held, as DisplayText shows with "nan".
TEST(IssueFieldValueTest, ANumberThatIsNotFiniteCannotBeWritten)
{
    for (const double number : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(json::encode(IssueFieldValue::number(number)), IssueEncodeError) << number;
    }
}

TEST(IssueFieldValueTest, DisplayText)
{
    // A default-constructed QLocale takes the current default, so this must run before setDefault
    // to have something to restore. The default is shared by the whole process, and later tests
    // would otherwise inherit US English.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct
    {
        IssueFieldValue value;
        const char *shown;
    } cases[] = {
        {IssueFieldValue::text(QStringLiteral("Blocked")), "Blocked"},
        {IssueFieldValue::number(3), "3"},
        {IssueFieldValue::number(-12), "-12"},
        {IssueFieldValue::number(999999999999999), "999999999999999"},
        {IssueFieldValue::number(1e15), "1e+15"},
        {IssueFieldValue::number(2.5), "2.5"},
        {IssueFieldValue::number(-0.0), "0"},
        {IssueFieldValue::number(std::numeric_limits<double>::quiet_NaN()), "nan"},
        // Noon UTC is the same day in every zone the tests run in.
        {IssueFieldValue::date(utc(2024, 5, 1, 12)), "May 1, 2024"},
        {IssueFieldValue::option(QStringLiteral("High"), 0), "High"},
        {IssueFieldValue::iteration(QStringLiteral("Sprint 4"), utc(2025, 3, 3)), "Sprint 4"},
        {IssueFieldValue::options({QStringLiteral("A"), QStringLiteral("B")}), "A, B"},
        {IssueFieldValue::options({}), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value.displayText(), QString::fromUtf8(c.shown));
    QLocale::setDefault(previous);
}

TEST(IssueFieldValueTest, ADateShowsTheCalendarDayItNamesInEveryZone)
{
    // A board's date is stored as its day's midnight in UTC; in New York that instant falls on the
    // evening before, in Auckland on the same day's noon. Neither may move the day shown.
    const QLocale previous;
    // The expected texts have the US form, month name first, so the locale is pinned for the loops
    // and put back after them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct
    {
        QDateTime stored;
        const char *shown;
    } cases[] = {
        {utc(2025, 3, 12), "Mar 12, 2025"},
        {utc(2025, 1, 1), "Jan 1, 2025"},
        {utc(2024, 12, 31), "Dec 31, 2024"},
        {utc(2024, 2, 29), "Feb 29, 2024"},
    };
    for (const char *zone : {"America/New_York", "Pacific/Auckland", "UTC"}) {
        // Holds the zone for one round of the loop; its destructor runs before the next zone is
        // set.
        const ScopedTimeZone inZone(zone);
        for (const auto &c : cases)
            EXPECT_EQ(IssueFieldValue::date(c.stored).displayText(), QString::fromUtf8(c.shown)) << zone;
    }
    QLocale::setDefault(previous);
}

// Both directions are asked for in every row. Exactly one may be true for values that differ here,
// and neither for equal ones, since a sort needs a strict order and may misbehave if a value comes
// before itself.
TEST(IssueFieldValueTest, SortsBefore)
{
    const auto option = [](qint64 position) { return IssueFieldValue::option(QStringLiteral("x"), position); };
    const struct
    {
        const char *what;
        IssueFieldValue a;
        IssueFieldValue b;
        bool aFirst;
        bool bFirst;
    } cases[] = {
        {"numbers by value", IssueFieldValue::number(2), IssueFieldValue::number(10), true, false},
        {"texts with digits by their value", IssueFieldValue::text(QStringLiteral("2")),
         IssueFieldValue::text(QStringLiteral("10")), true, false},
        {"digits inside texts", IssueFieldValue::text(QStringLiteral("Sprint 9 (late)")),
         IssueFieldValue::text(QStringLiteral("sprint 10")), true, false},
        {"texts ignoring case", IssueFieldValue::text(QStringLiteral("apple")),
         IssueFieldValue::text(QStringLiteral("Banana")), true, false},
        {"options by position, not name", IssueFieldValue::option(QStringLiteral("Zed"), 0),
         IssueFieldValue::option(QStringLiteral("Alpha"), IssueFieldValue::unknownPosition), true, false},
        {"dates by time", IssueFieldValue::date(utc(2025, 1, 2)), IssueFieldValue::date(utc(2025, 1, 1)), false, true},
        {"iterations by start, not title", IssueFieldValue::iteration(QStringLiteral("B"), utc(2025, 1, 1)),
         IssueFieldValue::iteration(QStringLiteral("A"), utc(2025, 2, 1)), true, false},
        {"a number against a text by display text", IssueFieldValue::number(9),
         IssueFieldValue::text(QStringLiteral("10")), true, false},
        {"equal values", option(3), option(3), false, false},
        {"equal numbers", IssueFieldValue::number(4), IssueFieldValue::number(4), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.sortsBefore(c.b), c.aFirst);
        EXPECT_EQ(c.b.sortsBefore(c.a), c.bFirst);
    }
}

// The same name at another position is another option, and the order of a list of options counts.
// Text "3" and number 3 differ although both display as "3".
TEST(IssueFieldValueTest, EqualityIsTheKindAndThePayload)
{
    EXPECT_EQ(IssueFieldValue::option(QStringLiteral("High"), 1), IssueFieldValue::option(QStringLiteral("High"), 1));
    EXPECT_NE(IssueFieldValue::option(QStringLiteral("High"), 1), IssueFieldValue::option(QStringLiteral("High"), 2));
    EXPECT_NE(IssueFieldValue::text(QStringLiteral("3")), IssueFieldValue::number(3));
    EXPECT_NE(IssueFieldValue::options({QStringLiteral("A"), QStringLiteral("B")}),
              IssueFieldValue::options({QStringLiteral("B"), QStringLiteral("A")}));
    // Four entries collapse to two: the repeated text, and 0 with -0.0. The zeros compare equal
    // though their bits differ, so the hash must not be taken from the raw bits.
    const QSet<IssueFieldValue> set{IssueFieldValue::text(QStringLiteral("a")), IssueFieldValue::text(QStringLiteral("a")),
                                    IssueFieldValue::number(0), IssueFieldValue::number(-0.0)};
    EXPECT_EQ(set.size(), 2);
}

// The whole status is compared, with case folded but spaces kept: "In Progress " with a trailing
// space does not match, nor does "InProgress".
TEST(IssueWorkflowTest, InProgressStatusesIgnoreLetterCaseOnly)
{
    const IssueWorkflow standard;
    EXPECT_EQ(standard.projectNumber, std::nullopt);
    EXPECT_TRUE(standard.fallBackToPullRequests);
    const struct
    {
        const char *status;
        bool inProgress;
    } cases[] = {
        {"In Progress", true}, {"in progress", true}, {"IN PROGRESS", true},
        {"In Progress ", false}, {" In Progress", false}, {"InProgress", false}, {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(standard.isInProgressStatus(QString::fromUtf8(c.status)), c.inProgress) << c.status;

    // An emptied set matches nothing and does not fall back to the standard status. A set of one's
    // own replaces the standard one, so "In Progress" stops counting once it is left out.
    IssueWorkflow none;
    none.inProgressStatuses.clear();
    EXPECT_FALSE(none.isInProgressStatus(u"In Progress"));
    IssueWorkflow own;
    own.inProgressStatuses = {QStringLiteral("Doing"), QStringLiteral("In review")};
    EXPECT_TRUE(own.isInProgressStatus(u"IN REVIEW"));
    EXPECT_FALSE(own.isInProgressStatus(u"In Progress"));
}

// The project number may be absent or null, and both read as none. The other two members are
// required even though a fresh IssueWorkflow has defaults for them; an empty status list is
// accepted, a missing one is not.
TEST(IssueWorkflowTest, AStoredWorkflowNeedsItsStatusesAndItsFallBack)
{
    struct Case
    {
        const char *json;
        const char *missing; // none: it reads
    };
    // With both members missing, as in the last row, the error names inProgressStatuses, so that
    // one is checked first.
    const Case cases[] = {
        {R"({"inProgressStatuses":["Doing"],"fallBackToPullRequests":false})", nullptr},
        {R"({"projectNumber":null,"inProgressStatuses":[],"fallBackToPullRequests":true})", nullptr},
        {R"({"projectNumber":3,"fallBackToPullRequests":true})", "inProgressStatuses"},
        {R"({"projectNumber":3,"inProgressStatuses":["Doing"]})", "fallBackToPullRequests"},
        {R"({})", "inProgressStatuses"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        if (!c.missing) {
            const IssueWorkflow read = json::decode<IssueWorkflow>(c.json);
            EXPECT_EQ(read.projectNumber, std::nullopt);
            continue;
        }
        try {
            json::decode<IssueWorkflow>(c.json);
            ADD_FAILURE() << "read";
        } catch (const json::DecodeError &error) {
            EXPECT_EQ(error.path(), QString::fromLatin1(c.missing));
        }
    }
    // Both stored values differ from the defaults, so a reader that left the defaults in place
    // would be caught here.
    const IssueWorkflow own = json::decode<IssueWorkflow>(R"({"inProgressStatuses":["Doing"],"fallBackToPullRequests":false})");
    EXPECT_EQ(own.inProgressStatuses, QSet<QString>{QStringLiteral("Doing")});
    EXPECT_FALSE(own.fallBackToPullRequests);
}

} // namespace
