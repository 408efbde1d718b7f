// Records declared once: a table of fields drives decoding, encoding and hashing; each rule, each
// coding, sharing within a document, and the key paths of failures.
#include "foundation/Json.h"
#include "foundation/LazyUrl.h"

#include "support/KindedValue.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTimeZone>

namespace {

using ::qHash;

enum class Colour : quint8 { Red, Green };
// Ties each value to its text in JSON: "green" is read as Colour::Green, and Colour::Green is
// written as "green".
constexpr json::EnumName<Colour> colourNames[] = {{Colour::Red, "red"}, {Colour::Green, "green"}};
// The parameter has no name because its type alone matters: it selects this overload for Colour,
// whatever value is passed.
std::span<const json::EnumName<Colour>> enumNames(Colour)
{
    return colourNames;
}

// The element of Sample's lossy list. Both members are required, so a stamp with an unreadable
// date fails as a whole and the list drops it, rather than keeping it half read.
struct Stamp
{
    QDateTime at;
    Colour colour = Colour::Red;

    friend bool operator==(const Stamp &, const Stamp &) = default;

    static constexpr auto fields = std::tuple{json::field("at", &Stamp::at), json::field("colour", &Stamp::colour)};
};

// One member per rule.
struct Sample
{
    QString name;
    std::optional<QString> note;
    // Absent and null both read as nullopt, as for note, but an empty value is written as null
    // where an empty note is left out.
    std::optional<qint64> parent;
    // Keeps absent, null and a value as three states, so a null that was read is written back as
    // null and an absent member stays absent.
    json::Presence<QString> label;
    // Starts at 7 rather than 0, so a test can tell a default left alone from a 0 that was read.
    int count = 7;
    QList<Stamp> stamps;
    // Written when set and skipped when reading, so a value here does not survive a round trip.
    std::optional<QString> derived;

    friend bool operator==(const Sample &, const Sample &) = default;

    // The order of the entries is the order of the members in the encoded text, so moving one
    // changes the bytes the tests compare.
    static constexpr auto fields = std::tuple{
        json::field("name", &Sample::name),       json::optional("note", &Sample::note),
        json::orNull("parent", &Sample::parent),  json::presence("label", &Sample::label),
        json::defaulted("count", &Sample::count), json::lossy("stamps", &Sample::stamps),
        json::writeOnly("derived", &Sample::derived)};
};

struct Kept
{
    QString id;
    // Holds the members the table does not name as the text of one JSON object, or nothing at all
    // when there were none.
    json::ExtraMembers extra;

    friend bool operator==(const Kept &, const Kept &) = default;

    static constexpr auto fields = std::tuple{json::field("id", &Kept::id), json::extra(&Kept::extra)};
};

// Besides limiting what size may hold, these texts appear in the failure message in this order:
// "expected one of small, large". The match is exact, so "Small" is refused.
inline constexpr std::string_view sizes[] = {"small", "large"};

// One member per coding. A coding changes the form in JSON, not the C++ type: id is a plain QUuid,
// and its third argument settles how its text looks. json::each passes a coding on to the elements
// of a list or the values of a map, and leaves the map's names alone.
struct Coded
{
    QUuid id;
    QDateTime since;
    QString size;
    QList<QUuid> others;
    QMap<QString, QUuid> byName;
    // Kept as JSON text instead of being decoded into a type. The objectText coding still asks for
    // an object, so [1] is refused.
    std::optional<json::RawJson> settings;
    // A set has neither order nor duplicates: [6,2,4,2] is read as three days and written in
    // ascending order as [2,4,6].
    QSet<int> days;

    friend bool operator==(const Coded &, const Coded &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &Coded::id, json::uuidText),
        json::field("since", &Coded::since, json::referenceDate),
        json::field("size", &Coded::size, json::oneOf(sizes)),
        json::field("others", &Coded::others, json::each(json::uuidText)),
        json::field("byName", &Coded::byName, json::each(json::uuidText)),
        json::optional("settings", &Coded::settings, json::objectText),
        json::field("days", &Coded::days)};
};

struct Who
{
    QString login;
    std::optional<QString> name;

    friend bool operator==(const Who &, const Who &) = default;

    static constexpr auto fields = std::tuple{json::field("login", &Who::login), json::optional("name", &Who::name)};
    // Makes equal objects of one document come from one decoding. QString copies share their
    // buffer, so the tests recognise a shared record by the same constData() pointer, where
    // comparing values would show nothing.
    static constexpr json::Sharing sharing = json::Sharing::PerDocument;
};

// A shared record with numbers: an option of a board field, as a cache holds thousands of them.
struct Pick
{
    QString name;
    qint64 position = 0;
    std::optional<double> weight;

    friend bool operator==(const Pick &, const Pick &) = default;

    static constexpr auto fields = std::tuple{json::field("name", &Pick::name), json::field("position", &Pick::position),
                                              json::optional("weight", &Pick::weight)};
    static constexpr json::Sharing sharing = json::Sharing::PerDocument;
};

// A shared record with places of every kind inside it: a nested object, a list, a boolean.
struct Badge
{
    // Has no sharing member of its own. Inside a Badge, its text and count are part of what makes
    // two badges alike or different.
    struct Inner
    {
        QString text;
        std::optional<qint64> count;

        friend bool operator==(const Inner &, const Inner &) = default;

