// The searchable picker's rules without a window: ranking, grouping, the button's label, the
// highlight and the keys, and the rows the popup list shows.
#include "ui/SearchableChoices.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// The fields are value, title and section, in that order. Value and title get the same string, so
// an id can be compared with a title in the tests below.
SearchableChoice choice(const QString &title, std::optional<QString> section = std::nullopt)
{
    return SearchableChoice{title, title, std::move(section)};
}

// Reduces the choices to their titles, in order, so a failed comparison prints readable names.
QStringList titles(const QList<SearchableChoice> &choices)
{
    QStringList result;
    for (const SearchableChoice &c : choices)
        result.append(c.title);
    return result;
}

// The order matters: "octo/app-widget" is first in the list, but its last component only contains
// "wid", while those of the other two begin with it. Ranking therefore has to move it.
const QList<SearchableChoice> kRepos = {choice(QStringLiteral("octo/app-widget")),
                                        choice(QStringLiteral("octo/widget-service")),
                                        choice(QStringLiteral("widgets"))};

} // namespace

TEST(SearchableFilter, PrefixMatchesOfTheLastPathComponentComeFirst)
{
    // "widget-service" and "widgets" start with the query and keep their order from the list.
    // "app-widget" has the match further in and follows them.
    const QStringList expected = {QStringLiteral("octo/widget-service"), QStringLiteral("widgets"),
                                  QStringLiteral("octo/app-widget")};
    EXPECT_EQ(titles(searchable::filter(kRepos, QStringLiteral("wid"))), expected);
    // Case does not matter, and spaces and tabs around the query are ignored.
    EXPECT_EQ(titles(searchable::filter(kRepos, QStringLiteral("WiD"))), expected);
    EXPECT_EQ(titles(searchable::filter(kRepos, QStringLiteral(" \twid  "))), expected);
    // 'service' and 'octo' are ordinary matches: no reordering.
    EXPECT_EQ(titles(searchable::filter(kRepos, QStringLiteral("service"))),
              QStringList{QStringLiteral("octo/widget-service")});
    EXPECT_EQ(titles(searchable::filter(kRepos, QStringLiteral("octo"))),
              (QStringList{QStringLiteral("octo/app-widget"), QStringLiteral("octo/widget-service")}));
}

TEST(SearchableFilter, AnEmptyOrBlankQueryKeepsEveryChoiceInOrder)
{
    // Whole choices are compared here, not only titles, so values and sections must come through
    // unchanged too.
    EXPECT_EQ(searchable::filter(kRepos, {}), kRepos);
    EXPECT_EQ(searchable::filter(kRepos, QStringLiteral("   ")), kRepos);
    // Line breaks are not trimmed: they are part of the query and match nothing here.
    EXPECT_TRUE(searchable::filter(kRepos, QStringLiteral("wid\n")).isEmpty());
}

TEST(SearchableFilter, OnlyTitlesAreSearchedAndAccentsCount)
{
    const QList<SearchableChoice> choices = {
        SearchableChoice{QStringLiteral("zzz-value"), QStringLiteral("plain"), QStringLiteral("zzz-section")},
        choice(QStringLiteral("caf\u00e9 (composed)")),
        choice(QStringLiteral("cafe\u0301 (decomposed)")),
        choice(QStringLiteral("cafeteria")),
    };
    // "zzz" occurs in the first choice's value and section, but its title is "plain", so there is
    // no match.
    EXPECT_TRUE(searchable::filter(choices, QStringLiteral("zzz")).isEmpty());
    // The decomposed title literally begins with the characters c, a, f, e, followed by a
    // combining accent. A plain search by code units would find "cafe" in it; here the letter and
    // its accent count as one, so only "cafeteria" matches.
    EXPECT_EQ(titles(searchable::filter(choices, QStringLiteral("cafe"))), QStringList{QStringLiteral("cafeteria")});
    // An accented query finds the letter however it is encoded.
    EXPECT_EQ(searchable::filter(choices, QStringLiteral("CAF\u00c9")).size(), 2);
}

