/*
 * Checks a JSON library from the outside: small records are decoded, encoded or walked by hand,
 * and the resulting values, the exact bytes written or the whole failure message are compared. The
 * records carry free fromJson and toJson functions in their own namespace, which json::decode and
 * json::encode reach by argument type. Failures go through failureOf, which turns a thrown
 * DecodeError into its "path: reason" text so that a plain comparison pins both. Most tests are
 * tables of cases run in one loop. The last ones use documents of up to many MB and parse several
 * in a row on one thread, so there the order of the parses is part of what is tested.
 */
#include "foundation/Json.h"

#include "foundation/JsonPath.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

// Readable failure messages (internal linkage: other test files may print these types too).
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
// Single quotes tell bytes from text in a failure message, since QString prints in double quotes.
// Both printers stand in the global namespace because gtest finds PrintTo through the argument's
// own namespace, and a lookup of that kind does not see into an unnamed namespace.
static void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '\'' << bytes.toStdString() << '\'';
}

namespace {

// --- Records used by the tests, coded the way features code theirs ------------------------------

struct Label
{
    QString name;
    std::optional<QString> color;

    // Defaulted, so a member added to the record takes part in the whole-record comparisons of the
    // tests without further work.
    friend bool operator==(const Label &, const Label &) = default;
};

// A color that is absent and one that is null both become nullopt; a missing name, or either key
// holding another kind of value, throws.
void fromJson(const json::Value &v, Label &out)
{
    out.name = v.required<QString>("name");
    out.color = v.optional<QString>("color");
}

// A label without a color is written without the key, as {"name":"bug"}, and not as "color":null.
void toJson(json::Writer &w, const Label &label)
{
    w.beginObject();
    w.field("name", label.name);
    w.field("color", label.color);
    w.endObject();
}

// Times survive a round trip only at whole seconds: the writer drops milliseconds and the reader
// refuses fractions, so records meant to compare equal after one must hold none.
struct StatusChange
{
    QString status;
    QDateTime at;

    friend bool operator==(const StatusChange &, const StatusChange &) = default;
};

void fromJson(const json::Value &v, StatusChange &out)
{
    out.status = v.required<QString>("status");
    out.at = v.required<QDateTime>("at");
}

void toJson(json::Writer &w, const StatusChange &change)
{
    w.beginObject();
    w.field("status", change.status);
    w.field("at", change.at);
    w.endObject();
}

// Holds one field for each decoding rule: required, optional, defaulted, absent told from null,
// and a list that drops its broken elements. The initial values equal the defaults that fromJson
// passes, so a default Issue and one decoded without those keys agree.
struct Issue
{
    qint64 number = 0;
    QString title;
    std::optional<QString> body;
    int comments = 0;
    // Three states: absent, null or a date. An optional could not tell the first two apart, and
    // they are written differently.
    json::Presence<QDateTime> closedAt;
    QList<Label> labels;
    QStringList assignees;
    QList<StatusChange> statusChanges;
    double weight = 0;
    QUrl url;