        static constexpr auto fields = std::tuple{json::field("text", &Inner::text),
                                                  json::optional("count", &Inner::count)};
    };

    QString name;
    std::optional<Inner> inner;
    QStringList names;
    // Null and false both decode to false here, yet the tests expect a badge with "on":null and
    // one with "on":false to be decoded separately: sharing goes by what the document says, not by
    // the value that results.
    bool on = false;
    std::optional<double> weight;

    friend bool operator==(const Badge &, const Badge &) = default;

    static constexpr auto fields = std::tuple{
        json::field("name", &Badge::name),        json::optional("inner", &Badge::inner),
        json::defaulted("names", &Badge::names),  json::defaulted("on", &Badge::on),
        json::optional("weight", &Badge::weight)};
    static constexpr json::Sharing sharing = json::Sharing::PerDocument;
};

// A value read by hand, shared as a whole.
using Choice = testsupport::Kinded<Badge::Inner>;

// Labels as a list of records that do not share themselves, shared through their coding.
struct Shelf
{
    QList<Badge::Inner> labels;

    static constexpr auto fields = std::tuple{json::field("labels", &Shelf::labels, json::each(json::sharedRecord))};
};

// Has both ways of sharing side by side: people are shared because Who asks for it, places because
// the json::sharedText coding is given to their elements.
struct Page
{
    qint64 totalCount = 0;
    QList<Who> people;
    QList<QString> places;

    // All three members are required, which is why the test documents give them even where they
    // are 0 or empty.
    static constexpr auto fields = std::tuple{json::field("totalCount", &Page::totalCount),
                                              json::field("people", &Page::people),
                                              json::field("places", &Page::places, json::each(json::sharedText))};
};

// An absent picture is nullopt, while an empty text is a picture that holds an empty QUrl.
struct Face
{
    std::optional<QUrl> picture;

    static constexpr auto fields = std::tuple{json::optional("picture", &Face::picture, json::sharedUrl)};
};

// A record with an irregular part written by hand around its table.
struct Versioned
{
    // Not in the table, so encoding leaves it out; fromJson() works it out from another member.
    int version = 0;
    QString text;

    static constexpr auto fields = std::tuple{json::field("text", &Versioned::text)};
};

// Runs the table first, then sets what the table cannot express. The version depends on whether v2
// is there; its value is not looked at. A failure in decodeFields() leaves by its exception,
// before version is set.
void fromJson(const json::Value &v, Versioned &out)
{
    json::decodeFields(v, out);
    out.version = v.contains("v2") ? 2 : 1;
}

struct Link
{
    LazyUrl url;

    static constexpr auto fields = std::tuple{json::field("url", &Link::url)};
};

// Gives the message with its key path, or "decoded" when nothing was thrown, so a text that is
// accepted by mistake shows as a mismatch. Other exceptions than DecodeError are passed on. The
// auto parameter takes lambdas as well as the std::function of a case table.
QString failureOf(const QByteArray &text, auto decodeAs)
{
    try {
        decodeAs(text);
    } catch (const json::DecodeError &error) {
        return error.message();
    }
    return QStringLiteral("decoded");
}

// The texts passed in end in Z and so give UTC times; without it Qt would read them as local time,
// and the result would depend on the machine's zone.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

TEST(JsonFields, EachRuleReadsAbsentNullAndPresentMembersAsItSays)
{
    // The shortest document that decodes: name is the one member whose rule insists on it.
    const Sample absent = json::decode<Sample>(R"({"name":"a"})");
    EXPECT_EQ(absent.note, std::nullopt);
    EXPECT_EQ(absent.parent, std::nullopt);
    EXPECT_TRUE(absent.label.isAbsent());
    EXPECT_EQ(absent.count, 7) << "an absent defaulted member keeps its initial value";
    EXPECT_TRUE(absent.stamps.isEmpty());

    // Null is accepted wherever the rule is not a plain field. Of these members label alone still
    // tells null from absent; note and parent become nullopt, and count keeps its 7.
    const Sample nulls = json::decode<Sample>(
        R"({"name":"a","note":null,"parent":null,"label":null,"count":null,"stamps":null,"derived":"x"})");
    EXPECT_EQ(nulls.note, std::nullopt);
    EXPECT_TRUE(nulls.label.isNull());
    EXPECT_EQ(nulls.count, 7);
    EXPECT_EQ(nulls.derived, std::nullopt) << "a write-only member is never read";

    // Of the three stamps one is left: "later" is no date and 7 is no object. The count of 0 has
    // to replace the initial 7, so a present zero is not mistaken for an absent member.
    const Sample full = json::decode<Sample>(
        R"({"name":"a","note":"n","parent":3,"label":"l","count":0,
            "stamps":[{"at":"2024-01-02T03:04:05Z","colour":"green"},{"at":"later","colour":"red"},7]})");
    EXPECT_EQ(full.note, QStringLiteral("n"));
    EXPECT_EQ(full.parent, 3);
    EXPECT_EQ(full.label.value(), QStringLiteral("l"));
    EXPECT_EQ(full.count, 0);
    EXPECT_EQ(full.stamps, (QList<Stamp>{{at("2024-01-02T03:04:05Z"), Colour::Green}}))
        << "elements that do not decode are dropped";
}

