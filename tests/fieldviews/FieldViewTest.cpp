// A field view's stored form: what is written, what reads back, and the lenient reading that lets a
// view saved by another build still open.
#include "fieldviews/FieldView.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A json::DecodeError passes straight through to the caller, so a test that calls this directly
// fails when the text cannot be read. Tests that expect a failure go through decodeError instead.
FieldView decode(const char *text)
{
    return json::decode<FieldView>(QByteArray(text));
}

// An empty result stands for a successful read, so the failure tests only ask whether the text is
// non-empty. Just json::DecodeError is caught; another exception type would fail the test.
QString decodeError(const char *text)
{
    try {
        decode(text);
    } catch (const json::DecodeError &error) {
        return error.message();
    }
    return {};
}

// Sets most members to something recognisable, so that one lost in a round trip shows up in the
// comparison. The state, group order and shown fields are left as constructed, which pins how
// untouched members are written: "Open", "Board order" and an empty array.
FieldView boardView()
{
    FieldView view;
    view.id = QUuid::fromString(QStringLiteral("6f1c1a3e-0000-4000-8000-000000000010"));
    view.name = QStringLiteral("Roadmap");
    view.projectNumber = 4;
    view.dimensions = {FieldKey::boardField(QStringLiteral("Status")), FieldKey::of(FieldKey::Case::assignee)};
    FieldFilter filter;
    filter.id = QUuid::fromString(QStringLiteral("6f1c1a3e-0000-4000-8000-000000000011"));
    filter.key = FieldKey::boardField(QStringLiteral("Status"));
    filter.values.insert(QStringLiteral("Done"));
    // The empty optional selects issues that have no value for the field. It is stored as null
    // after the names and is kept apart from them, as includesNoValue.
    filter.values.insert(std::nullopt);
    view.filters = {filter};
    view.layout = FieldViewLayout::board;
    view.measure = FieldMeasure::ageInStatus;
    view.sort = FieldSort{FieldSortBy::byKey(FieldKey::of(FieldKey::Case::assignee)), false};
    return view;
}

} // namespace

TEST(FieldView, IsWrittenInItsExactStoredForm)
{
    // The comparison is byte for byte, so member order, the absence of spaces and the upper-case
    // ids are all part of the format, although the fixture spells its ids in lower case. A key is
    // an object with one member named after its case: an empty object where the case carries
    // nothing, and "_0" where it carries a value.
    EXPECT_EQ(json::encode(boardView()),
              QByteArray(R"({"id":"6F1C1A3E-0000-4000-8000-000000000010","name":"Roadmap","projectNumber":4,)"
                         R"("dimensions":[{"field":{"_0":"Status"}},{"assignee":{}}],)"
                         R"("filters":[{"id":"6F1C1A3E-0000-4000-8000-000000000011","key":{"field":{"_0":"Status"}},"values":["Done",null]}],)"
                         R"("state":"Open","layout":"Board","measure":"Time in status",)"
                         R"("sort":{"by":{"key":{"_0":{"assignee":{}}}},"descending":false},)"
                         R"("groupOrder":"Board order","shownFields":[]})"));
}

TEST(FieldView, ReadsBackEqualAndKeepsMembersOfLaterBuilds)
{
    FieldView view = boardView();
    EXPECT_EQ(json::decode<FieldView>(json::encode(view)), view);

    // An absent project number is left out altogether, not written as null, and its absence must
    // still read back as an equal view.
    view.projectNumber.reset();
    const QByteArray bytes = json::encode(view);
    EXPECT_FALSE(bytes.contains("projectNumber"));
    EXPECT_EQ(json::decode<FieldView>(bytes), view);

    // "columns" is no member this build knows. It must survive a read and a write, and it comes
    // after all the known members, including those the input did not have.
    const FieldView later = decode(R"({"id":"6F1C1A3E-0000-4000-8000-000000000010","name":"A","columns":["x"]})");
    EXPECT_TRUE(json::encode(later).endsWith(R"("columns":["x"]})"));
}