TEST(SearchableFilter, ALaterMatchWithThePrefixMatchsIdIsLeftOut)
{
    // The last components are "app-widget", "widget", "widget-a" and "widget-b": the first is an
    // ordinary match and the other three are prefix matches. Duplicate ids are dropped only across
    // the two kinds, not among the prefix matches.
    const QList<SearchableChoice> choices = {
        SearchableChoice{QStringLiteral("x"), QStringLiteral("app-widget"), std::nullopt},
        SearchableChoice{QStringLiteral("x"), QStringLiteral("octo/widget"), std::nullopt},
        SearchableChoice{QStringLiteral("y"), QStringLiteral("widget-a"), std::nullopt},
        SearchableChoice{QStringLiteral("y"), QStringLiteral("widget-b"), std::nullopt},
    };
    // Both "y" prefix matches stay; the ordinary "x" match goes because "x" is a prefix match.
    EXPECT_EQ(titles(searchable::filter(choices, QStringLiteral("wid"))),
              (QStringList{QStringLiteral("octo/widget"), QStringLiteral("widget-a"), QStringLiteral("widget-b")}));
}

TEST(SearchableFilter, LastPathComponent)
{
    // A slash at the end does not produce an empty component: "a/b/" gives "b". A title that is
    // only a slash has no component to offer and comes back whole.
    const struct
    {
        QString title;
        QString last;
    } cases[] = {{QStringLiteral("octo/widget-service"), QStringLiteral("widget-service")},
                 {QStringLiteral("a/b/"), QStringLiteral("b")},
                 {QStringLiteral("plain"), QStringLiteral("plain")},
                 {QStringLiteral("/"), QStringLiteral("/")},
                 {QString(), QString()}};
    for (const auto &c : cases)
        EXPECT_EQ(searchable::lastPathComponent(c.title), c.last) << c.title.toStdString();
}

TEST(SearchableGroups, AdjacentChoicesOfOneSectionShareAHeadingOnlyWhileNotSearching)
{
    const QList<SearchableChoice> choices = {
        choice(QStringLiteral("a1"), QStringLiteral("A")), choice(QStringLiteral("a2"), QStringLiteral("A")),
        choice(QStringLiteral("loose")), choice(QStringLiteral("b1"), QStringLiteral("B")),
        choice(QStringLiteral("a3"), QStringLiteral("A"))};
    // Groups are runs of neighbours, so the order of the choices is never changed to bring a
    // section together: a1 and a2, then loose, then b1, then a3 make four groups.
    const QList<SearchableGroup> groups = searchable::group(choices, {});
    // This has to stop the test on failure, since the lines below index up to groups[3].
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[0].title, QStringLiteral("A"));
    EXPECT_EQ(titles(groups[0].choices), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
    EXPECT_EQ(groups[1].title, std::nullopt);
    EXPECT_EQ(groups[2].title, QStringLiteral("B"));
    EXPECT_EQ(groups[3].title, QStringLiteral("A")); // a second run gives a second heading
    // A single space counts as searching here, although the filter treats a blank query as none.
    // The headings disappear while all five choices stay.
    const QList<SearchableGroup> searching = searchable::group(choices, QStringLiteral(" "));
    ASSERT_EQ(searching.size(), 1);
    EXPECT_EQ(searching[0].title, std::nullopt);
    EXPECT_EQ(searching[0].choices, choices);
}