TEST(JsonFields, EachRuleWritesInTableOrder)
{
    Sample sample;
    sample.name = QStringLiteral("a");
    sample.derived = QStringLiteral("d");
    // An unset note and an absent label are left out, an unset parent is written as null, and
    // count and stamps are written even while they hold their initial values.
    EXPECT_EQ(json::encode(sample), QByteArray(R"({"name":"a","parent":null,"count":7,"stamps":[],"derived":"d"})"));

    sample.note = QStringLiteral("n");
    sample.parent = 3;
    // Assigning nullptr sets the null state, which is written; an absent label would leave no
    // member.
    sample.label = nullptr;
    sample.stamps = {{at("2024-01-02T03:04:05Z"), Colour::Green}};
    EXPECT_EQ(json::encode(sample),
              QByteArray(R"({"name":"a","note":"n","parent":3,"label":null,"count":7,)"
                         R"("stamps":[{"at":"2024-01-02T03:04:05Z","colour":"green"}],"derived":"d"})"));
    sample.label = QStringLiteral("l");
    // Reading ignores derived, so the record that comes back never has it. It must be unset here
    // for the two to compare equal.
    sample.derived.reset();
    const Sample read = json::decode<Sample>(json::encode(sample));
    EXPECT_EQ(read, sample);
}

