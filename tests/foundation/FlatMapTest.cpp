// The small sorted maps records hold: kept in name order whatever the order of inserting, and coded
// exactly as a QMap of the same entries is.
#include "foundation/FlatMap.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

// Collects the names in the order the map iterates them, so a comparison checks how the entries
// are laid out and not just that a lookup finds them.
QStringList keysOf(const FlatMap<int> &map)
{
    QStringList keys;
    for (const auto &[key, value] : map)
        keys.append(key);
    return keys;
}

// Puts a FlatMap under a named member, which gives a decoding failure an outer name to start its
// key path with.
struct Holder
{
    FlatMap<int> values;
    static constexpr auto fields = std::tuple{json::field("values", &Holder::values)};
};

} // namespace

TEST(FlatMapTest, KeepsNamesSortedAndOneValueEach)
{
    // The second b changes 2 to 3 without adding an entry, so three pairs leave two names.
    FlatMap<int> map{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}, {QStringLiteral("b"), 3}};
    EXPECT_EQ(keysOf(map), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(map.value(QStringLiteral("b")), 3) << "a name given twice keeps its last value";

    // The names go in at different places: c at the end, Z at the front since capitals sort before
    // small letters, ab between a and b. The last insert finds a already there and changes 1 to 6,
    // so the size is 2 + 3 = 5.
    map.insert(QStringLiteral("c"), 4);
    map.insert(QStringLiteral("Z"), 0);
    map.insert(QStringLiteral("ab"), 5);
    map.insert(QStringLiteral("a"), 6);
    EXPECT_EQ(keysOf(map), (QStringList{QStringLiteral("Z"), QStringLiteral("a"), QStringLiteral("ab"),
                                        QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(map.size(), 5);
    EXPECT_EQ(map.value(QStringLiteral("a")), 6);

    ASSERT_NE(map.get(QStringLiteral("ab")), nullptr);
    EXPECT_EQ(*map.get(QStringLiteral("ab")), 5);
    // A name that would stand between a and ab: the search stops beside a near match and must not
    // return it.
    EXPECT_EQ(map.get(QStringLiteral("aa")), nullptr);
    EXPECT_EQ(map.get(QStringLiteral("d")), nullptr) << "after the last name";
    EXPECT_FALSE(map.contains(QStringLiteral("A")));
    EXPECT_EQ(map.value(QStringLiteral("A"), -1), -1);

    // take() hands back the value and removes the entry; a second call finds nothing and gives the
    // int default, 0.
    EXPECT_EQ(map.take(QStringLiteral("ab")), 5);
    EXPECT_EQ(map.take(QStringLiteral("ab")), 0) << "gone";
    EXPECT_EQ(map.remove(QStringLiteral("Z")), 1);
    EXPECT_EQ(map.remove(QStringLiteral("Z")), 0);
    EXPECT_EQ(keysOf(map), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // Equality does not depend on the order the entries were given in. The next check differs in b
    // alone, 3 against 2.
    EXPECT_EQ(map, (FlatMap<int>{{QStringLiteral("c"), 4}, {QStringLiteral("a"), 6}, {QStringLiteral("b"), 3}}));
    EXPECT_NE(map, (FlatMap<int>{{QStringLiteral("c"), 4}, {QStringLiteral("a"), 6}, {QStringLiteral("b"), 2}}));
    EXPECT_EQ(qHash(map), qHash(FlatMap<int>{{QStringLiteral("b"), 3}, {QStringLiteral("c"), 4}, {QStringLiteral("a"), 6}}));
}

TEST(FlatMapTest, WritesAndReadsAsAQMapOfTheSameEntries)
{
    // Upper case, accents and a character outside the basic plane sort as QString's order has them.
    const QList<std::pair<QString, int>> entries{{QStringLiteral("émile"), 1}, {QStringLiteral("Zoë"), 2},
                                                 {QStringLiteral("zed"), 3},   {QStringLiteral("😀"), 4},
                                                 {QStringLiteral("ﬀ"), 5},     {QStringLiteral(""), 6}};
    FlatMap<int> flat;
    QMap<QString, int> map;
    for (const auto &[key, value] : entries) {
        flat.insert(key, value);
        map.insert(key, value);
    }
    // The QMap's text is the reference. Comparing bytes also catches entries written in another
    // order, which comparing decoded maps would miss.
    const QByteArray written = json::encode(map);
    EXPECT_EQ(json::encode(flat), written);
    EXPECT_EQ(json::decode<FlatMap<int>>(written), flat);
    EXPECT_EQ(json::encode(FlatMap<int>()), QByteArray("{}"));
    EXPECT_TRUE(json::decode<FlatMap<int>>("{}").isEmpty());

    // Out of order, and a name twice: sorted, the last value kept, as a QMap reads it.
    const QByteArray unordered = R"({"b":1,"a":2,"b":3})";
    const FlatMap<int> read = json::decode<FlatMap<int>>(unordered);
    EXPECT_EQ(keysOf(read), QStringList(json::decode<QMap<QString, int>>(unordered).keys()));
    EXPECT_EQ(read.value(QStringLiteral("b")), 3);
}

TEST(FlatMapTest, AFailureNamesTheMember)
{
    // A text that decodes gives "read", so a missing failure shows up as a wrong message.
    const auto failureOf = [](const char *json) {
        try {
            json::decode<Holder>(json);
        } catch (const json::DecodeError &error) {
            return error.message();
        }
        return QStringLiteral("read");
    };
    // A bad value is named by its key inside the map; when the map itself is no object, the path
    // ends at the member.
    EXPECT_EQ(failureOf(R"({"values":{"a":1,"b":"two"}})"), QStringLiteral("values.b: expected an integer"));
    EXPECT_EQ(failureOf(R"({"values":[1]})"), QStringLiteral("values: expected an object"));
}
