// Arranging a board's items: groups by each kind of field with the "No <field>" group and the
// empty groups of a field's options, the order of groups, item order by a view's sort keys, the
// option colours and what an item opens as.
#include "boards/BoardLayout.h"

#include "support/QtPrinters.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using boardlayout::Group;

// Checks the boardlayout functions on small boards and items built in memory, with no store or
// network. The helpers make a fixed board and items whose ids and titles are easy to read, and
// names() and ids() flatten results into string lists that compare and print well. Groups and
// sorted lists hold pointers to items, so a test keeps its item list in a local that outlives the
// result. The sort tests share one set of items and one table of expected orders, which a one-off
// sort and a reused ItemOrder must both meet.
QDateTime day(int year, int month, int d)
{
    return QDateTime(QDate(year, month, d), QTime(0, 0), QTimeZone::utc());
}

// The id is made from the name, so "A" becomes "id-A" and cannot be mistaken for the name in a
// result. The start is passed for iterations and left unset for single-select options.
BoardOption option(const QString &name, std::optional<QDateTime> start = {})
{
    return BoardOption{.id = QStringLiteral("id-") + name, .name = name, .color = {}, .start = start, .description = {}, .duration = {}};
}

// The board that the grouping tests look fields up on. Fields such as "Due" and "Missing" are left
// out of it on purpose of those tests, so adding a field here can change what they check.
Board sampleBoard()
{
    Board board;
    board.number = 3;
    // Sprint 2 stands before Sprint 1 although it starts two weeks later. A result that merely
    // kept the stored option order would therefore fail the iteration test. Note and Estimate have
    // no options, so they have no empty groups to offer.
    board.boardFields = {
        BoardField{.id = QStringLiteral("F1"), .name = QStringLiteral("Status"), .dataType = QStringLiteral("SINGLE_SELECT"),
                   .options = {option(QStringLiteral("A")), option(QStringLiteral("B")), option(QStringLiteral("C"))},
                   .iterationDuration = {}},
        BoardField{.id = QStringLiteral("F2"), .name = QStringLiteral("Sprint"), .dataType = QStringLiteral("ITERATION"),
                   .options = {option(QStringLiteral("Sprint 2"), day(2025, 3, 17)), option(QStringLiteral("Sprint 1"), day(2025, 3, 3))},
                   .iterationDuration = 14},
        BoardField{.id = QStringLiteral("F3"), .name = QStringLiteral("Note"), .dataType = QStringLiteral("TEXT"), .options = {},
                   .iterationDuration = {}},
        BoardField{.id = QStringLiteral("F4"), .name = QStringLiteral("Estimate"), .dataType = QStringLiteral("NUMBER"),
                   .options = {}, .iterationDuration = {}},
    };
    return board;
}

// The title follows from the id, so item "1" is titled "Item 1"; the reference test relies on
// this. The kind is not set here and keeps BoardItem's default, which that same test expects to
// open as an issue.
BoardItem item(const QString &id, FlatMap<IssueFieldValue> values = {})
{
    BoardItem made;
    made.id = id;
    made.title = QStringLiteral("Item ") + id;
    made.values = std::move(values);
    return made;
}

QStringList names(const QList<Group> &groups)
{
    QStringList result;
    for (const Group &group : groups)
        result.append(group.name);
    return result;
}

// Turns item pointers into their ids in the same order, so a comparison checks membership and
// order together. The pointers are followed, so the items must still exist.
QStringList ids(const QList<const BoardItem *> &items)
{
    QStringList result;
    for (const BoardItem *entry : items)
        result.append(entry->id);
    return result;
}

// Has to spell the name of the first field in sampleBoard(), because it serves both as the key of
// an item's value and as the field to group by.
const QString status = QStringLiteral("Status");