TEST(JsonFields, FailuresNameTheKeyPath)
{
    const auto asSample = [](const QByteArray &text) { return json::decode<Sample>(text); };
    const auto asList = [](const QByteArray &text) { return json::decode<QList<Sample>>(text); };
    const auto asCoded = [](const QByteArray &text) { return json::decode<Coded>(text); };
    struct Case
    {
        QByteArray text;
        // The lambdas return different record types; a std::function returning void drops the
        // result, which lets one table hold them all.
        std::function<void(const QByteArray &)> decode;
        QString message;
    };
    // A text that decodes, with every required member in it. Each case below breaks one place, so
    // the message can come from that place alone.
    const QByteArray coded = R"({"id":"6F1C1A3E-0000-4000-8000-000000000001","since":0,"size":"small",)"
                             R"("others":[],"byName":{},"days":[]})";
    // A path joins names with dots and puts list positions in brackets, counted from 0: [1].label
    // is the label of the second element. A failure of the outermost value has no path. The
    // copies, QByteArray(coded), are needed because replace() changes the array it is called on.
    const Case cases[] = {
        {R"({"note":"n"})", asSample, QStringLiteral("name: missing")},
        {R"({"name":1})", asSample, QStringLiteral("name: expected a string")},
        {R"({"name":"a","parent":"3"})", asSample, QStringLiteral("parent: expected an integer")},
        {R"({"name":"a","count":"x"})", asSample, QStringLiteral("count: expected an integer")},
        {R"({"name":"a","stamps":{}})", asSample, QStringLiteral("stamps: expected an array")},
        {R"([{"name":"a"},{"name":"b","label":4}])", asList, QStringLiteral("[1].label: expected a string")},
        {"[]", asSample, QStringLiteral("expected an object")},
        {QByteArray(coded).replace("000000000001", "00000000000Z"), asCoded, QStringLiteral("id: expected a UUID")},
        {QByteArray(coded).replace(R"("since":0)", R"("since":"0")"), asCoded,
         QStringLiteral("since: expected a date")},
        {QByteArray(coded).replace("small", "Small"), asCoded,
         QStringLiteral("size: expected one of small, large")},
        {QByteArray(coded).replace(R"("others":[])", R"("others":["6F1C1A3E-0000-4000-8000-000000000001",1])"),
         asCoded, QStringLiteral("others[1]: expected a string")},
        {QByteArray(coded).replace(R"("byName":{})", R"("byName":{"x":"no"})"), asCoded,
         QStringLiteral("byName.x: expected a UUID")},
        {QByteArray(coded).replace(R"("days":[])", R"("days":[],"settings":[1])"), asCoded,
         QStringLiteral("settings: expected an object")},
        {QByteArray(coded).replace(R"("days":[])", R"("days":[2,"3"])"), asCoded,
         QStringLiteral("days[1]: expected an integer")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failureOf(c.text, c.decode), c.message) << c.text.constData();
}

TEST(JsonFields, MembersTheTableDoesNotNameAreKeptInOrderAndWrittenLast)
{
    // The known member stands between two unknown ones, so the kept text has to leave it out and
    // join what is on either side. The null nested inside later must survive as well.
    const Kept kept = json::decode<Kept>(R"({"later":[1,{"a":null}],"id":"k","more":"x"})");
    EXPECT_EQ(kept.id, QStringLiteral("k"));
    EXPECT_EQ(kept.extra.object, QByteArray(R"({"later":[1,{"a":null}],"more":"x"})"));
    EXPECT_EQ(json::encode(kept), QByteArray(R"({"id":"k","later":[1,{"a":null}],"more":"x"})"));
    // With no unknown members the text is empty rather than "{}", and encoding then adds nothing
    // after id.
    EXPECT_EQ(json::decode<Kept>(R"({"id":"k"})").extra.object, QByteArray());
    EXPECT_EQ(json::encode(Kept{QStringLiteral("k"), {}}), QByteArray(R"({"id":"k"})"));
    // Without an entry for them, unknown members are ignored.
    EXPECT_EQ(json::decode<Stamp>(R"({"at":"2024-01-02T03:04:05Z","colour":"red","x":1})").colour, Colour::Red);
}

TEST(JsonFields, CodingsReadAndWriteTheStoredForms)
{
    // What is written differs from this text in two places: id comes back in upper case, and days
    // comes back sorted, without its second 2.
    const QByteArray text = R"({"id":"6f1c1a3e-0000-4000-8000-000000000001","since":788572800.5,"size":"large",)"
                            R"("others":["00000000-0000-0000-0000-000000000000"],)"
                            R"("byName":{"b":"6F1C1A3E-0000-4000-8000-000000000002"},)"
                            R"("settings":{"x":[1,2]},"days":[6,2,4,2]})";
    const Coded coded = json::decode<Coded>(text);
    EXPECT_EQ(coded.id, QUuid::fromString(QStringLiteral("6F1C1A3E-0000-4000-8000-000000000001")));
    // The number counts seconds from the start of 1 January 2001 UTC: 788572800 / 86400 = 9127
    // days, which leads to 28 December 2025, and the remaining .5 is 500 milliseconds.
    EXPECT_EQ(coded.since, QDateTime(QDate(2025, 12, 28), QTime(0, 0, 0, 500), QTimeZone::utc()));
    // QUuid::fromString() also answers an unreadable text with the nil UUID, so the result alone
    // cannot tell a real nil from a failure. The strict coding has to accept this text and still
    // refuse broken ones.
    EXPECT_EQ(coded.others, QList<QUuid>{QUuid()});
    EXPECT_EQ(coded.days, (QSet<int>{2, 4, 6}));
    EXPECT_EQ(json::encode(coded),
              QByteArray(R"({"id":"6F1C1A3E-0000-4000-8000-000000000001","since":788572800.5,"size":"large",)"
                         R"("others":["00000000-0000-0000-0000-000000000000"],)"
                         R"("byName":{"b":"6F1C1A3E-0000-4000-8000-000000000002"},)"
                         R"("settings":{"x":[1,2]},"days":[2,4,6]})"));

    // Braces are read only leniently, and the nil UUID only strictly.
    struct Case
    {
        const char *text;
        bool lenient;
        // Whether decoding goes through without throwing; the UUID that was read is not compared.
        bool reads;
    };
    for (const Case &c : {Case{"{6F1C1A3E-0000-4000-8000-000000000001}", false, false},
                          Case{"{6F1C1A3E-0000-4000-8000-000000000001}", true, true},
                          Case{"00000000-0000-0000-0000-000000000000", true, false},
                          Case{"6F1C1A3E-0000-4000-8000-000000000001", true, true}}) {
        const QByteArray document = QByteArray("\"") + c.text + "\"";
        const json::Document parsed = json::parse(document);
        QUuid id;
        // Used directly on the root value, without a record around it, so both settings can be
        // tried on the same kind of text.
        const json::UuidText coding{c.lenient};
        if (c.reads)
            EXPECT_NO_THROW(coding.decode(parsed.root(), id)) << c.text;
        else
            EXPECT_THROW(coding.decode(parsed.root(), id), json::DecodeError) << c.text;
    }
}

TEST(JsonFields, RecordsSharedPerDocumentAreDecodedOnceForEqualTexts)
{
    const Page page = json::decode<Page>(R"({"totalCount":5,"people":[
        {"login":"ada","name":"Ada"},{"login":"ada"},{"login":"ada","name":"Ada"},{"login":"ada","name":null},
        {"login":"ada","name":""},{"name":"Ada","login":"ada"}],"places":["Oslo","Bergen","Oslo"]})");
    ASSERT_EQ(page.people.size(), 6);
    const Who named{QStringLiteral("ada"), QStringLiteral("Ada")};
    const Who unnamed{QStringLiteral("ada"), std::nullopt};
    // Six objects give three values: named at 0, 2 and 5, unnamed at 1 and 3, and an empty name at
    // 4. A null name reads like an absent one, and the order of the keys does not change the
    // value.
    EXPECT_EQ(page.people, (QList<Who>{named, unnamed, named, unnamed, Who{QStringLiteral("ada"), QString()}, named}));
    // Equal objects share their text; others only what they read alike.
    EXPECT_EQ(page.people[0].login.constData(), page.people[2].login.constData());
    // Both logins read "ada", but the objects differ and login has no shared coding of its own, so
    // each object brought its own text.
    EXPECT_NE(page.people[0].login.constData(), page.people[1].login.constData());
    EXPECT_EQ(page.places[0].constData(), page.places[2].constData());
    // Differing places must not share, which shows that the equal pointers above come from equal
    // texts.
    EXPECT_NE(page.places[0].constData(), page.places[1].constData());

    // A record that fails fails every time it is read, shared or not.
    EXPECT_EQ(failureOf(R"({"totalCount":1,"people":[{"name":"x"},{"name":"x"}],"places":[]})",
                        [](const QByteArray &text) { return json::decode<Page>(text); }),
              QStringLiteral("people[0].login: missing"));
    // Both objects begin with the same login. The second must not be taken for the first on that
    // account: its bad name has to be found, at position 1.
    EXPECT_EQ(failureOf(R"({"totalCount":1,"people":[{"login":"a"},{"login":"a","name":3}],"places":[]})",
                        [](const QByteArray &text) { return json::decode<Page>(text); }),
              QStringLiteral("people[1].name: expected a string"));
}