TEST(SearchableChoice, IdEqualityAndHash)
{
    const SearchableChoice none{std::nullopt, QStringLiteral("Default"), std::nullopt};
    // The id for no value is one NUL character, not an empty string. Its size is 1, and passing it
    // through a C string would lose it.
    EXPECT_EQ(none.id(), QString(QChar(u'\0')));
    EXPECT_EQ(none.id().size(), 1);
    EXPECT_EQ(kRepos[0].id(), QStringLiteral("octo/app-widget"));
    const SearchableChoice a{QStringLiteral("v"), QStringLiteral("t"), std::nullopt};
    const SearchableChoice b{QStringLiteral("v"), QStringLiteral("t"), QString()};
    EXPECT_NE(a, b); // an empty section is not no section
    EXPECT_EQ(a, (SearchableChoice{QStringLiteral("v"), QStringLiteral("t"), std::nullopt}));
    // Equal choices must hash alike, or a QSet could keep both. The reverse, unequal hashes for
    // unequal choices, is not something QSet needs; the next check shows that a section's presence
    // enters the hash.
    EXPECT_EQ(qHash(a), qHash(SearchableChoice{QStringLiteral("v"), QStringLiteral("t"), std::nullopt}));
    EXPECT_NE(qHash(a), qHash(b));
    EXPECT_EQ(QSet<SearchableChoice>({a, a, b}).size(), 2);
}

TEST(SearchableButton, LabelTable)
{
    const SearchableChoice byDefault{std::nullopt, QStringLiteral("Default branch"), std::nullopt};
    const QList<SearchableChoice> withDefault = {byDefault, choice(QStringLiteral("main"))};
    // The label is the title of the choice whose value equals the selection, and no value can be
    // matched by a choice without one. Failing that, no selection reads "None" and an unknown
    // value is shown as it is.
    EXPECT_EQ(searchable::buttonLabel(withDefault, QStringLiteral("main")), QStringLiteral("main"));
    EXPECT_EQ(searchable::buttonLabel(withDefault, std::nullopt), QStringLiteral("Default branch"));
    EXPECT_EQ(searchable::buttonLabel(kRepos, std::nullopt), QStringLiteral("None"));
    EXPECT_EQ(searchable::buttonLabel(kRepos, QStringLiteral("gone/repo")), QStringLiteral("gone/repo"));
    // Value and title differ here, which shows that the title is what gets displayed.
    EXPECT_EQ(searchable::buttonLabel({SearchableChoice{QStringLiteral("v"), QStringLiteral("Title"), std::nullopt}},
                                      QStringLiteral("v")),
              QStringLiteral("Title"));
}

TEST(SearchableKeys, OpeningHighlightsTheSelectionOrTheFirstChoice)
{
    // The arguments are the choices, the selection and whether more choices are still loading.
    // open() sets the highlight from the selection, so it comes before the checks.
    SearchableListState withSelection(kRepos, QStringLiteral("widgets"), false);
    withSelection.open();
    EXPECT_EQ(withSelection.highlighted(), QStringLiteral("widgets"));
    SearchableListState without(kRepos, std::nullopt, false);
    without.open();
    EXPECT_EQ(without.highlighted(), QStringLiteral("octo/app-widget"));
    // With no choices there is nothing to fall back on, so the highlight is an empty optional even
    // after opening.
    SearchableListState empty({}, std::nullopt, false);
    empty.open();
    EXPECT_EQ(empty.highlighted(), std::nullopt);
}

TEST(SearchableKeys, ArrowsMoveOneRowAndStopAtEitherEnd)
{
    // The result of a move says that the key was handled, not that the highlight changed, so it is
    // true at both ends as well.
    SearchableListState state(kRepos, std::nullopt, false);
    state.open();
    EXPECT_TRUE(state.moveUp()); // on the first row: stays
    EXPECT_EQ(state.highlighted(), QStringLiteral("octo/app-widget"));
    EXPECT_TRUE(state.moveDown());
    EXPECT_EQ(state.highlighted(), QStringLiteral("octo/widget-service"));
    EXPECT_TRUE(state.moveDown());
    EXPECT_TRUE(state.moveDown()); // on the last row: stays, still handled
    EXPECT_EQ(state.highlighted(), QStringLiteral("widgets"));
    EXPECT_TRUE(state.moveUp());
    EXPECT_EQ(state.highlighted(), QStringLiteral("octo/widget-service"));
}