TEST(BoardLayoutGroupsTest, NoFieldGivesOneUnnamedGroupEvenOfNothing)
{
    const QList<BoardItem> items{item(QStringLiteral("1")), item(QStringLiteral("2"))};
    // Without a field there are no options to add empty groups from, so asking for empty groups
    // changes nothing and the items stay together in their own order.
    const QList<Group> all = boardlayout::groups(boardlayout::pointers(items), std::nullopt, sampleBoard(), true);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().name, QString());
    EXPECT_FALSE(all.first().value.has_value());
    EXPECT_EQ(ids(all.first().items), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    // The single group is there even with no items and with empty groups not asked for. With a
    // field the same call gives no group at all, as the next test shows.
    const QList<Group> none = boardlayout::groups({}, std::nullopt, sampleBoard(), false);
    ASSERT_EQ(none.size(), 1);
    EXPECT_TRUE(none.first().items.isEmpty());
}

TEST(BoardLayoutGroupsTest, AnEmptyListHasNoGroupsUnlessEmptyOnesAreAskedFor)
{
    EXPECT_TRUE(boardlayout::groups({}, status, sampleBoard(), false).isEmpty());
    // With no items, the three groups can come only from the field's options. There is no "No
    // Status" group, since no item lacks a value.
    const QList<Group> columns = boardlayout::groups({}, status, sampleBoard(), true);
    EXPECT_EQ(names(columns), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    for (const Group &group : columns)
        EXPECT_TRUE(group.items.isEmpty()) << group.name.toStdString();
    // An empty group still carries a value, made from the option's name and its position in the
    // field. C is the third option, so its position is 2.
    EXPECT_EQ(columns.at(2).value, IssueFieldValue::option(QStringLiteral("C"), 2));
    // A field without options adds nothing, and neither does one the board does not have.
    EXPECT_TRUE(boardlayout::groups({}, QStringLiteral("Note"), sampleBoard(), true).isEmpty());
    EXPECT_TRUE(boardlayout::groups({}, QStringLiteral("Missing"), sampleBoard(), true).isEmpty());
}

TEST(BoardLayoutGroupsTest, SingleSelectFollowsTheFieldsOptionOrderWithTheEmptyOnesAndNoValueLast)
{
    // Two items share B and one has no status, which leaves A and C without items.
    const QList<BoardItem> items{
        item(QStringLiteral("1"), {{status, IssueFieldValue::option(QStringLiteral("B"), 1)}}),
        item(QStringLiteral("2")),
        item(QStringLiteral("3"), {{status, IssueFieldValue::option(QStringLiteral("B"), 1)}}),
    };
    const QList<Group> grouped = boardlayout::groups(boardlayout::pointers(items), status, sampleBoard(), false);
    // Only groups with items are left: B with items 1 and 3 in list order, then "No Status" with
    // item 2. The last group has no value, which tells it from a group for a real one.
    EXPECT_EQ(names(grouped), (QStringList{QStringLiteral("B"), QStringLiteral("No Status")}));
    EXPECT_EQ(ids(grouped.first().items), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_FALSE(grouped.last().value.has_value());

    // The same items with empty groups asked for: A and C appear at their option positions around
    // B, and the group without a value stays behind C.
    const QList<Group> columns = boardlayout::groups(boardlayout::pointers(items), status, sampleBoard(), true);
    EXPECT_EQ(names(columns), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("No Status")}));
    EXPECT_TRUE(columns.at(0).items.isEmpty());
    EXPECT_EQ(columns.at(1).items.size(), 2);
}

TEST(BoardLayoutGroupsTest, IterationsOrderByStartAndEmptyOnesCarryTheirStart)
{
    const QString sprint = QStringLiteral("Sprint");
    const QList<BoardItem> items{
        item(QStringLiteral("1"), {{sprint, IssueFieldValue::iteration(QStringLiteral("Sprint 2"), day(2025, 3, 17))}}),
    };
    // Sprint 2 comes from the item and Sprint 1 is added from the options. Sprint 1 goes first
    // because 3 March is before 17 March, though it is second in the field's options.
    const QList<Group> columns = boardlayout::groups(boardlayout::pointers(items), sprint, sampleBoard(), true);
    EXPECT_EQ(names(columns), (QStringList{QStringLiteral("Sprint 1"), QStringLiteral("Sprint 2")}));
    // The start is part of an iteration's value, so the added group must take it from the option
    // to be ordered and compared like one made from an item.
    EXPECT_EQ(columns.first().value, IssueFieldValue::iteration(QStringLiteral("Sprint 1"), day(2025, 3, 3)));
    EXPECT_TRUE(columns.first().items.isEmpty());
}