TEST(JsonFields, RecordsWithNumbersAreSharedOnlyWhenTheirNumbersAreEqual)
{
    // All eight have the same name, so the numbers alone can keep them apart. The table does not
    // name rank, so it has no effect on the value of the last one.
    const auto picks = json::decode<QList<Pick>>(R"([{"name":"P0","position":1},{"name":"P0","position":2},
        {"name":"P0","position":1},{"name":"P0","position":-1},{"name":"P0","position":1,"weight":0.5},
        {"name":"P0","position":1,"weight":-0.5},{"name":"P0","position":1,"weight":0.5},
        {"name":"P0","position":1,"weight":0.5,"rank":7}])");
    const QString p0 = QStringLiteral("P0");
    ASSERT_EQ(picks.size(), 8);
    EXPECT_EQ(picks, (QList<Pick>{{p0, 1, std::nullopt}, {p0, 2, std::nullopt}, {p0, 1, std::nullopt},
                                  {p0, -1, std::nullopt}, {p0, 1, 0.5}, {p0, 1, -0.5}, {p0, 1, 0.5}, {p0, 1, 0.5}}));
    // Equal texts and numbers share one decoding; a number apart, or a third number, does not.
    EXPECT_EQ(picks[0].name.constData(), picks[2].name.constData());
    EXPECT_EQ(picks[4].name.constData(), picks[6].name.constData());
    // Number 1 differs in position, 3 in its sign (-1 against 1), and 4 and 5 in having a weight
    // at all.
    for (const int other : {1, 3, 4, 5})
        EXPECT_NE(picks[0].name.constData(), picks[other].name.constData()) << other;
    EXPECT_NE(picks[4].name.constData(), picks[5].name.constData());
    // These two are equal as values, since rank is ignored, and yet the third number keeps them
    // from sharing a decoding.
    EXPECT_NE(picks[4].name.constData(), picks[7].name.constData());

    // A number out of range fails each time, never taken for a shared one.
    EXPECT_EQ(failureOf(R"([{"name":"P0","position":1},{"name":"P0","position":18446744073709551615},
                            {"name":"P0","position":18446744073709551615}])",
                        [](const QByteArray &text) { return json::decode<QList<Pick>>(text); }),
              QStringLiteral("[1].position: integer out of range"));
}

// Objects alike but for one place, each beside a copy of itself: every copy shares its twin's
// decoding, and nothing is taken for a neighbour that differs in one place only.
TEST(JsonFields, NestedRecordsAreSharedOnlyWhenEveryPlaceIsEqual)
{
    // Neighbours are picked to be easily confused. ["ab","c"], ["a","bc"] and ["abc"] have the
    // same letters and differ in where a text ends; others differ in false against null, in a
    // count of 1, 2 or null, in 1 against 1.5, or in ü against u.
    const QByteArray objects[] = {
        R"({"name":"a","names":["ab","c"]})",
        R"({"name":"a","names":["a","bc"]})",
        R"({"name":"a","names":["abc"]})",
        R"({"name":"a","names":[]})",
        R"({"name":"a","on":true})",
        R"({"name":"a","on":false})",
        R"({"name":"a","on":null})",
        R"({"name":"a","inner":{"text":"x"}})",
        R"({"name":"a","inner":{"text":"x","count":1}})",
        R"({"name":"a","inner":{"text":"x","count":2}})",
        R"({"name":"a","inner":{"text":"x","count":null}})",
        R"({"name":"a","inner":null})",
        R"({"name":"a","weight":1})",
        R"({"name":"a","weight":1.5})",
        R"({"name":"Ünï ✓ 🚀","inner":{"text":"ü"}})",
        R"({"name":"Ünï ✓ 🚀","inner":{"text":"u"}})",
    };
    QByteArray list = "[";
    for (const QByteArray &object : objects)
        list += object + "," + object + ",";
    // Every object was followed by a comma, so the last comma is overwritten with the closing
    // bracket.
    list.back() = ']';
    const auto badges = json::decode<QList<Badge>>(list);
    ASSERT_EQ(badges.size(), 2 * qsizetype(std::size(objects)));
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        // Decoded from a document of its own, where there is no neighbour to be mixed up with;
        // this is the reference for both copies in the list.
        const Badge alone = json::decode<Badge>(objects[i]);
        EXPECT_EQ(badges[2 * i], alone) << objects[i].constData();
        EXPECT_EQ(badges[2 * i + 1], alone) << objects[i].constData();
        EXPECT_EQ(badges[2 * i].name.constData(), badges[2 * i + 1].name.constData()) << objects[i].constData();
        // Copies of object i stand at 2i and 2i + 1, so 2i - 1 is the second copy of the object
        // before: for i = 3 the twins are 6 and 7, and 5 belongs to object 2. The first object has
        // none before it, and the index would be -1.
        if (i > 0) {
            EXPECT_NE(badges[2 * i].name.constData(), badges[2 * i - 1].name.constData()) << objects[i].constData();
        }
    }

    // A value read by hand and a record shared through its coding, alike.
    const auto choices = json::decode<QList<Choice>>(R"([{"pick":{"text":"Ü"}},{"pick":{"text":"Ü"}},
        {"pick":{"text":"Ü","count":3}},{"flag":{"text":"Ü"}},{"pick":{"text":"Ü"}}])");
    const Badge::Inner u{QStringLiteral("Ü"), std::nullopt};
    EXPECT_EQ(choices, (QList<Choice>{{QStringLiteral("pick"), u}, {QStringLiteral("pick"), u},
                                      {QStringLiteral("pick"), {QStringLiteral("Ü"), 3}},
                                      {QStringLiteral("flag"), u}, {QStringLiteral("pick"), u}}));
    // Other values stand between these two, so sharing has to reach further back than the value
    // read just before.
    EXPECT_EQ(choices[0].payload.text.constData(), choices[4].payload.text.constData());
    EXPECT_NE(choices[0].payload.text.constData(), choices[2].payload.text.constData());
    // The payloads are equal and the kinds are not. The value is shared as a whole, so pick and
    // flag are decoded apart.
    EXPECT_NE(choices[0].payload.text.constData(), choices[3].payload.text.constData());
    const Shelf shelf = json::decode<Shelf>(R"({"labels":[{"text":"bug"},{"text":"ux"},{"text":"bug"}]})");
    ASSERT_EQ(shelf.labels.size(), 3);
    EXPECT_EQ(shelf.labels[0].text, QStringLiteral("bug"));
    EXPECT_EQ(shelf.labels[1].text, QStringLiteral("ux"));
    // Inner does not ask to be shared, so this equality comes from the json::sharedRecord coding
    // in Shelf's table.
    EXPECT_EQ(shelf.labels[0].text.constData(), shelf.labels[2].text.constData());
    EXPECT_EQ(json::encode(shelf), R"({"labels":[{"text":"bug"},{"text":"ux"},{"text":"bug"}]})");

    // A failure is never kept: the same broken value fails wherever it is read, the first counts.
    EXPECT_EQ(failureOf(R"([{"pick":{"text":"a"}},{"pick":{"text":1}},{"pick":{"text":1}}])",
                        [](const QByteArray &text) { return json::decode<QList<Choice>>(text); }),
              QStringLiteral("[1].pick.text: expected a string"));
    // The text is required, so {"count":1} fails. The same object follows at position 2, but the
    // first failure ends the reading and is the one reported.
    EXPECT_EQ(failureOf(R"({"labels":[{"text":"a"},{"count":1},{"count":1}]})",
                        [](const QByteArray &text) { return json::decode<Shelf>(text); }),
              QStringLiteral("labels[1].text: missing"));
}