TEST(FieldView, ReadsLenientlyMemberByMember)
{
    const FieldView bare = decode("{}");
    EXPECT_EQ(bare.name, QStringLiteral("View"));
    EXPECT_FALSE(bare.id.isNull());
    EXPECT_EQ(decode("{}").id, bare.id) << "a view without an id gets the same one at every reading";
    EXPECT_NE(decode(R"({"name":"Other"})").id, bare.id) << "another view without an id gets another";
    // An explicit null counts as absent, whereas a value of the wrong kind, such as the text "4",
    // makes the whole view fail to read.
    EXPECT_FALSE(decode(R"({"projectNumber":null})").projectNumber.has_value());

    // Each member falls back on its own. "board" is not the stored text "Board", so the layout
    // becomes outline; 7 is no text, so the measure becomes count; "Count" matches exactly and is
    // kept. An unknown member beside a known key ("x" next to "repository") is ignored, and
    // filters given as an object instead of an array read as none.
    const FieldView odd = decode(R"({"state":"open","layout":"board","measure":7,"groupOrder":"Count",)"
                                 R"("dimensions":[{"label":{}},{"colour":{}}],"shownFields":[{"repository":{},"x":1}],)"
                                 R"("filters":{"state":"open"},"sort":{"by":{"title":{}}}})");
    EXPECT_EQ(odd.state, FieldViewState::open);
    EXPECT_EQ(odd.layout, FieldViewLayout::outline);
    EXPECT_EQ(odd.measure, FieldMeasure::count);
    EXPECT_EQ(odd.groupOrder, FieldGroupOrder::count);
    EXPECT_EQ(odd.dimensions, QList<FieldKey>{FieldKey::of(FieldKey::Case::label)}) << "an unreadable key costs only itself";
    EXPECT_EQ(odd.shownFields, QList<FieldKey>{FieldKey::of(FieldKey::Case::repository)});
    EXPECT_TRUE(odd.filters.isEmpty());
    // The sort is read as a whole or not at all: "title" is a valid choice here, yet it is dropped
    // together with the missing direction, leaving created, descending.
    EXPECT_EQ(odd.sort, FieldSort{}) << "a sort without \"descending\" is the default, newest first";
    EXPECT_EQ(odd.sort.by.kind, FieldSortBy::Case::created);
    EXPECT_TRUE(odd.sort.descending);
}

TEST(FieldView, WritesBackWhatThisBuildCouldNotReadWhereItStood)
{
    // Unreadable entries stand before, between and after readable ones, and two members, filters
    // and sort, are unreadable as a whole. Together they cover both ways of keeping what was not
    // understood: by position in a list, and as a complete value.
    const QByteArray stored(R"({"id":"6F1C1A3E-0000-4000-8000-000000000010","name":"A",)"
                            R"("dimensions":[{"colour":{}},{"label":{}},{"shade":{"_0":1}},{"assignee":{}}],)"
                            R"("filters":{"later":true},"sort":{"by":{"mood":{}},"descending":false},)"
                            R"("shownFields":[{"repository":{}},{"colour":{}}]})");
    FieldView view = json::decode<FieldView>(stored);
    ASSERT_EQ(view.dimensions, (QList<FieldKey>{FieldKey::of(FieldKey::Case::label), FieldKey::of(FieldKey::Case::assignee)}));
    EXPECT_EQ(view.shownFields, QList<FieldKey>{FieldKey::of(FieldKey::Case::repository)});
    const QByteArray written = json::encode(view);
    EXPECT_TRUE(written.contains(R"("dimensions":[{"colour":{}},{"label":{}},{"shade":{"_0":1}},{"assignee":{}}])")) << written.constData();
    // The view itself has no filters at this point, so the stored object has to come from what was
    // kept at reading, not from an empty list.
    EXPECT_TRUE(written.contains(R"("filters":{"later":true})")) << written.constData();
    EXPECT_TRUE(written.contains(R"("sort":{"by":{"mood":{}},"descending":false})")) << written.constData();
    EXPECT_TRUE(written.contains(R"("shownFields":[{"repository":{}},{"colour":{}}])")) << written.constData();
    EXPECT_EQ(json::decode<FieldView>(written), view) << "reads back the same";

    // A grouping the user adds or removes leaves the unread ones where they stood.
    view.dimensions.removeFirst();
    // The readable list is now assignee, Status. The unread keys hold their stored positions,
    // colour at 0 and shade at 2, and the readable ones fill the places around them: colour,
    // assignee, shade, Status.
    view.dimensions.append(FieldKey::boardField(QStringLiteral("Status")));
    // A plain assignment is enough to drop the unread sort; no call announces the edit. Without
    // that, the old "mood" sort would be written over the user's choice.
    view.sort = FieldSort{FieldSortBy::of(FieldSortBy::Case::title), false};
    const QByteArray edited = json::encode(view);
    EXPECT_TRUE(edited.contains(R"("dimensions":[{"colour":{}},{"assignee":{}},{"shade":{"_0":1}},{"field":{"_0":"Status"}}])"))
        << edited.constData();
    EXPECT_TRUE(edited.contains(R"("sort":{"by":{"title":{}},"descending":false})")) << "a sort chosen here replaces it";
}