TEST(SearchableKeys, ASelectionNoChoiceHasHighlightsNothingUntilAnArrow)
{
    SearchableListState down(kRepos, QStringLiteral("gone"), false);
    down.open();
    // The highlight holds the id of the missing selection, so a highlight with a value does not
    // prove that some row is lit. From there Down enters the list at its first row and Up at its
    // last.
    EXPECT_EQ(down.highlighted(), QStringLiteral("gone"));
    EXPECT_TRUE(down.moveDown());
    EXPECT_EQ(down.highlighted(), QStringLiteral("octo/app-widget"));
    SearchableListState up(kRepos, QStringLiteral("gone"), false);
    up.open();
    EXPECT_TRUE(up.moveUp());
    EXPECT_EQ(up.highlighted(), QStringLiteral("widgets"));
    // Return with nothing of the list highlighted picks the first row.
    SearchableListState enter(kRepos, QStringLiteral("gone"), false);
    enter.open();
    EXPECT_EQ(enter.pickForReturn(), kRepos[0]);
}

TEST(SearchableKeys, TypingHighlightsTheFirstFilteredRowAndReturnPicksIt)
{
    SearchableListState state(kRepos, QStringLiteral("octo/app-widget"), false);
    state.open();
    EXPECT_EQ(state.highlighted(), QStringLiteral("octo/app-widget"));
    // The result says whether the text changed. "octo/app-widget" still matches "wid", but it is
    // now the third row, and the highlight goes to the new first row instead of staying with it.
    EXPECT_TRUE(state.setQuery(QStringLiteral("wid")));
    EXPECT_EQ(state.highlighted(), QStringLiteral("octo/widget-service"));
    EXPECT_FALSE(state.setQuery(QStringLiteral("wid"))); // the same text is no change
    // Moves follow the filtered order: from "octo/widget-service" to "widgets", which is
    // kRepos[2].
    state.moveDown();
    EXPECT_EQ(state.pickForReturn(), kRepos[2]);
    // Clearing the query brings back every choice and highlights the first.
    EXPECT_TRUE(state.setQuery({}));
    EXPECT_EQ(state.highlighted(), QStringLiteral("octo/app-widget"));
    EXPECT_FALSE(state.showsClearButton());
    // A query with no match: no highlight, Return picks nothing, arrows do nothing but are handled.
    state.setQuery(QStringLiteral("nothing like it"));
    EXPECT_EQ(state.highlighted(), std::nullopt);
    EXPECT_EQ(state.pickForReturn(), std::nullopt);
    EXPECT_TRUE(state.moveDown());
    EXPECT_EQ(state.highlighted(), std::nullopt);
    EXPECT_TRUE(state.showsNoMatches());
}

TEST(SearchableKeys, ReturnPicksTheFirstOfChoicesSharingTheHighlightedId)
{
    const QList<SearchableChoice> choices = {
        choice(QStringLiteral("other")),
        SearchableChoice{QStringLiteral("same"), QStringLiteral("first"), std::nullopt},
        SearchableChoice{QStringLiteral("same"), QStringLiteral("second"), std::nullopt}};
    // The selection fits two choices, as ids need not be unique. Picking by id has to settle on
    // one, and the earlier one wins.
    SearchableListState state(choices, QStringLiteral("same"), false);
    state.open();
    EXPECT_EQ(state.pickForReturn()->title, QStringLiteral("first"));
}

TEST(SearchableKeys, TheNoValueChoiceIsPickedAsNoValue)
{
    const QList<SearchableChoice> choices = {SearchableChoice{std::nullopt, QStringLiteral("Default"), std::nullopt},
                                             choice(QStringLiteral("main"))};
    SearchableListState state(choices, std::nullopt, false);
    state.open();
    // Having no selection finds the choice without a value through its special id. In a list that
    // lacks such a choice, the same selection highlights the first row.
    EXPECT_EQ(state.highlighted(), searchable::noValueId());
    // Two optionals are nested here: an empty outer one means nothing was picked, while an empty
    // value inside a picked choice means that no value was chosen.
    const auto picked = state.pickForReturn();
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->value, std::nullopt);
}