    friend bool operator==(const Issue &, const Issue &) = default;
};

// Keys are found by name, so their order in the document is free. The order of the reads decides
// which failure is reported when several fields are broken: number is asked for before title, and
// title before the rest.
void fromJson(const json::Value &v, Issue &out)
{
    out.number = v.required<qint64>("number");
    out.title = v.required<QString>("title");
    out.body = v.optional<QString>("body");
    // The default stands in for an absent key and for null, but not for a wrong kind:
    // "comments":"many" still throws.
    out.comments = v.value<int>("comments", 0);
    out.closedAt = v.presence<QDateTime>("closedAt");
    // Elements that fail to decode are dropped one by one. Absent or null gives an empty list,
    // while a value that is no array fails the whole record.
    out.labels = v.lossyList<Label>("labels");
    out.assignees = v.value<QStringList>("assignees", {});
    out.statusChanges = v.value<QList<StatusChange>>("statusChanges", {});
    out.weight = v.value<double>("weight", 0);
    out.url = v.value<QUrl>("url", {});
}

// Keys come out in the order of these calls, and WriterKeepsFieldOrderAndLeavesOutNone compares
// the bytes, so moving a line changes its result. An empty body and an absent closedAt are left
// out; a null closedAt is written as null, and zeros and empty lists are written too.
void toJson(json::Writer &w, const Issue &issue)
{
    w.beginObject();
    w.field("number", issue.number);
    w.field("title", issue.title);
    w.field("body", issue.body);
    w.field("comments", issue.comments);
    w.field("closedAt", issue.closedAt);
    w.field("labels", issue.labels);
    w.field("assignees", issue.assignees);
    w.field("statusChanges", issue.statusChanges);
    w.field("weight", issue.weight);
    w.field("url", issue.url);
    w.endObject();
}

// Wraps issues in one more level, so that failure paths have a key and an index in front of the
// field, as in issues[1].title. It is only decoded, hence no toJson.
struct Board
{
    QList<Issue> issues;
};

void fromJson(const json::Value &v, Board &out)
{
    out.issues = v.required<QList<Issue>>("issues");
}

// A REST reply, keys in snake_case.
struct RawSearchReply
{
    qint64 totalCount = 0;
    bool incompleteResults = false;
    QString nodeId;
    QUrl htmlUrl;
    QString links;
};

// Asks by camelCase names, which match a reply in snake_case only when it is parsed with
// KeyStyle::SnakeCase. With plain keys the first line already throws "totalCount: missing".
void fromJson(const json::Value &v, RawSearchReply &out)
{
    out.totalCount = v.required<qint64>("totalCount");
    out.incompleteResults = v.required<bool>("incompleteResults");
    out.nodeId = v.required<QString>("nodeId");
    out.htmlUrl = v.required<QUrl>("htmlUrl");
    // The index operator throws by itself when the key is missing, so no check is needed before
    // self is read. The leading underscore belongs to the name and is not folded away.
    out.links = v["_links"].required<QString>("self");
}

enum class State { Open, Closed };
// Used in both directions, and its order shows: a name that is not in the table fails with
// "expected one of OPEN, CLOSED", listed as they stand here.
constexpr json::EnumName<State> stateNames[] = {{State::Open, "OPEN"}, {State::Closed, "CLOSED"}};

void fromJson(const json::Value &v, State &out)
{
    out = json::decodeEnum(v, stateNames);
}

void toJson(json::Writer &w, State state)
{
    w.writeUtf8(json::enumName(state, stateNames));
}

// Builds whole seconds only; a test that needs milliseconds adds them to the result.
QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// The message of the DecodeError that `decodeIt` throws, or a note that it threw none.
template <typename F>
QString failureOf(F &&decodeIt)
{
    // Only DecodeError is caught. Any other exception leaves the helper and fails the test that
    // called it, instead of passing for a message.
    try {
        decodeIt();
    } catch (const json::DecodeError &error) {
        return error.message();
    }
    // Differs from every message the tests expect, so a decode that wrongly succeeds shows up as
    // an unequal comparison.
    return QStringLiteral("(no failure)");
}

// --- Decoding records --------------------------------------------------------------------------

TEST(JsonTest, FieldRulesForRequiredOptionalDefaultAndAbsentVersusNull)
{
    struct Case
    {
        const char *name;
        const char *json;
        std::optional<QString> body;
        int comments;
        // Unscoped inside the local struct, so that the cases and checks can write Case::Set. The
        // three values mirror the states of json::Presence.
        enum { Absent, Null, Set } closedAt;
    };
    // The last case also puts title before number, and expects a body that holds an empty text: ""
    // must not turn into nullopt as null does.
    const Case cases[] = {
        {"all set", R"({"number":7,"title":"T","body":"B","comments":3,"closedAt":"2024-03-01T10:00:00Z"})",
         QStringLiteral("B"), 3, Case::Set},
        {"all absent", R"({"number":7,"title":"T"})", std::nullopt, 0, Case::Absent},
        {"all null", R"({"number":7,"title":"T","body":null,"comments":null,"closedAt":null})", std::nullopt, 0,
         Case::Null},
        {"empty text is text", R"({"title":"T","number":7,"body":""})", QString(""), 0, Case::Absent},
    };
    for (const Case &c : cases) {
        // Adds the case's name to any failure in the loop body; without it a failed check would
        // not tell which row it came from.
        SCOPED_TRACE(c.name);
        const Issue issue = json::decode<Issue>(c.json);
        EXPECT_EQ(issue.number, 7);
        EXPECT_EQ(issue.title, QStringLiteral("T"));
        EXPECT_EQ(issue.body, c.body);
        EXPECT_EQ(issue.comments, c.comments);
        // Both questions are asked in each case, because a date that is set must answer no to
        // both, and an absent one must not pass for null.
        EXPECT_EQ(issue.closedAt.isAbsent(), c.closedAt == Case::Absent);
        EXPECT_EQ(issue.closedAt.isNull(), c.closedAt == Case::Null);
        if (c.closedAt == Case::Set) {
            // Stops the test here if there is no value, before the next line reads it.
            ASSERT_TRUE(issue.closedAt.hasValue());
            EXPECT_EQ(issue.closedAt.value(), utc(2024, 3, 1, 10, 0, 0));
        }
    }
}

TEST(JsonTest, FailuresNameTheKeyPathAndTheReason)
{
    // A valid element used as filler: the number of copies in front of the broken element fixes
    // the index that the message must name.
    const QByteArray good = R"({"number":1,"title":"a"})";
    struct Case
    {
        const char *name;
        QByteArray json;
        const char *message;
    };
    // In the first case three valid issues take the places 0 to 2, so the broken date lies in
    // issues[3], in the first of its status changes. When the top itself is of the wrong kind the
    // path is empty, and the message is the reason alone, without a colon.
    const Case cases[] = {
        {"a date deep in arrays",
         R"({"issues":[)" + good + R"(,)" + good + R"(,)" + good
             + R"(,{"number":4,"title":"d","statusChanges":[{"status":"x","at":"yesterday"}]}]})",
         "issues[3].statusChanges[0].at: expected a date"},
        {"a required key missing", R"({"issues":[)" + good + R"(,{"number":2}]})", "issues[1].title: missing"},
        {"null where text is required", R"({"issues":[{"number":2,"title":null}]})",
         "issues[0].title: expected a string"},
        {"a wrong kind in an optional field", R"({"issues":[{"number":2,"title":"t","body":5}]})",
         "issues[0].body: expected a string"},
        {"a wrong kind in a defaulted field", R"({"issues":[{"number":2,"title":"t","comments":"many"}]})",
         "issues[0].comments: expected an integer"},
        {"a list that is not one", R"({"issues":{}})", "issues: expected an array"},
        {"the top is not an object", R"([1,2])", "expected an object"},
        {"an element that is not an object", R"({"issues":[)" + good + R"(,7]})", "issues[1]: expected an object"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { json::decode<Board>(c.json); }), QString::fromUtf8(c.message));
    }
}