TEST(BoardLayoutGroupsTest, TextNumberAndBuiltInFieldsGroupByTheirDisplayText)
{
    // Assignees and repository are members of the item and not entries in its values, and
    // sampleBoard() has no field for either. Grouping by them must therefore read the item itself.
    BoardItem withAssignees = item(QStringLiteral("1"), {{QStringLiteral("Estimate"), IssueFieldValue::number(5)}});
    withAssignees.assignees = {Person{.login = QStringLiteral("mara"), .name = {}, .avatarUrl = {}}};
    withAssignees.repo = QStringLiteral("acme/app");
    const QList<BoardItem> items{
        withAssignees,
        item(QStringLiteral("2"), {{QStringLiteral("Estimate"), IssueFieldValue::number(2)}}),
        item(QStringLiteral("3"), {{QStringLiteral("Note"), IssueFieldValue::text(QStringLiteral("b"))}}),
        item(QStringLiteral("4"), {{QStringLiteral("Note"), IssueFieldValue::text(QStringLiteral("A"))}}),
    };
    // All the groupings below use these four items, and each value is held by just one of them, so
    // the "No" group collects the rest. When asked for "note", the last group is "No note": the
    // heading repeats the name as it was asked for, not as the board spells it.
    const auto all = boardlayout::pointers(items);
    // Numbers by value, not as text; the items without one last.
    EXPECT_EQ(names(boardlayout::groups(all, QStringLiteral("Estimate"), sampleBoard(), true)),
              (QStringList{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("No Estimate")}));
    // Texts ignoring letter case.
    EXPECT_EQ(names(boardlayout::groups(all, QStringLiteral("note"), sampleBoard(), false)),
              (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("No note")}));
    // Only item 1 has an assignee and a repository, so items 2 to 4 fall into the last group both
    // here and in the next check.
    EXPECT_EQ(names(boardlayout::groups(all, QStringLiteral("Assignees"), sampleBoard(), false)),
              (QStringList{QStringLiteral("mara"), QStringLiteral("No Assignees")}));
    EXPECT_EQ(names(boardlayout::groups(all, QStringLiteral("Repository"), sampleBoard(), false)),
              (QStringList{QStringLiteral("acme/app"), QStringLiteral("No Repository")}));
}