TEST(JsonFields, SnakeCaseKeysAnswerToTheTablesNames)
{
    // The table says totalCount and the document total_count. The key style is given with the
    // call, so one record can read both spellings.
    const Page page = json::decode<Page>(R"({"total_count":2,"people":[],"places":[]})", json::KeyStyle::SnakeCase);
    EXPECT_EQ(page.totalCount, 2);
}

TEST(JsonFields, AHandWrittenPartWrapsTheTable)
{
    EXPECT_EQ(json::decode<Versioned>(R"({"text":"t","v2":true})").version, 2);
    const Versioned first = json::decode<Versioned>(R"({"text":"t"})");
    EXPECT_EQ(first.version, 1);
    EXPECT_EQ(first.text, QStringLiteral("t"));
    // Encoding follows the table alone, so neither version nor v2 appears.
    EXPECT_EQ(json::encode(first), QByteArray(R"({"text":"t"})"));
}

TEST(JsonFields, HashesComeFromTheTableAndAgreeWithEquality)
{
    Sample a;
    a.name = QStringLiteral("a");
    Sample b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    // Equal records must also hash alike under a seed, since hashed containers such as QSet pass
    // one.
    EXPECT_EQ(qHash(a, 42), qHash(b, 42));
    // An optional that holds an empty string is not an unset one. Equality does not require
    // unequal values to hash apart; these checks ask for more, that the state of a member goes
    // into the hash and not just its text.
    b.note = QString();
    EXPECT_NE(qHash(a), qHash(b)) << "absent and empty hash apart";
    b = a;
    b.label = nullptr;
    EXPECT_NE(qHash(a), qHash(b)) << "absent and null hash apart";
    b = a;
    b.stamps = {{at("2024-01-02T03:04:05Z"), Colour::Green}};
    EXPECT_NE(qHash(a), qHash(b));

    // The first two are equal and become one entry; the third has an empty name rather than none,
    // and stays.
    const QSet<Who> people{Who{QStringLiteral("ada"), std::nullopt}, Who{QStringLiteral("ada"), std::nullopt},
                           Who{QStringLiteral("ada"), QString()}};
    EXPECT_EQ(people.size(), 2);
}