TEST(JsonTest, KeyPathsReadWhatTheyNameAndFailWithTheWholePath)
{
    const QByteArray good = R"({"number":1,"title":"a"})";
    // A case gives either a count or nothing in issues, or else a failure text; when failure is
    // set, issues is not looked at.
    struct Case
    {
        const char *name;
        QByteArray json;
        std::optional<qsizetype> issues; // how many were read; none: the walk ended early
        const char *failure = nullptr;
    };
    // A question mark after a step lets the walk end there with nothing when the value is null or
    // absent. With org?.board?.issues, {"org":{}} ends at board, while {"org":{"board":{}}} gets
    // past it and then needs issues, so it fails. The mark forgives no wrong kind: a board that is
    // an array is still an error.
    const Case cases[] = {
        {"every step there", R"({"org":{"board":{"issues":[)" + good + "," + good + "]}}}", 2},
        {"a step that may be null is null", R"({"org":null})", std::nullopt},
        {"a step that may be absent is absent", R"({"org":{}})", std::nullopt},
        {"a step that must be there is missing", R"({"org":{"board":{}}})", std::nullopt, "org.board.issues: missing"},
        {"a step that must be there is null", R"({"org":{"board":{"issues":null}}})", std::nullopt,
         "org.board.issues: expected an array"},
        {"a step that is no object", R"({"org":{"board":[]}})", std::nullopt, "org.board: expected an object"},
        {"a failure deep inside", R"({"org":{"board":{"issues":[)" + good + R"(,{"number":2}]}}})", std::nullopt,
         "org.board.issues[1].title: missing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const json::Document document = json::parse(c.json);
        if (c.failure) {
            EXPECT_EQ(failureOf([&] { json::at<"org?.board?.issues", QList<Issue>>(document.root()); }),
                      QString::fromUtf8(c.failure));
            // The read below would throw again for these cases, outside failureOf.
            continue;
        }
        const std::optional<QList<Issue>> read = json::at<"org?.board?.issues", QList<Issue>>(document.root());
        // Compares only how many issues were read, with nullopt for a walk that ended early; an
        // empty list would give 0 and so stay distinct from that.
        EXPECT_EQ(read ? std::optional(read->size()) : std::nullopt, c.issues);
    }

    // Without a step that may end the walk, the value itself; a missing first step is a failure.
    const json::Document counted = json::parse(R"({"search":{"issueCount":7}})");
    // Checked at compile time: a path with no optional step gives the plain type, so the caller
    // has no optional to unwrap.
    static_assert(std::is_same_v<decltype(json::at<"search.issueCount", qint64>(counted.root())), qint64>);
    // The extra parentheses are needed because the preprocessor would take the comma between the
    // template arguments for one between macro arguments.
    EXPECT_EQ((json::at<"search.issueCount", qint64>(counted.root())), 7);
    // The path in the message stops at the step that failed: viewer, not viewer.login.
    EXPECT_EQ(failureOf([&] { json::at<"viewer.login", QString>(counted.root()); }), QStringLiteral("viewer: missing"));
    // What a path says of itself.
    static_assert(json::KeyPath("organization?.projectV2").first() == "organization");
    // One marked step anywhere is enough for the walk to be able to end early, and first() gives
    // the step's name without its mark.
    static_assert(json::KeyPath("organization?.projectV2").mayEnd());
    static_assert(!json::KeyPath("search.issueCount").mayEnd());
}

TEST(JsonTest, NavigatedValuesKeepTheirPathAfterTheirParentsAreGone)
{
    // The third item spells its key idx, so that asking for id fails at index 2 while the two
    // before it decode.
    const json::Document document
        = json::parse(R"({"data":{"items":[{"id":1},{"id":2},{"idx":3}],"counts":{"a":1,"b":"two"}}})");
    // Each step's parent is a temporary; the path must survive it.
    const json::Value third = document.root()["data"]["items"][2];
    // Its second member is text, so reading the whole object as a map of int fails at counts.b and
    // not at counts.
    const json::Value counts = document.root()["data"]["counts"];

    EXPECT_EQ(failureOf([&] { third.required<qint64>("id"); }), QStringLiteral("data.items[2].id: missing"));
    EXPECT_EQ(failureOf([&] { counts.as<QMap<QString, int>>(); }),
              QStringLiteral("data.counts.b: expected an integer"));
    // Indexing throws at once for a place past the end or an unknown key; nothing has to be read
    // from the result first.
    EXPECT_EQ(failureOf([&] { document.root()["data"]["items"][5]; }), QStringLiteral("data.items[5]: missing"));
    EXPECT_EQ(failureOf([&] { document.root()["data"]["nodes"]; }), QStringLiteral("data.nodes: missing"));

    QList<qint64> ids;
    QString failure;
    // The catch lies inside the loop, so one bad element does not end the walk: ids 1 and 2 are
    // collected and the third leaves its message with the full path.
    for (const json::Value &item : document.root()["data"]["items"].elements()) {
        try {
            ids.push_back(item.required<qint64>("id"));
        } catch (const json::DecodeError &error) {
            failure = error.message();
        }
    }
    EXPECT_EQ(ids, (QList<qint64>{1, 2}));
    EXPECT_EQ(failure, QStringLiteral("data.items[2].id: missing"));

    // Only the names are taken here, in document order, so the text under b, which cannot be read
    // as an int, does no harm.
    QStringList keys;
    for (const json::Member &member : counts.members())
        keys.push_back(QString::fromUtf8(member.key.data(), qsizetype(member.key.size())));
    EXPECT_EQ(keys, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(counts.size(), 2);
    EXPECT_EQ(document.root()["data"]["items"].size(), 3);
}

TEST(JsonTest, FieldsAreFoundInAnyOrder)
{
    // Each value is its letter's place in the alphabet, which lets the loop work out the expected
    // number from the name: "c" gives 'c' - 'a' + 1 = 3.
    const json::Document document = json::parse(R"({"a":1,"b":2,"c":3,"d":4,"e":5})");
    const std::vector<std::vector<const char *>> orders = {
        {"a", "b", "c", "d", "e"}, {"e", "d", "c", "b", "a"}, {"c", "a", "e", "b", "d"}, {"e", "e", "a", "a", "c"}};
    for (const auto &order : orders) {
        // Each order goes through a root value of its own and then makes all its lookups on that
        // one value: forwards, backwards, mixed, and the same key twice in a row.
        const json::Value root = document.root();
        for (const char *name : order) {
            SCOPED_TRACE(name);
            EXPECT_EQ(root.required<int>(name), int(name[0] - 'a' + 1));
        }
        // A name that is not there must be reported as such after the other lookups, and the miss
        // must not keep the next line from finding b.
        EXPECT_FALSE(root.contains("f"));
        EXPECT_EQ(root.required<int>("b"), 2);
    }
}

TEST(JsonTest, WrongKindsAreNamed)
{
    struct Case
    {
        const char *name;
        const char *json;
        // A plain function pointer, so that one table can hold decoders for different types; each
        // row brings its own.
        QString (*decode)(const json::Value &);
        const char *message;
    };
    // Makes the decoder for one type. The type arrives as a std::type_identity tag, which costs no
    // value of that type, and the unary plus turns the lambda into a function pointer, which works
    // because it captures nothing.
    auto as = [](auto type) {
        using T = typename decltype(type)::type;
        return +[](const json::Value &v) {
            return failureOf([&] { v.required<T>("x"); });
        };
    };
    // Each row reads the key x, so a message starts with x and goes on from there: x[1] for the
    // second element of a list, x.k[1] for one inside a map's value. Null under a required text is
    // a wrong kind, whereas a key that is not there is "missing".
    const Case cases[] = {
        {"bool from a number", R"({"x":1})", as(std::type_identity<bool>{}), "x: expected a boolean"},
        {"integer from text", R"({"x":"1"})", as(std::type_identity<qint64>{}), "x: expected an integer"},
        {"double from text", R"({"x":"1.5"})", as(std::type_identity<double>{}), "x: expected a number"},
        {"text from a number", R"({"x":1})", as(std::type_identity<QString>{}), "x: expected a string"},
        {"text from null", R"({"x":null})", as(std::type_identity<QString>{}), "x: expected a string"},
        {"list from an object", R"({"x":{}})", as(std::type_identity<QStringList>{}), "x: expected an array"},
        {"map from a list", R"({"x":[]})", as(std::type_identity<QMap<QString, int>>{}), "x: expected an object"},
        {"record from text", R"({"x":"label"})", as(std::type_identity<Label>{}), "x: expected an object"},
        {"impossible date", R"({"x":"2024-02-30T10:00:00Z"})", as(std::type_identity<QDateTime>{}),
         "x: expected a date"},
        {"date with fractions", R"({"x":"2024-02-03T10:00:00.5Z"})", as(std::type_identity<QDateTime>{}),
         "x: expected a date"},
        {"date from a number", R"({"x":1700000000})", as(std::type_identity<QDateTime>{}), "x: expected a date"},
        {"broken URL", R"({"x":"http://[::1"})", as(std::type_identity<QUrl>{}), "x: expected a URL"},
        {"element of a list", R"({"x":["a",2]})", as(std::type_identity<QStringList>{}), "x[1]: expected a string"},
        {"value of a map", R"({"x":{"k":[true,1]}})", as(std::type_identity<QMap<QString, QList<bool>>>{}),
         "x.k[1]: expected a boolean"},
        {"unknown enum name", R"({"x":"MERGED"})", as(std::type_identity<State>{}),
         "x: expected one of OPEN, CLOSED"},
        {"missing member", R"({"y":1})", as(std::type_identity<int>{}), "x: missing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const json::Document document = json::parse(c.json);
        EXPECT_EQ(c.decode(document.root()), QString::fromUtf8(c.message));
    }
}

TEST(JsonTest, IntegersAreSixtyFourBitAndStrict)
{
    struct Case
    {
        const char *json;
        std::optional<qint64> value;
        const char *message;
    };
    // The limits of qint64 are read exactly, and one above the largest is "out of range", not a
    // wrong kind. 1.0 and 1e3 are refused although they are whole: a number written with a point
    // or an exponent is no integer here.
    const Case cases[] = {
        {"9223372036854775807", std::numeric_limits<qint64>::max(), nullptr},
        {"-9223372036854775808", std::numeric_limits<qint64>::min(), nullptr},
        {"-0", 0, nullptr},
        {"9223372036854775808", std::nullopt, "x: integer out of range"},
        {"18446744073709551615", std::nullopt, "x: integer out of range"},
        {"1.5", std::nullopt, "x: expected an integer"},
        {"1.0", std::nullopt, "x: expected an integer"},
        {"1e3", std::nullopt, "x: expected an integer"},
        {"true", std::nullopt, "x: expected an integer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // Wrapped in an object, so that the failures have a key to name.
        const json::Document document = json::parse(QByteArray(R"({"x":)") + c.json + "}");
        if (c.value)
            EXPECT_EQ(document.root().required<qint64>("x"), *c.value);
        else
            EXPECT_EQ(failureOf([&] { document.root().required<qint64>("x"); }), QString::fromUtf8(c.message));
    }

    // Narrower and unsigned types are range-checked against their own limits.
    const json::Document limits
        = json::parse(R"({"i32":2147483647,"over":2147483648,"under":-2147483649,"u64":18446744073709551615,"neg":-1})");
    // In this document over is the largest int plus one and under the smallest minus one; both fit
    // in 64 bits, so only the check against the narrower type can refuse them.
    const json::Value root = limits.root();
    EXPECT_EQ(root.required<int>("i32"), std::numeric_limits<int>::max());
    EXPECT_EQ(failureOf([&] { root.required<int>("over"); }), QStringLiteral("over: integer out of range"));
    EXPECT_EQ(failureOf([&] { root.required<int>("under"); }), QStringLiteral("under: integer out of range"));
    EXPECT_EQ(root.required<quint64>("u64"), std::numeric_limits<quint64>::max());
    // A negative number must fail rather than wrap round to a huge unsigned one.
    EXPECT_EQ(failureOf([&] { root.required<quint64>("neg"); }), QStringLiteral("neg: integer out of range"));
    // Doubles take integers too.
    EXPECT_EQ(root.required<double>("i32"), 2147483647.0);
    // The largest quint64 has no exact double; the value read and the literal both round to 2 to
    // the power of 64, so they are equal.
    EXPECT_EQ(root.required<double>("u64"), 18446744073709551615.0);
}

TEST(JsonTest, MalformedDocumentsAreDecodeErrors)
{
    // An open object, no text at all, a trailing comma, text after a complete value, an integer
    // one above the largest quint64, and a byte that is not UTF-8. The number fails in the parse
    // already, before any type is asked for.
    for (const char *text : {"{", "", "[1,]", "{\"a\":1} x", "[18446744073709551616]", "\"\xff\""}) {
        SCOPED_TRACE(text);
        try {
            json::parse(text);
            // Reached only if the parse returns; without it a malformed text that was accepted
            // would pass unnoticed.
            ADD_FAILURE() << "parsed";
        } catch (const AppError &error) {
            // Caught through the base class and then cast, which shows that a handler for AppError
            // sees these failures too. The path is empty, since no key has been reached, and only
            // the start of the message is compared, leaving the detail in parentheses open.
            const auto *decodeError = dynamic_cast<const json::DecodeError *>(&error);
            ASSERT_NE(decodeError, nullptr);
            EXPECT_TRUE(decodeError->path().isEmpty());
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("not valid JSON ("))) << error.what();
        }
    }
}

TEST(JsonTest, SnakeCaseKeysAnswerToCamelCaseNames)
{
    const QByteArray reply = R"({"total_count":12,"incomplete_results":true,"node_id":"I_1",
        "html_url":"https://example.test/o/r/issues/1","_links":{"self":"s"}})";
    // The key style belongs to the parse: the same fromJson reads either spelling, depending on
    // this argument.
    const RawSearchReply decoded = json::decode<RawSearchReply>(reply, json::KeyStyle::SnakeCase);
    EXPECT_EQ(decoded.totalCount, 12);
    EXPECT_TRUE(decoded.incompleteResults);
    EXPECT_EQ(decoded.nodeId, QStringLiteral("I_1"));
    EXPECT_EQ(decoded.htmlUrl, QUrl(QStringLiteral("https://example.test/o/r/issues/1")));
    EXPECT_EQ(decoded.links, QStringLiteral("s"));
    // Plain keys do not convert, and a failure names the key as the reply spells it.
    EXPECT_EQ(failureOf([&] { json::decode<RawSearchReply>(reply); }), QStringLiteral("totalCount: missing"));
    // The other keys are missing from this reply as well, but fromJson asks for totalCount first,
    // so its wrong kind is what gets reported.
    EXPECT_EQ(failureOf([&] {
                  json::decode<RawSearchReply>(R"({"total_count":"12"})", json::KeyStyle::SnakeCase);
              }),
              QStringLiteral("total_count: expected an integer"));

    struct Case
    {
        const char *key;
        const char *name;
        bool matches;
    };
    // With this style a key answers only to its folded form, so total_count no longer matches
    // itself. A run of underscores between words is one break (a__b is aB), while those at the
    // start or end stay (x_y_ is xY_). A key without a break between words is left alone, so
    // ALLCAPS keeps its capitals, whereas HTML_URL becomes htmlUrl.
    const Case cases[] = {
        {"total_count", "totalCount", true},   {"total_count", "total_count", false},
        {"id", "id", true},                    {"sha", "sh", false},
        {"_links", "_links", true},            {"_links", "links", false},
        {"trailing_", "trailing_", true},      {"x_y_", "xY_", true},
        {"a__b", "aB", true},                  {"user_id", "userID", false},
        {"html_url", "htmlUrl", true},         {"alreadyCamel", "alreadyCamel", true},
        {"sha_256", "sha256", true},           {"__", "__", true},
        // Each word's letters are folded: the first word lower case, later words capitalised.
        {"HTML_URL", "htmlUrl", true},         {"html_URL", "htmlURL", false},
        {"Node_Id", "nodeId", true},           {"_Foo_bar", "_fooBar", true},
        {"ALLCAPS", "ALLCAPS", true},          {"ALLCAPS", "allcaps", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.name);
        const json::Document document
            = json::parse(QByteArray("{\"") + c.key + "\":1}", json::KeyStyle::SnakeCase);
        // contains() answers false instead of throwing, so matching and non-matching rows share
        // one check.
        EXPECT_EQ(document.root().contains(c.name), c.matches);
    }
}

TEST(JsonTest, LossyElementsFailAloneInsteadOfFailingTheList)
{
    // Four labels: the second has a number for its name and the third is no object, so only the
    // first and the last can be read.
    const QByteArray text
        = R"({"number":1,"title":"t","labels":[{"name":"bug"},{"name":3},"stray",{"name":"ui","color":"f00"}]})";
    const Issue issue = json::decode<Issue>(text);
    EXPECT_EQ(issue.labels, (QList<Label>{{QStringLiteral("bug"), std::nullopt}, {QStringLiteral("ui"), QStringLiteral("f00")}}));

    const json::Document document = json::parse(text);
    // Unlike lossyList, a list of json::Lossy keeps a place for each element, holding either the
    // value or the error, so a caller can tell which ones failed and why.
    const auto lossy = document.root().required<QList<json::Lossy<Label>>>("labels");
    ASSERT_EQ(lossy.size(), 4);
    EXPECT_TRUE(lossy[0].value.has_value());
    EXPECT_FALSE(lossy[1].value.has_value());
    // The error's path starts at the list itself, [1].name, and does not mention the labels key
    // above it.
    EXPECT_EQ(lossy[1].error, QStringLiteral("[1].name: expected a string"));
    EXPECT_FALSE(lossy[2].value.has_value());
    EXPECT_EQ(lossy[2].error, QStringLiteral("[2]: expected an object"));
    EXPECT_EQ(lossy[3].value, (Label{QStringLiteral("ui"), QStringLiteral("f00")}));

    // The text "2" and the number 3.5 are dropped, as neither is an integer; 1 and 4 keep their
    // order.
    EXPECT_EQ(json::decodeLossy<qint64>(json::parse("[1,\"2\",3.5,4]").root()), (QList<qint64>{1, 4}));
    // Absent or null gives an empty list; something that is no list still fails.
    EXPECT_TRUE(json::decode<Issue>(R"({"number":1,"title":"t","labels":null})").labels.isEmpty());
    EXPECT_EQ(failureOf([] { json::decode<Issue>(R"({"number":1,"title":"t","labels":{}})"); }),
              QStringLiteral("labels: expected an array"));
}

// --- Writing -----------------------------------------------------------------------------------

TEST(JsonTest, WriterEscapesStrings)
{
    struct Case
    {
        QString text;
        QByteArray json;
    };
    const Case cases[] = {
        {QStringLiteral("plain"), R"("plain")"},
        {QStringLiteral("say \"hi\""), R"("say \"hi\"")"},
        {QStringLiteral("back\\slash/"), R"("back\\slash/")"},
        {QStringLiteral("line\nbreak\ttab\rcr"), R"("line\nbreak\ttab\rcr")"},
        {QString(QChar(0x01)) + QChar(0x1f) + QChar(0x08) + QChar(0x0c), R"("\u0001\u001f\b\f")"},
        {QString(QChar(0)), R"("\u0000")"},
        {QStringLiteral("\u00e9t\u00e9 \u20ac"), "\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac\""},
        {QString::fromUtf8("\xf0\x9f\x90\x9b"), "\"\xf0\x9f\x90\x9b\""},
        {QString(QChar(0xD800)) + u'x', "\"\xef\xbf\xbdx\""}, // a lone surrogate becomes U+FFFD
        {QString(), R"("")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        EXPECT_EQ(json::encode(c.text), c.json);
        // A lone surrogate has no UTF-8 form and does not read back; all other text goes through
        // the UTF-8 path to the same JSON, and reads back as it was.
        if (!c.text.contains(QChar(0xD800))) {
            EXPECT_EQ(json::encode(c.text.toUtf8()), c.json);
            EXPECT_EQ(json::decode<QString>(c.json), c.text);
        }
    }
    // Keys need the same escaping as values, whether they are given as UTF-8 or as a QString.
    json::Writer w;
    w.beginObject();
    w.key("we\"ird\n");
    w.writeInt(1);
    w.key(QStringLiteral("\u00fcber"));
    w.writeInt(2);
    w.endObject();
    // The literal is cut before "ber" because a hexadecimal escape takes in every hex digit that
    // follows, and b and e would be read as part of \xbc.
    EXPECT_EQ(w.take(), QByteArray("{\"we\\\"ird\\n\":1,\"\xc3\xbc" "ber\":2}"));
}

TEST(JsonTest, DoublesAreWrittenInShortestRoundTripForm)
{
    struct Case
    {
        double value;
        const char *json;
    };
    // A whole number has neither point nor exponent, so 1.0 gives 1, but negative zero is written
    // -0.0 so that its sign is kept. Infinity and NaN have no form in JSON and become null.
    const Case cases[] = {
        {0.1, "0.1"},
        {1e300, "1e+300"},
        {-0.0, "-0.0"},
        {0.0, "0"},
        {1.0, "1"},
        {-42.0, "-42"},
        {2.5, "2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {123456789012.75, "123456789012.75"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QByteArray written = json::encode(c.value);
        EXPECT_EQ(written, QByteArray(c.json));
        // Infinity and NaN were written as null, which is no number to read back.
        if (std::isfinite(c.value)) {
            const double back = json::decode<double>(written);
            // Compares the bits, because == holds 0.0 and -0.0 to be equal and would miss a lost
            // sign.
            EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << "read back as " << back;
        }
    }
    // Integers are written digit by digit at their limits; going through a double would round
    // these three.
    EXPECT_EQ(json::encode(std::numeric_limits<qint64>::min()), QByteArray("-9223372036854775808"));
    EXPECT_EQ(json::encode(std::numeric_limits<qint64>::max()), QByteArray("9223372036854775807"));
    EXPECT_EQ(json::encode(std::numeric_limits<quint64>::max()), QByteArray("18446744073709551615"));
    EXPECT_EQ(json::encode(-7), QByteArray("-7"));
}

TEST(JsonTest, WriterKeepsFieldOrderAndLeavesOutNone)
{
    Issue issue;
    issue.number = 9007199254740993; // not exact as a double
    issue.title = QStringLiteral("Crash \"on\" start");
    // Sets the null state, which must be written as null; left alone, the field would be absent
    // and its key left out.
    issue.closedAt = nullptr;
    issue.labels = {{QStringLiteral("bug"), std::nullopt}};
    issue.assignees = {QStringLiteral("ana")};
    // The milliseconds are cut off and not rounded: 10:00:00.999 is written as 10:00:00Z.
    issue.statusChanges = {{QStringLiteral("done"), utc(2024, 3, 1, 10, 0, 0).addMSecs(999)}};
    issue.url = QUrl(QStringLiteral("https://example.test/a b"));
    EXPECT_EQ(json::encode(issue),
              QByteArray(R"({"number":9007199254740993,"title":"Crash \"on\" start","comments":0,"closedAt":null,)"
                         R"("labels":[{"name":"bug"}],"assignees":["ana"],)"
                         R"("statusChanges":[{"status":"done","at":"2024-03-01T10:00:00Z"}],"weight":0,)"
                         R"("url":"https://example.test/a%20b"})"));

    // The first object sets the near cases side by side: fieldOrNull writes null for an empty
    // optional, field leaves out an absent Presence, and an invalid date is written as null. Raw
    // JSON goes in as it is, without quotes.
    json::Writer w;
    w.beginArray();
    w.beginObject();
    w.fieldOrNull("none", std::optional<int>());
    w.field("absent", json::Presence<int>());
    w.field("set", json::Presence<int>(3));
    w.field("empty", QStringList());
    w.field("when", QDateTime());
    w.field("raw", json::RawJson{"{\"k\":[1,2]}"});
    w.endObject();
    // A QHash has no fixed order, so the writer sorts its keys; the same content then gives the
    // same bytes, here a, b, c whatever the order of insertion.
    w.value(QHash<QString, int>{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}, {QStringLiteral("c"), 3}});
    w.value(std::map<QString, State>{{QStringLiteral("x"), State::Closed}});
    // The elements of std::vector<bool> are proxies and not bool, so they must still come out as
    // true and false.
    w.value(std::vector<bool>{true, false});
    w.value("text");
    w.writeNull();
    w.endArray();
    EXPECT_EQ(w.take(), QByteArray(R"([{"none":null,"set":3,"empty":[],"when":null,"raw":{"k":[1,2]}},)"
                                   R"({"a":1,"b":2,"c":3},{"x":"CLOSED"},[true,false],"text",null])"));
    // take() hands over the bytes and leaves the writer empty.
    EXPECT_TRUE(w.bytes().isEmpty());
}

TEST(JsonTest, RecordsRoundTrip)
{
    Issue issue;
    issue.number = std::numeric_limits<qint64>::max();
    issue.title = QStringLiteral("Tab\there, \u00e9, \U0001F41B and \\ \"quotes\"");
    issue.body = QStringLiteral("line one\nline two");
    issue.comments = -3;
    issue.closedAt = utc(1999, 12, 31, 23, 59, 59);
    issue.labels = {{QStringLiteral("bug"), QStringLiteral("d73a4a")}, {QStringLiteral("ui"), std::nullopt}};
    issue.assignees = {QStringLiteral("ana"), QStringLiteral("bo")};
    issue.statusChanges = {{QStringLiteral("todo"), utc(2024, 2, 29, 0, 0, 0)}};
    // The sum is not exactly 0.3, so the record compares equal only if each digit that matters was
    // written.
    issue.weight = 0.1 + 0.2;
    issue.url = QUrl(QStringLiteral("https://example.test/o/r/issues/1?x=1#c"));

    const QByteArray text = json::encode(issue);
    EXPECT_EQ(json::decode<Issue>(text), issue);

    // The default record with closedAt null: its empty title has to come back as an empty text,
    // its missing body as nullopt, and null must not come back as absent.
    Issue empty;
    empty.closedAt = nullptr;
    EXPECT_EQ(json::decode<Issue>(json::encode(empty)), empty);

    // The nullopt in the middle has to keep its place in the list. Left out, as an empty field of
    // a record is, it would make the list one element shorter.
    const QMap<QString, QList<std::optional<qint64>>> nested{{QStringLiteral("k"), {1, std::nullopt, -1}}};
    EXPECT_EQ((json::decode<QMap<QString, QList<std::optional<qint64>>>>(json::encode(nested))), nested);
    EXPECT_EQ(json::decode<State>(json::encode(State::Open)), State::Open);
}

TEST(JsonTest, UrlsReadBackAsWritten)
{
    // Texts with more than one #, an escaped #, or brackets in the fragment, where a URL's written
    // form may differ from the text it was read from.
    for (const char *text : {"https://example.test/o/r#frag#more", "relative#a#b#c", "https://example.test/#%23",
                             "https://example.test/?q=a#b", "https://example.test/p#f[x]"}) {
        // The text is put between quotes as it is, so the samples must hold no quote or backslash.
        // The comparison is between two URLs, not two spellings: what was written only has to read
        // as the same URL.
        const QUrl read = json::decode<QUrl>(QByteArray("\"") + text + "\"");
        const QByteArray written = json::encode(read);
        EXPECT_EQ(json::decode<QUrl>(written), read) << text << " written as " << written.constData();
    }
}

TEST(JsonTest, RawJsonPassesSubtreesThrough)
{
    // The spaces between the tokens are there to be dropped: a subtree is handed out in compact
    // form, with its strings still escaped.
    const json::Document document = json::parse(R"({ "keep" : [ 1 , 2.5 , { "b" : null , "s" : "a\"b" } ] ,"n":1})");
    EXPECT_EQ(document.root()["keep"].rawJson(), QByteArray(R"([1,2.5,{"b":null,"s":"a\"b"}])"));
    // Taken as RawJson, the subtree goes from one document into another with no record type to
    // describe it.
    const auto kept = document.root().required<json::RawJson>("keep");
    json::Writer w;
    w.beginObject();
    w.field("kept", kept);
    w.endObject();
    EXPECT_EQ(w.take(), QByteArray(R"({"kept":[1,2.5,{"b":null,"s":"a\"b"}]})"));
    // A default Value belongs to no document and still answers as null.
    EXPECT_EQ(json::Value().rawJson(), QByteArray("null"));
    EXPECT_TRUE(json::Value().isNull());
}

} // namespace