TEST(BoardLayoutGroupsTest, DatesGroupByDayInTimeOrder)
{
    // The sample board has no such field, so the groups come from the items' values alone, and
    // asking for empty ones adds nothing.
    const QString due = QStringLiteral("Due");
    const QList<BoardItem> items{
        item(QStringLiteral("1"), {{due, IssueFieldValue::date(day(2025, 12, 1))}}),
        item(QStringLiteral("2"), {{due, IssueFieldValue::date(day(2025, 2, 1))}}),
        item(QStringLiteral("3"), {{due, IssueFieldValue::date(day(2025, 12, 1))}}),
    };
    // Items 1 and 3 share 1 December and item 2 has 1 February. That makes two groups, with
    // February first although December comes first in the list.
    const QList<Group> grouped = boardlayout::groups(boardlayout::pointers(items), due, sampleBoard(), true);
    ASSERT_EQ(grouped.size(), 2);
    EXPECT_EQ(grouped.at(0).value, IssueFieldValue::date(day(2025, 2, 1)));
    // Compared with displayText() and not with a written-out date, so the test does not depend on
    // how dates are worded.
    EXPECT_EQ(grouped.at(0).name, IssueFieldValue::date(day(2025, 2, 1)).displayText());
    EXPECT_EQ(ids(grouped.at(1).items), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
}

TEST(BoardLayoutGroupsTest, EqualDisplayTextsShareTheFirstItemsValue)
{
    // A text and an option that both display as "B". Groups are told apart by display text, so the
    // differing kinds do not split them.
    const QList<BoardItem> items{
        item(QStringLiteral("1"), {{status, IssueFieldValue::text(QStringLiteral("B"))}}),
        item(QStringLiteral("2"), {{status, IssueFieldValue::option(QStringLiteral("B"), 1)}}),
    };
    const QList<Group> grouped = boardlayout::groups(boardlayout::pointers(items), status, sampleBoard(), false);
    ASSERT_EQ(grouped.size(), 1);
    // The group keeps the value of the item that opened it, here the text of item 1. With the
    // items swapped it would be the option.
    EXPECT_EQ(grouped.first().value, IssueFieldValue::text(QStringLiteral("B")));
    EXPECT_EQ(grouped.first().items.size(), 2);
}

TEST(BoardLayoutGroupsTest, ATextReadingLikeTheNoValueGroupJoinsIt)
{
    // Item 1 has the text "No Status" and item 2 has no status, so both lead to the same heading.
    // Item 3 gives a second group to order against.
    const QList<BoardItem> textFirst{
        item(QStringLiteral("1"), {{status, IssueFieldValue::text(QStringLiteral("No Status"))}}),
        item(QStringLiteral("2")),
        item(QStringLiteral("3"), {{status, IssueFieldValue::option(QStringLiteral("C"), 2)}}),
    };
    QList<Group> grouped = boardlayout::groups(boardlayout::pointers(textFirst), status, sampleBoard(), false);
    ASSERT_EQ(grouped.size(), 2);
    // The joined group carries the text value: it sorts among the values, not last.
    EXPECT_EQ(names(grouped), (QStringList{QStringLiteral("C"), QStringLiteral("No Status")}));
    EXPECT_EQ(grouped.last().items.size(), 2);
    EXPECT_TRUE(grouped.last().value.has_value());

    // Items 2, 1 and 3: now the item without a value opens the shared group. The names come out in
    // the same order as before, so it is the missing value checked below that tells the two cases
    // apart.
    const QList<BoardItem> noValueFirst{textFirst.at(1), textFirst.at(0), textFirst.at(2)};
    grouped = boardlayout::groups(boardlayout::pointers(noValueFirst), status, sampleBoard(), false);
    EXPECT_EQ(names(grouped), (QStringList{QStringLiteral("C"), QStringLiteral("No Status")}));
    EXPECT_FALSE(grouped.last().value.has_value());
}

TEST(BoardLayoutGroupsTest, GroupOrder)
{
    // Two groups without a value and two with option values, to cover each pairing that the order
    // has to decide.
    const Group a{QStringLiteral("a"), std::nullopt, {}};
    const Group b{QStringLiteral("b"), std::nullopt, {}};
    const Group high{QStringLiteral("High"), IssueFieldValue::option(QStringLiteral("High"), 0), {}};
    const Group low{QStringLiteral("Low"), IssueFieldValue::option(QStringLiteral("Low"), 1), {}};
    EXPECT_TRUE(boardlayout::sortsBefore(a, b));
    EXPECT_FALSE(boardlayout::sortsBefore(b, a));
    // By name "a" would go before "High", but a group with a value goes before one without,
    // whatever the names are.
    EXPECT_FALSE(boardlayout::sortsBefore(a, high));
    EXPECT_TRUE(boardlayout::sortsBefore(high, a));
    // Options compare by position, 0 for High and 1 for Low.
    EXPECT_TRUE(boardlayout::sortsBefore(high, low));
    EXPECT_FALSE(boardlayout::sortsBefore(low, high));
    // A group never goes before itself. Standard sort algorithms need this of a comparison.
    EXPECT_FALSE(boardlayout::sortsBefore(high, high));
}

const QString estimate = QStringLiteral("Estimate");

//! Items with an estimate and a status, some without either, two alike.
QList<BoardItem> estimatedItems()
{
    // The list order is part of the tests. "three-b" stands before the two A items, so a tie on
    // the estimate shows whether list order is kept and a status key shows whether it is
    // overruled. Later checks also pick items by index, 0 being "none" and 2 being "one".
    return {
        item(QStringLiteral("none"), {{status, IssueFieldValue::option(QStringLiteral("A"), 0)}}),
        item(QStringLiteral("three-b"), {{estimate, IssueFieldValue::number(3)}, {status, IssueFieldValue::option(QStringLiteral("B"), 1)}}),
        item(QStringLiteral("one"), {{estimate, IssueFieldValue::number(1)}}),
        item(QStringLiteral("three-a"), {{estimate, IssueFieldValue::number(3)}, {status, IssueFieldValue::option(QStringLiteral("A"), 0)}}),
        item(QStringLiteral("three-a2"), {{estimate, IssueFieldValue::number(3)}, {status, IssueFieldValue::option(QStringLiteral("A"), 0)}}),
    };
}

// One set of sort keys with the ids it must give for estimatedItems(). Both sort tests run the
// same table, so a new row here is checked for a one-off sort and for a reused order.
struct SortCase
{
    // Each key is a field name and whether it is descending. A later key matters only between
    // items that the earlier keys leave level; no keys at all means the list order.
    QList<BoardView::Sort> keys;
    QStringList expected;
};

//! The orders of estimatedItems() by each set of keys.
QList<SortCase> estimatedSorts()
{
    // In the third row the estimate, descending, puts the threes first; status then ranks A (0)
    // before B (1), giving three-a, three-a2, three-b, followed by one and none. The fourth row
    // finds the field despite the lower-case name, and its descending status moves B ahead of A. A
    // field no item has leaves all items level, so their order stays.
    return {
        {{{estimate, false}}, {"one", "three-b", "three-a", "three-a2", "none"}},
        {{{estimate, true}}, {"three-b", "three-a", "three-a2", "one", "none"}},
        {{{estimate, true}, {status, false}}, {"three-a", "three-a2", "three-b", "one", "none"}},
        {{{QStringLiteral("estimate"), false}, {status, true}}, {"one", "three-b", "three-a", "three-a2", "none"}},
        {{{QStringLiteral("Nothing"), false}}, {"none", "three-b", "one", "three-a", "three-a2"}},
        {{}, {"none", "three-b", "one", "three-a", "three-a2"}},
    };
}

TEST(BoardLayoutSortTest, KeysInTurnWithMissingValuesLastInBothDirectionsAndTiesKeptInOrder)
{
    const QList<BoardItem> items = estimatedItems();
    const auto all = boardlayout::pointers(items);
    for (const SortCase &c : estimatedSorts())
        EXPECT_EQ(ids(boardlayout::sorted(all, c.keys)), c.expected) << c.keys.size();

    // Item 2 has the estimate 1 and item 0 has none. Even in descending order the item without a
    // value goes after, so the direction turns the values round but not the place of missing ones.
    EXPECT_TRUE(boardlayout::sortsBefore(items.at(2), items.at(0), {{estimate, true}}));
    EXPECT_FALSE(boardlayout::sortsBefore(items.at(0), items.at(2), {{estimate, true}}));
    // Items 3 and 4 agree on both keys, so neither goes before the other. The sort then has to
    // keep them in list order.
    EXPECT_FALSE(boardlayout::sortsBefore(items.at(3), items.at(4), {{estimate, false}, {status, false}}));
}

TEST(BoardLayoutSortTest, OneItemOrderRanksEachFieldOnceAndSortsAsAFreshSortDoes)
{
    const QList<BoardItem> items = estimatedItems();
    // The order is built once and then asked for several sorts. It works on pointers into the
    // local list, which therefore has to outlive it.
    boardlayout::ItemOrder order(boardlayout::pointers(items));
    // Building it ranks nothing; a field is ranked when a sort first names it.
    EXPECT_EQ(order.rankedFields(), 0);
    // Twice through: the second pass reuses every rank, in either direction and any company.
    for (int pass = 0; pass < 2; ++pass) {
        // The table names estimate in two spellings and two directions, status in two directions,
        // and a field no item has. Ranks are counted by field without regard to case, so the whole
        // table needs three, and a field without values counts as one.
        for (const SortCase &c : estimatedSorts())
            EXPECT_EQ(ids(order.sorted(c.keys)), c.expected) << pass << ' ' << c.keys.size();
        // Estimate (also asked for as "estimate"), Status and Nothing.
        EXPECT_EQ(order.rankedFields(), 3) << pass;
    }
    // Sorting returns new lists and leaves the order's own items as they were given. Otherwise a
    // later sort would break ties by the result of an earlier one.
    EXPECT_EQ(ids(order.items()), ids(boardlayout::pointers(items)));
}

TEST(BoardLayoutSortTest, TextsThatCompareAlikeTieAndDigitsCountByValue)
{
    const QString note = QStringLiteral("Note");
    // Each id repeats the item's text, except for "none", which has no value, so the expected
    // lists can be read as the sorted texts.
    const QList<BoardItem> items{
        item(QStringLiteral("b"), {{note, IssueFieldValue::text(QStringLiteral("b"))}}),
        item(QStringLiteral("item 10"), {{note, IssueFieldValue::text(QStringLiteral("item 10"))}}),
        item(QStringLiteral("B"), {{note, IssueFieldValue::text(QStringLiteral("B"))}}),
        item(QStringLiteral("none")),
        item(QStringLiteral("item 9"), {{note, IssueFieldValue::text(QStringLiteral("item 9"))}}),
        item(QStringLiteral("a"), {{note, IssueFieldValue::text(QStringLiteral("a"))}}),
    };
    const auto all = boardlayout::pointers(items);
    // "b" and "B" compare as equal and stay in list order. "item 9" goes before "item 10" because
    // 9 is less than 10; compared character by character, "1" would come before "9".
    EXPECT_EQ(ids(boardlayout::sorted(all, {{note, false}})),
              (QStringList{"a", "b", "B", "item 9", "item 10", "none"}));
    // Descending is not the ascending list reversed: "b" still precedes "B", since ties keep list
    // order, and the item without a value is still last.
    EXPECT_EQ(ids(boardlayout::sorted(all, {{note, true}})),
              (QStringList{"item 10", "item 9", "b", "B", "a", "none"}));
}

TEST(BoardLayoutSortTest, ValuesOfMixedKindsInOneFieldSortWithEveryItemOnce)
{
    // A damaged cache (or two fields whose names differ only in case) gives one field values of
    // several kinds, which do not order consistently: options by position, an option against a
    // text by display text. The order is then the sort's own, but every item comes back once.
    const QString size = QStringLiteral("Size");
    QList<BoardItem> items;
    // Odd items get options and even ones get texts. The option positions run against the list:
    // item 1 has position 299 and item 299 has position 1. The names run through the letters, such
    // as "a0", "b1" and "b27", so position and display text disagree about the order.
    for (int i = 0; i < 300; ++i) {
        const QString name = QChar(u'a' + i % 26) + QString::number(i);
        items.append(item(QString::number(i), {{size, i % 2 ? IssueFieldValue::option(name, 300 - i)
                                                             : IssueFieldValue::text(name)}}));
    }
    const auto all = boardlayout::pointers(items);
    // Both sides are sorted as plain strings before they are compared, which removes the order
    // from the check. A lost or doubled id would still make the lists differ.
    QStringList expected = ids(all);
    expected.sort();
    for (const bool descending : {false, true}) {
        QStringList sorted = ids(boardlayout::sorted(all, {{size, descending}}));
        sorted.sort();
        EXPECT_EQ(sorted, expected) << descending;
    }
}

TEST(BoardLayoutColourTest, GitHubNamesMatchExactlyAndEverythingElseIsGray)
{
    // The colour that unknown names fall back to, used as the measure for the checks at the end.
    const QColor gray = boardlayout::optionColor(QStringLiteral("GRAY"));
    const QStringList named{"BLUE", "GREEN", "YELLOW", "ORANGE", "RED", "PINK", "PURPLE"};
    // Gray is in the set from the start, so a listed name that is not recognised and falls back to
    // gray fails as a shared colour.
    QSet<QRgb> seen{gray.rgb()};
    for (const QString &name : named) {
        const QColor colour = boardlayout::optionColor(name);
        EXPECT_TRUE(colour.isValid()) << name.toStdString();
        EXPECT_FALSE(seen.contains(colour.rgb())) << name.toStdString() << " shares its colour";
        seen.insert(colour.rgb());
    }
    // Blue and red are checked by which channel is stronger and not by exact shade, so the shades
    // can be adjusted while two swapped names are still noticed.
    EXPECT_GT(boardlayout::optionColor(QStringLiteral("BLUE")).blue(), boardlayout::optionColor(QStringLiteral("BLUE")).red());
    EXPECT_GT(boardlayout::optionColor(QStringLiteral("RED")).red(), boardlayout::optionColor(QStringLiteral("RED")).blue());
    // The match depends on case: "blue" gets gray although "BLUE" has a colour. An unknown name
    // and an absent one get gray as well.
    EXPECT_EQ(boardlayout::optionColor(QStringLiteral("blue")), gray);
    EXPECT_EQ(boardlayout::optionColor(QStringLiteral("TEAL")), gray);
    EXPECT_EQ(boardlayout::optionColor(std::nullopt), gray);
}

TEST(BoardLayoutReferenceTest, IssuesAndPullRequestsOpenByReferenceAndTheRestNot)
{
    // A complete issue, from which the cases below are copied with one thing changed in each.
    BoardItem issue = item(QStringLiteral("PVTI_1"));
    issue.contentID = QStringLiteral("I_1");
    issue.number = 42;
    issue.repo = QStringLiteral("acme/app");
    issue.url = QUrl(QStringLiteral("https://github.com/acme/app/issues/42"));
    // The second argument is the owner. It becomes the first part of the reference, as the item
    // itself does not name the board's owner.
    const auto opened = boardlayout::reference(issue, QStringLiteral("acme"));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->kind, boardlayout::ItemReference::Kind::Issue);
    // The reference carries the id of the content, "I_1", and not the item's own id "PVTI_1". The
    // title is the one that item() made from the item's id.
    EXPECT_EQ(opened->reference, (IssueReference{QStringLiteral("acme"), QStringLiteral("I_1"), 42, QStringLiteral("Item PVTI_1"),
                                                 QStringLiteral("acme/app"), QUrl(QStringLiteral("https://github.com/acme/app/issues/42"))}));

    BoardItem pull = issue;
    pull.kind = BoardItem::Kind::PullRequest;
    ASSERT_TRUE(boardlayout::reference(pull, QStringLiteral("acme")).has_value());
    EXPECT_EQ(boardlayout::reference(pull, QStringLiteral("acme"))->kind, boardlayout::ItemReference::Kind::PullRequest);

    // Each of the four copies lacks one thing a reference needs: the repository, a kind that can
    // be opened (twice) or the address. As the rest is complete, each refusal can be traced to
    // that one change.
    BoardItem noRepo = issue;
    noRepo.repo.reset();
    BoardItem draft = issue;
    draft.kind = BoardItem::Kind::Draft;
    BoardItem redacted = issue;
    redacted.kind = BoardItem::Kind::Redacted;
    BoardItem noUrl = issue;
    noUrl.url.reset();
    for (const BoardItem &none : {noRepo, draft, redacted, noUrl})
        EXPECT_FALSE(boardlayout::reference(none, QStringLiteral("acme")).has_value());
}

} // namespace
