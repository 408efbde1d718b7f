// The board model: its stored form read back and written again, what a read refuses, and the two
// lookups by name.
#include "boards/BoardModel.h"

#include "support/QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Builds one issue and one board cache with fixed values and checks their stored JSON form and
// their lookups. The cache is encoded, decoded and encoded again; one test then alters pieces of
// the encoded text and expects the decoder to throw. Several checks look for exact pieces of that
// text, so a changed sample value may need the matching literal changed too. The lookup tests use
// the same samples, with the board's fields and the issue's values chosen to show case-insensitive
// matches.
BoardItem issueItem()
{
    BoardItem item;
    item.id = QStringLiteral("PVTI_1");
    item.kind = BoardItem::Kind::Issue;
    item.contentID = QStringLiteral("I_1");
    item.title = QStringLiteral("Crash on launch");
    item.number = 42;
    item.url = QUrl(QStringLiteral("https://github.com/acme/app/issues/42"));
    item.repo = QStringLiteral("acme/app");
    item.state = QStringLiteral("OPEN");
    // Two people, so that the lookup of "Assignees" shows how logins are joined: "mara, olu". The
    // names are left unset, and the logins are what appears.
    item.assignees = {Person{.login = QStringLiteral("mara"), .name = {}, .avatarUrl = {}},
                      Person{.login = QStringLiteral("olu"), .name = {}, .avatarUrl = {}}};
    item.labels = {IssueLabel{QStringLiteral("bug"), QStringLiteral("d73a4a")}};
    item.linkedPullRequests = 2;
    // Zero is a real value here and must not be taken for a missing one; the lookup test expects
    // the number 0 back.
    item.subIssuesProgress = 0;
    item.updatedAt = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    // Three kinds of value: an option with its position, a number and an iteration with its start.
    // The encoded form of the estimate is also the text that the refusal test replaces.
    item.values.insert(QStringLiteral("Status"), IssueFieldValue::option(QStringLiteral("In Progress"), 1));
    item.values.insert(QStringLiteral("Estimate"), IssueFieldValue::number(3));
    item.values.insert(QStringLiteral("Sprint"),
                       IssueFieldValue::iteration(QStringLiteral("Sprint 4"), QDateTime(QDate(2025, 3, 3), QTime(0, 0), QTimeZone::utc())));
    return item;
}

// Fills some optional members and leaves others unset, so that the round trip covers both. One
// list holds an issue and a draft, the other the issue alone.
BoardCache sampleCache()
{
    Board board;
    board.id = QStringLiteral("PVT_1");
    board.number = 12;
    board.title = QStringLiteral("Roadmap");
    board.url = QUrl(QStringLiteral("https://github.com/orgs/acme/projects/12"));
    // The first and third fields are named "Status" and "status", so a lookup that ignores case
    // has two candidates and must settle on the earlier. Their data types differ as well.
    board.boardFields = {
        BoardField{.id = QStringLiteral("F1"), .name = QStringLiteral("Status"), .dataType = QStringLiteral("SINGLE_SELECT"),
                   .options = {BoardOption{.id = QStringLiteral("o1"), .name = QStringLiteral("Todo"), .color = QStringLiteral("GRAY"),
                                           .start = {}, .description = QStringLiteral("Not started"), .duration = {}}},
                   .iterationDuration = {}},
        BoardField{.id = QStringLiteral("F2"), .name = QStringLiteral("Sprint"), .dataType = QStringLiteral("ITERATION"),
                   .options = {BoardOption{.id = QStringLiteral("i1"), .name = QStringLiteral("Sprint 4"), .color = {},
                                           .start = QDateTime(QDate(2025, 3, 3), QTime(0, 0), QTimeZone::utc()),
                                           .description = {}, .duration = 14}},
                   .iterationDuration = 14},
        BoardField{.id = QStringLiteral("F3"), .name = QStringLiteral("status"), .dataType = QStringLiteral("TEXT"), .options = {},
                   .iterationDuration = {}},
    };
    BoardView view;
    view.id = QStringLiteral("V1");
    view.number = 1;
    view.name = QStringLiteral("Plan");
    // Stored as the text "Roadmap", which the refusal test changes to capitals.
    view.layout = BoardView::Layout::Roadmap;
    view.columnBy = {QStringLiteral("Status")};
    view.sortBy = {{QStringLiteral("Estimate"), true}};
    view.visibleFields = {QStringLiteral("Title"), QStringLiteral("Status")};
    board.views = {view};
    BoardCache cache(board, QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), QTimeZone::utc()));
    BoardItem draft;
    draft.id = QStringLiteral("PVTI_2");
    draft.kind = BoardItem::Kind::Draft;
    draft.title = QStringLiteral("Sketch");
    // Lists are kept by the text of their query. This one has no gap set and the next is marked as
    // capped, so both states of the optional go through the encoding.
    cache.items.insert(QString(), BoardItems{.fetchedAt = cache.fetchedAt, .items = {issueItem(), draft}, .gap = {}});
    cache.items.insert(QStringLiteral("is:open"),
                       BoardItems{.fetchedAt = cache.fetchedAt, .items = {issueItem()}, .gap = BoardItemsGap::Capped});
    return cache;
}