// Large documents get their parser buffers another way (see prepareParser in the codec): they
// read, fail and leave the thread's next parse exactly as small ones do.
TEST(JsonTest, LargeDocumentsReadFailAndHandOverLikeSmallOnes)
{
    constexpr int count = 200000; // about 10 MB
    QByteArray text = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += R"({"status":"Step )" + QByteArray::number(i) + R"(","at":"2024-03-01T10:00:00Z"})";
    }
    text += ']';
    // Guards the test itself: should the elements get shorter, the document might no longer count
    // as large and the rest would prove nothing.
    ASSERT_GT(text.size(), 8 * 1024 * 1024);

    for (const bool padded : {false, true}) {
        SCOPED_TRACE(padded);
        // A copy for each round, so that the room reserved in the second one does not change the
        // text used further down.
        QByteArray bytes = text;
        if (padded)
            json::reserveForParse(bytes);
        const auto changes = json::decode<QList<StatusChange>>(bytes);
        ASSERT_EQ(changes.size(), count);
        EXPECT_EQ(changes.front().status, QStringLiteral("Step 0"));
        EXPECT_EQ(changes.back().status, QStringLiteral("Step %1").arg(count - 1));
        EXPECT_EQ(changes.back().at, QDateTime(QDate(2024, 3, 1), QTime(10, 0), QTimeZone::utc()));
    }

    // Month 13 goes into the last date only, so the failure comes after 199999 good elements and
    // must name that index, [199999].at.
    QByteArray broken = text;
    broken.replace(broken.lastIndexOf("2024-03-01"), 10, "2024-13-01");
    try {
        json::decode<QList<StatusChange>>(broken);
        ADD_FAILURE() << "decoded";
    } catch (const json::DecodeError &error) {
        EXPECT_EQ(error.path(), QStringLiteral("[%1].at").arg(count - 1));
        EXPECT_EQ(error.reason(), QStringLiteral("expected a date"));
    }
    try {
        // Without its closing bracket the document fails in the parse and not in the decoding,
        // which is the other way a large one can end.
        json::parse(text.left(text.size() - 1));
        ADD_FAILURE() << "parsed";
    } catch (const json::DecodeError &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("not valid JSON ("))) << error.what();
    }

    // The thread's next small document is parsed as ever.
    const auto small = json::decode<QList<StatusChange>>(R"([{"status":"Done","at":"2024-03-02T00:00:00Z"}])");
    ASSERT_EQ(small.size(), 1);
    EXPECT_EQ(small.front().status, QStringLiteral("Done"));
}