// Texts of every length up to past what is compared word by word, a few longer than the blocks the
// document's memory keeps its copies in, each beside near-copies that differ in one byte: equal texts
// share one QString, the near-copies keep their own.
TEST(JsonFields, SharedTextsAreToldApartByEveryByteAndSharedWhenEqual)
{
    QList<QByteArray> texts;
    // The lengths stand on both sides of 8, 16 and 32, such as 7, 8 and 9, so that a comparison by
    // words meets full words alone, words with a few bytes left over, and texts shorter than a
    // word.
    for (const int length : {1, 2, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 96, 97, 20000, 40000}) {
        QByteArray base(length, 'a');
        // Fills the text with small letters that depend on both place and length: length 2 gives
        // "cj", from 2 and 9. Since 7 and 26 have no common factor, the pattern repeats only after
        // 26 letters.
        for (int i = 0; i < length; ++i)
            base[i] = char('a' + (i * 7 + length) % 26);
        texts.push_back(base);
        // The first, middle and last byte, so a comparison that skips either end or the middle is
        // caught.
        for (const int at : {0, length / 2, length - 1}) {
            QByteArray variant = base;
            variant[at] = char(variant[at] == 'Z' ? 'Y' : 'Z');
            // For length 1 the three places are all 0 and give the same variant. Listed more than
            // once, it would share its QString with itself, and the check that different texts
            // have different pointers would fail.
            if (!texts.contains(variant))
                texts.push_back(variant);
        }
    }
    QByteArray document = R"({"totalCount":0,"people":[],"places":[)";
    // Writes the whole list twice in the same order, so text i comes again at i + texts.size()
    // with many others in between. The sum round + i is 0 just for the very first text, which
    // takes no comma before it.
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < texts.size(); ++i)
            document += (round + i == 0 ? "\"" : ",\"") + texts[i] + '"';
    }
    document += "]}";

    const Page page = json::decode<Page>(document);
    ASSERT_EQ(page.places.size(), 2 * texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString &first = page.places[i];
        const QString &again = page.places[i + texts.size()];
        EXPECT_EQ(first, QString::fromLatin1(texts[i])) << i;
        EXPECT_EQ(again.constData(), first.constData()) << texts[i].left(40).constData();
        // Compares with all the earlier texts, so each pair is checked once. The second round
        // needs no such loop, as its pointers were just found equal to those of the first.
        for (qsizetype j = 0; j < i; ++j)
            EXPECT_NE(first.constData(), page.places[j].constData()) << texts[i].left(40).constData();
    }
}

// Thousands of distinct texts and shared records, more than one block of kept copies: each reads
// back as written, and only equal ones are shared.
TEST(JsonFields, ManyDistinctSharedTextsAndRecordsStayApart)
{
    // Written twice over, this gives 6000 people and 6000 places in one document.
    constexpr int distinct = 3000;
    QByteArray document = R"({"totalCount":0,"people":[)";
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < distinct; ++i)
            document += (round + i == 0 ? "" : ",") + QByteArray(R"({"login":"person-)") + QByteArray::number(i)
                + R"(","name":"Person number )" + QByteArray::number(i) + R"("})";
    }
    document += R"(],"places":[)";
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < distinct; ++i)
            document += (round + i == 0 ? "" : ",") + QByteArray(R"("place number )") + QByteArray::number(i) + '"';
    }
    document += "]}";

    const Page page = json::decode<Page>(document);
    ASSERT_EQ(page.people.size(), 2 * distinct);
    ASSERT_EQ(page.places.size(), 2 * distinct);
    for (int i = 0; i < distinct; ++i) {
        const Who expected{QStringLiteral("person-%1").arg(i), QStringLiteral("Person number %1").arg(i)};
        // Compares the values as well as the pointers: a record handed out for the wrong object
        // could still be shared consistently, and only its content would show it.
        EXPECT_EQ(page.people[i], expected);
        EXPECT_EQ(page.people[i + distinct], expected);
        EXPECT_EQ(page.people[i + distinct].login.constData(), page.people[i].login.constData());
        EXPECT_EQ(page.places[i], QStringLiteral("place number %1").arg(i));
        EXPECT_EQ(page.places[i + distinct].constData(), page.places[i].constData());
        // Looks at the direct neighbour alone; all pairs would be 3000 * 2999 / 2 = 4498500
        // comparisons for each list. The first entry has no neighbour before it.
        if (i > 0) {
            EXPECT_NE(page.people[i].login.constData(), page.people[i - 1].login.constData());
            EXPECT_NE(page.places[i].constData(), page.places[i - 1].constData());
        }
    }
}