TEST(BoardModelTest, ACacheReadsBackEqualAndWritesTheSameBytes)
{
    const BoardCache cache = sampleCache();
    // The test looks for "null" anywhere in these bytes, so no title, name or description in the
    // samples may contain that word.
    const QByteArray bytes = json::encode(cache);
    const auto again = json::decode<BoardCache>(bytes);
    EXPECT_EQ(again.board, cache.board);
    EXPECT_EQ(again.fetchedAt, cache.fetchedAt);
    // Stops the test if the keys differ, because the checks after it look lists up by those keys.
    ASSERT_EQ(again.items.keys(), cache.items.keys());
    EXPECT_EQ(again.items.value(QString()).items, cache.items.value(QString()).items);
    EXPECT_EQ(again.items.value(QStringLiteral("is:open")).gap, BoardItemsGap::Capped);
    // Writing the decoded cache again must give identical bytes. This also covers what is not
    // compared above, such as the items of the second list, and shows that the order of keys is
    // stable.
    EXPECT_EQ(json::encode(again), bytes);
    // Absent optionals are left out, not written as null; the enumerations are their texts.
    EXPECT_FALSE(bytes.contains("null"));
    EXPECT_TRUE(bytes.contains(R"("layout":"Roadmap")"));
    EXPECT_TRUE(bytes.contains(R"("kind":"DRAFT_ISSUE")"));
    // The time is written in UTC with a "Z" and without fractions of a second.
    EXPECT_TRUE(bytes.contains(R"("fetchedAt":"2025-03-04T05:06:07Z")"));
}

TEST(BoardModelTest, AnEmptyCacheHasAnEmptyItemsObject)
{
    // Made from a board and a time alone, so the items are whatever a new cache starts with.
    const BoardCache cache(sampleCache().board, QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()));
    const QByteArray bytes = json::encode(cache);
    // The empty map is written out as an object and not left out like an unset optional. Matching
    // the end of the text also fixes "items" as the last key.
    EXPECT_TRUE(bytes.endsWith(R"("items":{}})")) << bytes.toStdString();
    EXPECT_TRUE(json::decode<BoardCache>(bytes).items.isEmpty());
}

TEST(BoardModelTest, ReadsRefuseWhatTheFormDoesNotHold)
{
    QByteArray bytes = json::encode(sampleCache());
    // Each pair turns a valid text into one the decoder must refuse: two enumeration texts it does
    // not know, a required number removed, a required key renamed, and a value that claims to be a
    // number and a text at once. An empty second string removes the first.
    const struct
    {
        const char *from;
        const char *to;
    } spoiled[] = {
        {R"("layout":"Roadmap")", R"("layout":"ROADMAP")"},
        {R"("kind":"DRAFT_ISSUE")", R"("kind":"DRAFT")"},
        {R"("linkedPullRequests":2,)", ""},
        {R"("values":)", R"("valuesGone":)"},
        {R"("Estimate":{"number":{"_0":3}})", R"("Estimate":{"number":{"_0":3},"text":{"_0":"x"}})"},
    };
    for (const auto &change : spoiled) {
        // Each change starts from the unspoiled bytes, so a refusal is due to that change alone.
        QByteArray bad = bytes;
        // Replacing text that does not occur would leave the bytes valid, and the missing
        // exception would then point to the wrong cause. This check reports the outdated literal
        // instead.
        ASSERT_TRUE(bad.contains(change.from)) << change.from;
        bad.replace(change.from, change.to);
        EXPECT_THROW(json::decode<BoardCache>(bad), json::DecodeError) << change.to;
    }
}