// Bytes that say how much room lies behind them are parsed in place when it is enough and copied
// otherwise; either way the parse ends at their last byte, whatever follows it.
TEST(JsonTest, BytesWithTheirRoomAreParsedUpToTheirEnd)
{
    // A document large enough for its parser's buffers to be made another way (see prepareParser).
    QByteArray numbers = "[";
    // Two bytes for each number give about 1.2 million in all, above the 1 MB that is asserted
    // below. The 10 added at the end makes count + 1 elements and differs from all the single
    // digits.
    constexpr int count = 600000;
    for (int i = 0; i < count; ++i)
        numbers += QByteArray::number(i % 10) + ',';
    numbers += "10]";
    ASSERT_GT(numbers.size(), 1024 * 1024);
    struct Case
    {
        QByteArray document;
        // What the caller claims, not what is there: the buffer in the loop has the same room
        // behind it in each case, so 0 only tells the parser that it may not rely on it.
        qsizetype roomBehind;
    };
    const Case cases[] = {
        {R"({"status":"Open","at":"2024-03-01T10:00:00Z"})", 0},
        {R"({"status":"Open","at":"2024-03-01T10:00:00Z"})", json::roomForParse},
        {numbers, 0},
        {numbers, json::roomForParse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.document.size());
        SCOPED_TRACE(c.roomBehind);
        // What lies behind the document would make it invalid if it were read as part of it.
        QByteArray buffer = c.document + QByteArray(json::roomForParse, ']');
        // A view that ends with the document and owns nothing, so the buffer must live until the
        // decoding is done.
        const json::PaddedBytes bytes{QByteArrayView(buffer).first(c.document.size()), c.roomBehind};
        if (c.document.startsWith('{')) {
            const auto change = json::decode<StatusChange>(bytes);
            EXPECT_EQ(change.status, QStringLiteral("Open"));
        } else {
            const auto values = json::decode<QList<qint64>>(bytes);
            ASSERT_EQ(values.size(), count + 1);
            // The last of the repeated digits, 599999 % 10 = 9, followed by the 10 that closes the
            // list.
            EXPECT_EQ(values[count - 1], (count - 1) % 10);
            EXPECT_EQ(values.back(), 10);
        }
        // One byte short, the document lacks its closing bracket, and that very bracket is the
        // first byte behind the view. A parse that read on past its end would therefore find a
        // complete start instead of failing.
        EXPECT_THROW(json::parse(json::PaddedBytes{QByteArrayView(buffer).first(c.document.size() - 1), c.roomBehind}),
                     json::DecodeError);
    }
    // Nothing at all (an empty reply's body: a view of it has no bytes, not even an address) is
    // not JSON, and says so.
    EXPECT_THROW(json::parse(QByteArray()), json::DecodeError);
    // An empty view must fail whatever room it claims, so both ways of parsing are tried with it.
    EXPECT_THROW(json::parse(json::PaddedBytes{QByteArrayView(), 0}), json::DecodeError);
    EXPECT_THROW(json::parse(json::PaddedBytes{QByteArrayView(), json::roomForParse}), json::DecodeError);
}

