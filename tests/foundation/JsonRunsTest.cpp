// Large arrays and objects are decoded on several threads, in runs of consecutive elements or
// members: what comes out, and what fails, must be what one thread makes of the same document.
#include "foundation/Json.h"
#include "foundation/RecordsById.h"

#include "support/KindedValue.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <limits>
#include <map>
#include <thread>
#include <vector>

namespace {

struct Person
{
    QString login;
    std::optional<QString> name;

    friend bool operator==(const Person &, const Person &) = default;

    static constexpr auto fields = std::tuple{json::field("login", &Person::login), json::optional("name", &Person::name)};
    static constexpr json::Sharing sharing = json::Sharing::PerDocument;
};

struct Change
{
    QString status;
    QDateTime at;

    friend bool operator==(const Change &, const Change &) = default;

    static constexpr auto fields = std::tuple{json::field("status", &Change::status, json::sharedText),
                                              json::field("at", &Change::at)};
};

struct Entry
{
    QString id;
    qint64 number = 0;
    QString state;
    std::optional<Person> author;
    QList<Person> assignees;
    QList<Change> changes;
    QMap<QString, qint64> counts;
    json::Presence<QDateTime> closedAt;

    friend bool operator==(const Entry &, const Entry &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &Entry::id),
        json::field("number", &Entry::number),
        json::field("state", &Entry::state, json::sharedText),
        json::optional("author", &Entry::author),
        json::field("assignees", &Entry::assignees),
        json::field("changes", &Entry::changes),
        json::field("counts", &Entry::counts),
        json::presence("closedAt", &Entry::closedAt)};
};

// Every way a container of records is read.
struct Book
{
    QList<Entry> list;
    std::vector<Entry> vector;
    QMap<QString, Entry> map;
    std::map<QString, Entry> stdMap;
    QMap<QString, Entry> byId;

    friend bool operator==(const Book &, const Book &) = default;

    static constexpr auto fields = std::tuple{
        json::field("list", &Book::list),     json::field("vector", &Book::vector),
        json::field("map", &Book::map),       json::field("stdMap", &Book::stdMap),
        json::field("byId", &Book::byId, json::byId<Entry>)};
};

// A cache's top level: long lists side by side, each cut into runs of its elements.
struct Shelf
{
    QString name;
    QList<Entry> open;
    std::vector<Entry> closed;
    QMap<QString, Entry> byId;
    std::optional<qint64> matched;

    friend bool operator==(const Shelf &, const Shelf &) = default;

    static constexpr auto fields = std::tuple{
        json::field("name", &Shelf::name), json::field("open", &Shelf::open), json::field("closed", &Shelf::closed),
        json::field("byId", &Shelf::byId, json::byId<Entry>), json::optional("matched", &Shelf::matched)};
    static constexpr json::Decoding decoding = json::Decoding::MembersSideBySide;
};

// Records by their id, as the histories keep them.
struct History
{
    QMap<QString, Entry> entries;

    static constexpr auto fields = std::tuple{json::field("entries", &History::entries, json::byId<Entry>)};
};

// A board's item, in small: labels shared through their coding, and values of several kinds read by
// hand and shared as a whole, each one object naming its kind around a nested payload.
struct Label
{
    QString name;
    QString color;

    friend bool operator==(const Label &, const Label &) = default;

    static constexpr auto fields = std::tuple{json::field("name", &Label::name), json::field("color", &Label::color)};
};

struct Payload
{
    QString name;
    std::optional<qint64> position;
    QStringList names;
    bool on = false;

    friend bool operator==(const Payload &, const Payload &) = default;

    static constexpr auto fields = std::tuple{
        json::field("name", &Payload::name), json::optional("position", &Payload::position),
        json::defaulted("names", &Payload::names), json::defaulted("on", &Payload::on)};
};

using Cell = testsupport::Kinded<Payload>;

struct Row
{
    QString id;
    QList<Label> labels;
    QMap<QString, Cell> cells;

    friend bool operator==(const Row &, const Row &) = default;

    static constexpr auto fields = std::tuple{json::field("id", &Row::id),
                                              json::field("labels", &Row::labels, json::each(json::sharedRecord)),
                                              json::field("cells", &Row::cells)};
};