TEST(JsonFields, AddressesThatRecurAreParsedOncePerDocument)
{
    const auto faces = json::decode<QList<Face>>(R"([{"picture":"https://example.test/a%20b?v=4"},{},
        {"picture":"https://example.test/c"},{"picture":"https://example.test/a%20b?v=4"},{"picture":""}])");
    ASSERT_EQ(faces.size(), 5);
    // QUrl's default tolerant parsing turns the space into %20, so this is the same address as the
    // one in the document.
    EXPECT_EQ(faces[0].picture, QUrl(QStringLiteral("https://example.test/a b?v=4")));
    EXPECT_EQ(faces[1].picture, std::nullopt);
    EXPECT_EQ(faces[2].picture, QUrl(QStringLiteral("https://example.test/c")));
    EXPECT_EQ(faces[3].picture, faces[0].picture);
    EXPECT_EQ(faces[4].picture, QUrl());
    // The same text gives the very same address; another text its own.
    EXPECT_FALSE(faces[0].picture->isDetached());
    EXPECT_TRUE(faces[2].picture->isDetached());
    EXPECT_EQ(json::encode(faces),
              QByteArray(R"([{"picture":"https://example.test/a%20b?v=4"},{},{"picture":"https://example.test/c"},)"
                         R"({"picture":"https://example.test/a%20b?v=4"},{"picture":""}])"));

    // A text that is no address fails each time it is read, at its own place.
    for (const char *text : {R"([{"picture":"https://example.test/a"},{"picture":"https://exa mple.test/"}])",
                             R"([{"picture":"https://example.test/"},{"picture":7}])"}) {
        // The good address at position 0 shows that the failure belongs to the second element. A
        // number gets the same message as a text that cannot be parsed.
        EXPECT_EQ(failureOf(text, [](const QByteArray &bytes) { return json::decode<QList<Face>>(bytes); }),
                  QStringLiteral("[1].picture: expected a URL"))
            << text;
    }
    // With json::Lossy a failed element keeps its place and carries an error instead of a value,
    // so the list still has three entries. The two equal bad texts each report their own position,
    // so the first message is not reused.
    const auto some = json::decode<QList<json::Lossy<Face>>>(
        R"([{"picture":"https://exa mple.test/"},{"picture":"https://exa mple.test/"},{"picture":"https://example.test/"}])");
    ASSERT_EQ(some.size(), 3);
    EXPECT_EQ(some[0].error, QStringLiteral("[0].picture: expected a URL"));
    EXPECT_EQ(some[1].error, QStringLiteral("[1].picture: expected a URL"));
    EXPECT_FALSE(some[1].value.has_value());
    EXPECT_EQ(some[2].value->picture, QUrl(QStringLiteral("https://example.test/")));
}

TEST(JsonFields, LazyUrlsKeepTheirTextUntilAsked)
{
    struct Case
    {
        QByteArray text;
        QByteArray encoded;
    };
    // Text that is already encoded comes back as it was, %20 and %2F included. An é in the path
    // becomes its UTF-8 bytes, %C3%A9, while in the host it takes the xn-- form.
    const Case cases[] = {
        {R"({"url":"https://github.com/acme/api/pull/42?x=1&y=%20#c"})", "https://github.com/acme/api/pull/42?x=1&y=%20#c"},
        {R"({"url":"https://example.test/é/a%20b"})", "https://example.test/%C3%A9/a%20b"},
        {R"({"url":""})", ""},
        // Longer than one block of the quick check, with an escape and with other text in the first.
        {R"({"url":"https://a%2Fb.example.test/acme/sync-worker/pull/219?v=4"})",
         "https://a%2Fb.example.test/acme/sync-worker/pull/219?v=4"},
        {R"({"url":"https://examplé.test/acme/sync-worker/pull/219?v=4"})",
         "https://xn--exampl-gva.test/acme/sync-worker/pull/219?v=4"},
    };
    for (const Case &c : cases) {
        const Link link = json::decode<Link>(c.text);
        EXPECT_EQ(link.url.encoded(), c.encoded);
        EXPECT_EQ(link.url, QUrl::fromEncoded(c.encoded));
        // The encoded form has to be readable itself and lead to the same address, or a stored
        // link would change each time it is saved.
        EXPECT_EQ(json::decode<Link>(json::encode(link)).url, link.url);
    }
    // Refused are a space, a bar or a brace, a % not followed by two hex digits, and a value that
    // is no text. The long addresses have the bad place near the start, in the middle or at the
    // very end, where "%2" is cut short.
    for (const char *text : {R"({"url":"https://example.test/a b"})", R"({"url":"https://example.test/a|b"})",
                             R"({"url":"https://example.test/%zz"})", R"({"url":3})",
                             R"({"url":"https://ex|mple.test/acme/sync-worker/pull/219"})",
                             R"({"url":"https://example.test/a%zzcme/sync-worker/pull/219"})",
                             R"({"url":"https://example.test/acme/s{nc-worker/pull/219"})",
                             R"({"url":"https://example.test/acme/sync-worker/pull/219%2"})"}) {
        EXPECT_EQ(failureOf(text, [](const QByteArray &bytes) { return json::decode<Link>(bytes); }),
                  QStringLiteral("url: expected a URL"))
            << text;
    }
    // A character outside the encoded form, early or late in a long address, is never kept as it
    // stands: the address is parsed (and written encoded) or refused.
    for (const char *outside : {"\\\"", "<", ">", "\\\\", "^", "`", "{", "|", "}", " ", "\x7f", "\\u0001"}) {
        // Position 3 falls inside the scheme, 20 between host and path, and 40 inside the word
        // pull.
        for (const int at : {3, 20, 40}) {
            QByteArray address = "https://example.test/acme/sync-worker/pull/219?v=4";
            address.insert(at, outside);
            const QByteArray text = R"({"url":")" + address + R"("})";
            SCOPED_TRACE(text.constData());
            // Both outcomes are allowed, since they depend on the character and its place: a space
            // may be refused where another character is encoded.
            try {
                const Link link = json::decode<Link>(text);
                // toUrl() gives a QUrl, whose own encoding is the measure for the text the link
                // would write.
                EXPECT_EQ(link.url.encoded(), link.url.toUrl().toEncoded());
                EXPECT_NE(link.url.encoded(), address);
            } catch (const json::DecodeError &error) {
                EXPECT_EQ(error.message(), QStringLiteral("url: expected a URL"));
            }
        }
    }

    // A QUrl made by tolerant parsing accepts the space that is refused in a document, and the
    // link then gives the encoded form.
    const LazyUrl fromUrl = QUrl(QStringLiteral("https://example.test/a b"));
    EXPECT_EQ(fromUrl.encoded(), QByteArray("https://example.test/a%20b"));
    EXPECT_EQ(fromUrl.toString(), QUrl(QStringLiteral("https://example.test/a b")).toString());
    // A space and %20 give the same address here, so both links must hash alike, whichever way the
    // address was spelled.
    EXPECT_EQ(qHash(fromUrl), qHash(LazyUrl(QUrl(QStringLiteral("https://example.test/a%20b")))));
}