namespace {

// `count` status changes named "<word> <i>", each a minute after the last from midnight of `day`.
QByteArray statusChanges(int count, const QByteArray &word, QDate day)
{
    // The word goes in unescaped, so it must hold nothing that JSON would escape. Element 61 of
    // "Step" reads "Step 61" at 01:01:00, which makes each element's text and time follow from its
    // index.
    QByteArray text = "[";
    const QDateTime start(day, QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += R"({"status":")" + word + ' ' + QByteArray::number(i) + R"(","at":")"
            + start.addSecs(60 * qint64(i)).toString(Qt::ISODate).toUtf8() + R"("})";
    }
    text += ']';
    return text;
}

// Every element of `changes` is the one statusChanges() wrote.
void expectStatusChanges(const QList<StatusChange> &changes, int count, const QString &word, QDate day)
{
    // Ends only this helper, not the test that calls it; it keeps the loop below from indexing
    // past a list that came out too short.
    ASSERT_EQ(changes.size(), count);
    const QDateTime start(day, QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < count; ++i) {
        // A plain comparison that stops at the first difference, since a check for each element
        // could print hundreds of thousands of failures for one fault.
        if (changes[i].status != QStringLiteral("%1 %2").arg(word).arg(i) || changes[i].at != start.addSecs(60 * qint64(i))) {
            ADD_FAILURE() << "element " << i << " reads " << changes[i].status.toStdString();
            return;
        }
    }
}

} // namespace