TEST(FieldView, FailsOnlyForItsIdentityAndBoardOfTheWrongKind)
{
    // These are the exceptions to the lenient reading: an id that is no UUID, a name or project
    // number of the wrong type, and a document that is not an object. Only the presence of a
    // message is checked, not its wording.
    EXPECT_FALSE(decodeError(R"({"id":"not a uuid"})").isEmpty());
    EXPECT_FALSE(decodeError(R"({"name":3})").isEmpty());
    EXPECT_FALSE(decodeError(R"({"projectNumber":"4"})").isEmpty());
    EXPECT_FALSE(decodeError("[]").isEmpty());
}

TEST(FieldView, InnerTypesReadStrictly)
{
    // Reads a key by itself, outside a view, where nothing catches the error. The same
    // {"colour":{}} that merely drops out of a view's list is therefore an error here.
    const auto keyError = [](const char *text) {
        try {
            json::decode<FieldKey>(QByteArray(text));
        } catch (const json::DecodeError &error) {
            return error.message();
        }
        return QString();
    };
    // Only known case names are counted. Two of them are too many, an unknown one alone counts as
    // none and gives the same message, and one known name beside an unknown one is exactly one and
    // reads.
    EXPECT_EQ(keyError(R"({"repository":{},"label":{}})"), QStringLiteral("Invalid number of keys found, expected one."));
    EXPECT_EQ(keyError(R"({"colour":{}})"), QStringLiteral("Invalid number of keys found, expected one."));
    EXPECT_EQ(json::decode<FieldKey>(QByteArray(R"({"repository":{},"other":1})")), FieldKey::of(FieldKey::Case::repository));
    EXPECT_FALSE(keyError(R"({"field":{}})").isEmpty());

    // The repeated "Done" collapses because the names form a set, and the null sets the flag
    // instead of adding an empty name.
    const FieldFilter filter = json::decode<FieldFilter>(QByteArray(
        R"({"id":"6F1C1A3E-0000-4000-8000-000000000011","key":{"label":{}},"values":["Done","Done",null]})"));
    EXPECT_EQ(filter.values.names, QSet<QString>{QStringLiteral("Done")});
    EXPECT_TRUE(filter.values.includesNoValue);
}

TEST(FieldView, LabelsTextsAndCaseOrder)
{
    // A board field is labelled with its own name, other keys with a fixed text that can differ
    // from the case's name. Sorting by a key takes over that key's label.
    EXPECT_EQ(FieldKey::boardField(QStringLiteral("Status")).label(), QStringLiteral("Status"));
    EXPECT_EQ(FieldKey::of(FieldKey::Case::author).label(), QStringLiteral("Opened by"));
    EXPECT_EQ(FieldSortBy::byKey(FieldKey::of(FieldKey::Case::linkedPullRequest)).label(), QStringLiteral("Linked PR"));
    EXPECT_EQ(FieldSortBy::of(FieldSortBy::Case::inProgress).label(), QStringLiteral("Time in progress"));

    // Pins both the stored texts and the order of allLayouts, so reordering the list or renaming a
    // layout fails here.
    QStringList layouts;
    for (const FieldViewLayout layout : fieldview::allLayouts)
        layouts.append(fieldview::rawText(layout));
    EXPECT_EQ(layouts, (QStringList{"Outline", "Board", "Table", "Grid", "Aging"}));
    EXPECT_EQ(fieldview::fromRawText<FieldGroupOrder>(u"Board order"), FieldGroupOrder::value);
    // The lookup is exact about case and gives nothing for "open"; falling back to a default is
    // left to the reading of a view.
    EXPECT_FALSE(fieldview::fromRawText<FieldViewState>(u"open"));
    EXPECT_EQ(fieldview::systemImage(FieldViewLayout::aging), QStringLiteral("chart.dots.scatter"));

    FieldKey a = FieldKey::of(FieldKey::Case::label);
    FieldKey b = a;
    // The name takes part in equality only for a board field. The hash has to follow the same
    // rule, since equal keys with different hashes could both end up in one QSet.
    b.name = QStringLiteral("ignored outside a board field");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(FieldKey::boardField(QStringLiteral("A")), FieldKey::boardField(QStringLiteral("B")));
}