TEST(BoardModelTest, FieldsAreFoundByNameIgnoringCaseOnly)
{
    const Board board = sampleCache().board;
    // Stops the test on a null result, as the next check reads through the pointer.
    ASSERT_NE(board.field(u"status"), nullptr);
    EXPECT_EQ(board.field(u"status")->id, QStringLiteral("F1")); // the earlier of two that differ in case
    // Only case is ignored: the trailing blank is not trimmed, so there is no match.
    EXPECT_EQ(board.field(u"Status "), nullptr);
    EXPECT_EQ(board.field(u"SPRINT")->id, QStringLiteral("F2"));
}

TEST(BoardModelTest, ItemValuesAnswerBuiltInNamesFromTheItem)
{
    // Built-in names such as "TITLE" are answered from the item's members, and other names from
    // its values. Case is ignored for both.
    const BoardItem item = issueItem();
    EXPECT_EQ(item.value(QStringLiteral("TITLE")), IssueFieldValue::text(QStringLiteral("Crash on launch")));
    EXPECT_EQ(item.value(QStringLiteral("Assignees")), IssueFieldValue::text(QStringLiteral("mara, olu")));
    EXPECT_EQ(item.value(QStringLiteral("labels")), IssueFieldValue::text(QStringLiteral("bug")));
    EXPECT_EQ(item.value(QStringLiteral("Repository")), IssueFieldValue::text(QStringLiteral("acme/app")));
    EXPECT_EQ(item.value(QStringLiteral("Linked pull requests")), IssueFieldValue::number(2));
    EXPECT_EQ(item.value(QStringLiteral("Sub-issues progress")), IssueFieldValue::number(0));
    // The sample issue has no milestone, so there is no value, as opposed to an empty text.
    EXPECT_EQ(item.value(QStringLiteral("milestone")), std::nullopt);
    EXPECT_EQ(item.value(QStringLiteral("status")), IssueFieldValue::option(QStringLiteral("In Progress"), 1));
    EXPECT_EQ(item.value(QStringLiteral("Reviewers")), std::nullopt);

    BoardItem draft;
    draft.kind = BoardItem::Kind::Draft;
    // A stored value under a built-in name is not used as a substitute: the draft has no
    // repository, so the answer is none and not "ignored".
    draft.values.insert(QStringLiteral("Repository"), IssueFieldValue::text(QStringLiteral("ignored")));
    EXPECT_EQ(draft.value(QStringLiteral("Repository")), std::nullopt);
    // The title is answered even when it is empty, whereas the empty assignee list below gives no
    // value at all.
    EXPECT_EQ(draft.value(QStringLiteral("Title")), IssueFieldValue::text(QString()));
    EXPECT_EQ(draft.value(QStringLiteral("Linked pull requests")), std::nullopt);
    EXPECT_EQ(draft.value(QStringLiteral("Assignees")), std::nullopt);
}

TEST(BoardModelTest, APartialListSaysSo)
{
    BoardItems items;
    // A new list has no gap, and its text is empty; a page can therefore test the text alone to
    // see whether there is something to say.
    EXPECT_TRUE(items.partialText().isEmpty());
    items.gap = BoardItemsGap::BoardGone;
    EXPECT_FALSE(items.partialText().isEmpty());
    items.gap = BoardItemsGap::Capped;
    const QString capped = items.partialText();
    items.gap = BoardItemsGap::BoardGone;
    // The two gaps must read differently. The wording itself is left open.
    EXPECT_NE(capped, items.partialText());
}

} // namespace