// A thread keeps the parser of a large document for its next one: a document parsed with it, smaller
// or larger, reads only its own bytes, and a document still alive keeps its own parser while another
// is parsed beside it.
TEST(JsonTest, LargeDocumentsParsedOneAfterAnotherReadOnlyTheirOwnBytes)
{
    const QDate first(2024, 3, 1);
    const QDate second(2025, 7, 9);
    // The words have the same length, so elements of equal index lie at nearly the same place in
    // each text. Bytes or positions left from another document could then still read as valid
    // elements, and only the word, the date or the count gives them away.
    const QByteArray large = statusChanges(220000, "Step", first);
    const QByteArray smaller = statusChanges(180000, "Turn", second);
    const QByteArray larger = statusChanges(260000, "Move", first);
    // Asserted for the smallest of the three, which covers the other two.
    ASSERT_GT(smaller.size(), 8 * 1024 * 1024);

    // One past an ordinary reply (about 3 MB) first, then ones large enough for huge pages.
    expectStatusChanges(json::decode<QList<StatusChange>>(statusChanges(60000, "Pace", second)), 60000,
                        QStringLiteral("Pace"), second);
    // Large, then smaller, then larger: the second leaves part of what the first filled unused,
    // and the third needs more than either had.
    expectStatusChanges(json::decode<QList<StatusChange>>(large), 220000, QStringLiteral("Step"), first);
    expectStatusChanges(json::decode<QList<StatusChange>>(smaller), 180000, QStringLiteral("Turn"), second);
    expectStatusChanges(json::decode<QList<StatusChange>>(larger), 260000, QStringLiteral("Move"), first);

    // Both documents are parsed before either is read, and the older one is read last, so it would
    // show if the second parse had written into its parser.
    const json::Document kept = json::parse(smaller);
    const json::Document beside = json::parse(large);
    expectStatusChanges(beside.root().as<QList<StatusChange>>(), 220000, QStringLiteral("Step"), first);
    expectStatusChanges(kept.root().as<QList<StatusChange>>(), 180000, QStringLiteral("Turn"), second);

    // A small document comes last, after two large ones that are still alive, and must hold its
    // single element only.
    const auto small = json::decode<QList<StatusChange>>(R"([{"status":"Done","at":"2024-03-02T00:00:00Z"}])");
    ASSERT_EQ(small.size(), 1);
    EXPECT_EQ(small.front().status, QStringLiteral("Done"));
}