TEST(SearchableKeys, NewChoicesFromTheOwnerKeepTheHighlight)
{
    SearchableListState state({}, std::nullopt, true);
    state.open();
    EXPECT_FALSE(state.showsNoMatches()); // still loading
    EXPECT_TRUE(state.showsLoading());
    // The list is still empty, so this highlights an id that no row has yet. When the choices
    // arrive the id is kept, and it then belongs to a real row.
    state.hover(QStringLiteral("widgets"));
    state.setChoices(kRepos);
    state.setLoading(false);
    EXPECT_EQ(state.highlighted(), QStringLiteral("widgets"));
}

TEST(SearchableListModel, RowsAreHeadingsChoicesAndAClosingNote)
{
    using Kind = SearchableListModel::RowKind;
    const QList<SearchableChoice> choices = {choice(QStringLiteral("main"), QStringLiteral("Branches")),
                                             choice(QStringLiteral("dev"), QStringLiteral("Branches")),
                                             choice(QStringLiteral("v1.0"), QStringLiteral("Tags"))};
    SearchableListModel model(SearchableListState(choices, QStringLiteral("dev"), true));
    model.open();
    // Two headings, three choices and the loading note make six rows: "Branches" is row 0, "dev"
    // row 2, "Tags" row 3 and "v1.0" row 4. Headings take up row numbers, so a row is not an index
    // into the choices.
    ASSERT_EQ(model.rowCount(), 6);
    const Kind kinds[] = {Kind::Heading, Kind::Choice, Kind::Choice, Kind::Heading, Kind::Choice, Kind::Loading};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(model.kind(row), kinds[row]) << row;
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("Branches"));
    EXPECT_EQ(model.index(5).data().toString(), QStringLiteral("Loading"));
    // Selected and highlighted are separate roles. They fall on the same row here because opening
    // starts the highlight at the selection.
    EXPECT_TRUE(model.index(2).data(SearchableListModel::SelectedRole).toBool());
    EXPECT_TRUE(model.index(2).data(SearchableListModel::HighlightedRole).toBool());
    EXPECT_FALSE(model.index(1).data(SearchableListModel::HighlightedRole).toBool());
    EXPECT_EQ(model.highlightedRow(), 2);

    // Searching drops the headings; no match and no loading leaves only "No matches".
    model.setLoading(false);
    model.setQuery(QStringLiteral("v1"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.kind(0), Kind::Choice);
    // "v1.0" was row 4 with the headings in place and is row 0 without them, so row numbers must
    // not be kept across a change of query.
    EXPECT_EQ(model.highlightedRow(), 0);
    model.setQuery(QStringLiteral("zzz"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.kind(0), Kind::NoMatches);
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("No matches"));
    // The note is not a choice and cannot be highlighted; -1 says that no row is.
    EXPECT_EQ(model.highlightedRow(), -1);
}

TEST(SearchableListModel, ChoicesSharingAnIdAreHighlightedTogether)
{
    const QList<SearchableChoice> choices = {SearchableChoice{QStringLiteral("same"), QStringLiteral("a"), std::nullopt},
                                             SearchableChoice{QStringLiteral("same"), QStringLiteral("b"), std::nullopt}};
    // Nothing is selected, so opening highlights the first choice's id. The model compares ids row
    // by row, and both rows have "same".
    SearchableListModel model(SearchableListState(choices, std::nullopt, false));
    model.open();
    EXPECT_TRUE(model.index(0).data(SearchableListModel::HighlightedRole).toBool());
    EXPECT_TRUE(model.index(1).data(SearchableListModel::HighlightedRole).toBool());
}