// The threshold for decoding on several threads, for one scope.
class ParallelFrom final
{
public:
    explicit ParallelFrom(std::size_t values)
        : m_previous(json::setParallelFrom(values))
    {
    }
    ~ParallelFrom() { json::setParallelFrom(m_previous); }
    ParallelFrom(const ParallelFrom &) = delete;
    ParallelFrom &operator=(const ParallelFrom &) = delete;

private:
    std::size_t m_previous;
};

constexpr std::size_t never = std::numeric_limits<std::size_t>::max();

using Counts = QMap<QString, int>;
using StdCounts = std::map<QString, int>;
using EntryMap = QMap<QString, Entry>;
using StdEntryMap = std::map<QString, Entry>;

QString idOf(int i)
{
    return QStringLiteral("e%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Entry `i`: people and states recur (shared texts and records), dates differ.
Entry entry(int i)
{
    static const QDateTime start(QDate(2024, 3, 1), QTime(9, 0), QTimeZone::utc());
    Entry e;
    e.id = idOf(i);
    e.number = 1000 + i;
    e.state = i % 3 == 0 ? QStringLiteral("CLOSED") : QStringLiteral("OPEN");
    if (i % 5 != 0)
        e.author = Person{QStringLiteral("user%1").arg(i % 40), i % 2 ? std::optional(QStringLiteral("Ü %1").arg(i % 40)) : std::nullopt};
    for (int a = 0; a < i % 4; ++a)
        e.assignees.push_back(Person{QStringLiteral("user%1").arg((i + a) % 40), std::nullopt});
    for (int c = 0; c < 1 + i % 3; ++c)
        e.changes.push_back(Change{c == 0 ? QStringLiteral("Todo") : QStringLiteral("Done"), start.addSecs(i * 3600 + c * 60)});
    e.counts.insert(QStringLiteral("comments"), i % 7);
    if (i % 4 == 0)
        e.counts.insert(QStringLiteral("reactions"), i);
    if (i % 3 == 0)
        e.closedAt = start.addDays(i);
    else if (i % 3 == 1)
        e.closedAt = nullptr;
    return e;
}

Book book(int count)
{
    Book b;
    for (int i = 0; i < count; ++i) {
        const Entry e = entry(i);
        b.list.push_back(e);
        b.vector.push_back(e);
        b.map.insert(e.id, e);
        b.stdMap.emplace(e.id, e);
        b.byId.insert(e.id, e);
    }
    return b;
}

template <typename T>
T decodeOnOneThread(const QByteArray &text)
{
    const ParallelFrom serial(never);
    return json::decode<T>(text);
}

// Decodes `text` splitting every array and object of two or more elements, and checks that
// `walks` of them were split.
template <typename T>
T decodeInRuns(const QByteArray &text, quint64 walks)
{
    const ParallelFrom always(0);
    const quint64 before = json::detail::walksInRuns();
    T decoded = json::decode<T>(text);
    EXPECT_EQ(json::detail::walksInRuns() - before, walks);
    return decoded;
}

template <typename T>
QString failureOf(const QByteArray &text)
{
    try {
        json::decode<T>(text);
    } catch (const json::DecodeError &error) {
        return error.message();
    }
    return QStringLiteral("decoded");
}

// `text` with the `nth` (from 0) occurrence of `what` replaced by `with`.
QByteArray replaced(QByteArray text, const QByteArray &what, int nth, const QByteArray &with)
{
    qsizetype at = -1;
    for (int i = 0; i <= nth; ++i)
        at = text.indexOf(what, at + 1);
    EXPECT_GE(at, 0) << what.toStdString();
    return at < 0 ? text : text.replace(at, what.size(), with);
}

} // namespace

TEST(JsonRuns, LargeArraysAndObjectsDecodeAsOnOneThread)
{
    const Book written = book(3000);
    const QByteArray text = json::encode(written);

    const Book serial = decodeOnOneThread<Book>(text);
    // The five containers of the book are split; what is inside an element stays with its thread.
    const Book inRuns = decodeInRuns<Book>(text, 5);
    EXPECT_EQ(serial, written);
    EXPECT_EQ(inRuns, written);
    ASSERT_EQ(inRuns.list.size(), 3000);
    EXPECT_EQ(inRuns.list.back(), entry(2999));
    EXPECT_EQ(inRuns.byId.firstKey(), idOf(0));
    EXPECT_EQ(inRuns.byId.lastKey(), idOf(2999));

    // At the default threshold a list of a few MB is split as well, and reads the same.
    QList<Change> changes;
    for (int i = 0; i < 60000; ++i)
        changes.push_back(entry(i % 3000).changes.front());
    const QByteArray many = json::encode(changes);
    const quint64 before = json::detail::walksInRuns();
    EXPECT_EQ(json::decode<QList<Change>>(many), changes);
    EXPECT_EQ(json::detail::walksInRuns() - before, 1u);
}

TEST(JsonRuns, AKeyWrittenTwiceKeepsItsLastValueAcrossRuns)
{
    // The repeated key falls in the first run and in the last.
    const QByteArray counts = R"({"a":1,"b":2,"c":3,"d":4,"a":5})";
    EXPECT_EQ(decodeOnOneThread<Counts>(counts), (Counts{{"a", 5}, {"b", 2}, {"c", 3}, {"d", 4}}));
    EXPECT_EQ(decodeInRuns<Counts>(counts, 1), decodeOnOneThread<Counts>(counts));
    EXPECT_EQ(decodeInRuns<StdCounts>(counts, 1), decodeOnOneThread<StdCounts>(counts));

    Entry first = entry(1);
    Entry last = entry(2);
    last.id = first.id;
    const QByteArray history = "{\"entries\":{\"" + first.id.toUtf8() + "\":" + json::encode(first) + ",\"" + idOf(7).toUtf8()
        + "\":" + json::encode(entry(7)) + ",\"" + first.id.toUtf8() + "\":" + json::encode(last) + "}}";
    const EntryMap expected{{first.id, last}, {idOf(7), entry(7)}};
    EXPECT_EQ(decodeOnOneThread<History>(history).entries, expected);
    // Only the history's object is split: what is inside an entry stays with its thread.
    EXPECT_EQ(decodeInRuns<History>(history, 1).entries, expected);
}

TEST(JsonRuns, TheFirstFailureInDocumentOrderIsReportedWithItsPath)
{
    const QByteArray text = json::encode(book(2000));
    struct Case
    {
        QByteArray broken;
        QString message;
    };
    // Occurrences counted from the start of the document: the list, the vector, the map, the
    // std::map and the history hold 2000 entries each, in that order.
    const QByteArray date = "\"2024-03-01T09:00:00Z\"";
    const Case cases[] = {
        // The very last element of the list.
        {replaced(text, R"("number":2999)", 0, R"("number":"2999")"), "list[1999].number: expected an integer"},
        // Two failures in the vector, in an early run and a late one: the early one counts.
        {replaced(replaced(text, R"("number":1003)", 1, R"("number":1.5)"), R"("number":2990)", 1, R"("number":null)"),
         "vector[3].number: expected an integer"},
        // A late one in the list and an earlier one in a later container: the list's comes first.
        {replaced(replaced(text, R"("number":2950)", 0, R"("number":{})"), R"("number":1001)", 2, R"("number":[])"),
         "list[1950].number: expected an integer"},
        // Entry 0 holds the date twice (its first change and its closing) in each container.
        {replaced(text, date, 2 * 2, "\"March\""), "map.e00000.changes[0].at: expected a date"},
        // An author of the std::map's whose shared record fails (the first key written counts).
        {replaced(text, R"({"id":"e01234","number":2234,)", 3, R"({"id":"e01234","number":2234,"author":{"name":"x"},)"),
         "stdMap.e01234.author.login: missing"},
        // The last entry of the history: 1333 of each container's entries are open.
        {replaced(text, R"("state":"OPEN")", 4 * 1333 + 1332, R"("state":7)"), "byId.e01999.state: expected a string"},
    };
    for (const Case &c : cases) {
        const QString serial = [&] {
            const ParallelFrom oneThread(never);
            return failureOf<Book>(c.broken);
        }();
        const QString inRuns = [&] {
            const ParallelFrom always(0);
            return failureOf<Book>(c.broken);
        }();
        EXPECT_EQ(serial, c.message);
        EXPECT_EQ(inRuns, c.message);
    }
}

Shelf shelf(int count)
{
    Shelf s;
    s.name = QStringLiteral("Ünï shelf");
    for (int i = 0; i < count; ++i) {
        const Entry e = entry(i);
        if (i % 2)
            s.open.push_back(e);
        else
            s.closed.push_back(e);
        if (i % 3 == 0)
            s.byId.insert(e.id, e);
    }
    s.matched = count * 2;
    return s;
}

TEST(JsonRuns, ARecordOfLongListsDecodesItsMembersSideBySide)
{
    const Shelf written = shelf(3000);
    const QByteArray text = json::encode(written);
    EXPECT_EQ(decodeOnOneThread<Shelf>(text), written);
    // The shelf's members are read side by side in one walk, its long lists in runs of their
    // elements; what is inside an element stays with its thread.
    const Shelf sideBySide = decodeInRuns<Shelf>(text, 1);
    EXPECT_EQ(sideBySide, written);
    ASSERT_EQ(sideBySide.closed.size(), 1500);
    EXPECT_EQ(sideBySide.closed.back(), entry(2998));
    // A record that does not ask for it is read by one thread, its lists split as they come.
    EXPECT_EQ(decodeInRuns<Book>(json::encode(book(200)), 5), book(200));

    // What one thread makes of members it does not know, a key written twice (the first counts) and a
    // member left out, side by side as well.
    const QByteArray odd = R"({"extra":[1,2],"name":"a","open":[],"name":"b","closed":[],"byId":{}})";
    Shelf expected;
    expected.name = QStringLiteral("a");
    EXPECT_EQ(decodeOnOneThread<Shelf>(odd), expected);
    EXPECT_EQ(decodeInRuns<Shelf>(odd, 1), expected);
    const QByteArray withMatched = R"({"name":"a","open":[],"closed":[],"byId":{},"matched":7})";
    expected.matched = 7;
    EXPECT_EQ(decodeInRuns<Shelf>(withMatched, 1), expected);

    // The first failure in document order is reported, with its path, and a missing member after
    // the walk.
    struct Case
    {
        QByteArray broken;
        QString message;
    };
    const Case cases[] = {
        {replaced(replaced(text, R"("number":2997)", 0, R"("number":"x")"), R"("number":1002)", 0, R"("number":[])"),
         "open[998].number: expected an integer"},
        {replaced(text, R"("number":1002)", 0, R"("number":[])"), "closed[1].number: expected an integer"},
        // Two failures in one list, in an early run of its elements and a late one.
        {replaced(replaced(text, R"("number":2981)", 0, R"("number":"x")"), R"("number":1011)", 0, R"("number":{})"),
         "open[5].number: expected an integer"},
        // A list that is not one is read whole, and fails as on one thread.
        {replaced(text, R"("open":[)", 0, R"("open":7,"other":[)"), "open: expected an array"},
        {replaced(text, R"("name":"Ünï shelf")", 0, R"("name":1)"), "name: expected a string"},
        // The largest members are read first, but the failure reported is still the first.
        {replaced(replaced(text, R"("name":"Ünï shelf")", 0, R"("name":1)"), R"("number":1002)", 0, R"("number":[])"),
         "name: expected a string"},
        {replaced(text, R"("closed":)", 0, R"("shut":)"), "closed: missing"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(failureOf<Shelf>(c.broken), c.message);
        const QString inRuns = [&] {
            const ParallelFrom always(0);
            return failureOf<Shelf>(c.broken);
        }();
        EXPECT_EQ(inRuns, c.message);
    }
}

// Row `i`: a few labels and values recur, with texts outside ASCII; neighbours differ in one place.
Row row(int i)
{
    static const QString names[] = {QStringLiteral("Ünïcode ✓"), QStringLiteral("🚀 launch"), QStringLiteral("plain")};
    Row r;
    r.id = QStringLiteral("r%1").arg(i);
    for (int l = 0; l < i % 3; ++l)
        r.labels.push_back(Label{names[(i + l) % 3], QStringLiteral("c%1").arg(l)});
    r.cells.insert(QStringLiteral("Status"), Cell{QStringLiteral("option"), Payload{names[i % 3], i % 4, {}, false}});
    r.cells.insert(QStringLiteral("Flags"),
                   Cell{QStringLiteral("options"), Payload{QString(), std::nullopt,
                                                           i % 2 ? QStringList{QStringLiteral("ab"), QStringLiteral("c")}
                                                                 : QStringList{QStringLiteral("a"), QStringLiteral("bc")},
                                                           i % 5 == 0}});
    if (i % 7 == 0)
        r.cells.insert(QStringLiteral("Ünï"), Cell{QStringLiteral("text"), Payload{QStringLiteral("row %1").arg(i % 20), std::nullopt, {}, false}});
    return r;
}

TEST(JsonRuns, ValuesSharedPerDocumentDecodeAsOnOneThread)
{
    QList<Row> written;
    for (int i = 0; i < 3000; ++i)
        written.push_back(row(i));
    const QByteArray text = json::encode(written);
    const auto serial = decodeOnOneThread<QList<Row>>(text);
    EXPECT_EQ(serial, written);
    EXPECT_EQ(decodeInRuns<QList<Row>>(text, 1), written);
    // Within one thread, an equal value is one decoding.
    EXPECT_EQ(serial[1].cells[QStringLiteral("Status")].payload.name.constData(),
              serial[13].cells[QStringLiteral("Status")].payload.name.constData());
    EXPECT_NE(serial[1].cells[QStringLiteral("Status")].payload.name.constData(),
              serial[4].cells[QStringLiteral("Status")].payload.name.constData());

    // The same broken value early and late: the early one is reported, in runs as on one thread.
    // Rows 2, 14, 26, … hold this value.
    const QByteArray value = R"({"option":{"name":"plain","position":2,)";
    const QByteArray broken = R"({"option":{"name":"plain","position":"x",)";
    const QByteArray twice = replaced(replaced(text, value, 200, broken), value, 10, broken);
    const QString expected = QStringLiteral("[122].cells.Status.option.position: expected an integer");
    EXPECT_EQ([&] {
        const ParallelFrom oneThread(never);
        return failureOf<QList<Row>>(twice);
    }(), expected);
    EXPECT_EQ([&] {
        const ParallelFrom always(0);
        return failureOf<QList<Row>>(twice);
    }(), expected);
}

TEST(JsonRuns, EmptyAndOneElementContainersStayOnOneThread)
{
    // An entry whose own lists and maps hold one element each.
    const Entry one = entry(9);
    const QByteArray element = json::encode(one);
    EXPECT_TRUE(decodeInRuns<QList<Entry>>("[]", 0).isEmpty());
    EXPECT_EQ(decodeInRuns<QList<Entry>>("[" + element + "]", 0), QList<Entry>{one});
    EXPECT_TRUE(decodeInRuns<std::vector<Entry>>("[]", 0).empty());
    EXPECT_TRUE(decodeInRuns<EntryMap>("{}", 0).isEmpty());
    EXPECT_EQ((decodeInRuns<StdEntryMap>("{\"x\":" + element + "}", 0)),
              (StdEntryMap{{QStringLiteral("x"), one}}));
    // Two are already split, one each.
    EXPECT_EQ(decodeInRuns<QList<Entry>>("[" + element + "," + element + "]", 1), (QList<Entry>{one, one}));
}

// Documents decoded at once on several threads share the helper threads: a decode that finds none
// free does its runs itself.
TEST(JsonRuns, DocumentsDecodedAtOnceShareTheHelpers)
{
    const Book written = book(1500);
    const QByteArray text = json::encode(written);
    const ParallelFrom always(0);
    std::vector<int> equal(6, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < equal.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                equal[t] += json::decode<Book>(text) == written ? 1 : 0;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(equal, std::vector<int>(6, 3));
}
