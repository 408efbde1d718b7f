// Board field drafts: made from a board field or new, checked before review, their review lines
// against the board, the type labels, the option usage counts, and the structure write documents
// with their literals.
#include "boardtools/FieldDraft.h"
#include "boardtools/FieldMutations.h"

#include "boards/BoardModel.h"
#include "boards/BoardWrites.h"
#include "issues/IssueRecords.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using Change = FieldDraft::Change;

namespace {

// An option given just an id and a name has no colour and no description at all, which is not the
// same as an empty string. The tests of the grey fallback rest on that difference.
BoardOption option(const QString &id, const QString &name, std::optional<QString> color = std::nullopt,
                   std::optional<QString> description = std::nullopt)
{
    BoardOption o;
    o.id = id;
    o.name = name;
    o.color = std::move(color);
    o.description = std::move(description);
    return o;
}

BoardField statusField()
{
    BoardField field;
    field.id = QStringLiteral("F1");
    field.name = QStringLiteral("Status");
    field.dataType = QStringLiteral("SINGLE_SELECT");
    field.options = {option(QStringLiteral("a"), QStringLiteral("Todo"), QStringLiteral("GRAY")),
                     option(QStringLiteral("b"), QStringLiteral("Doing"), QStringLiteral("BLUE"), QStringLiteral("Now")),
                     option(QStringLiteral("c"), QStringLiteral("Done"))};
    return field;
}

// Every call makes a fresh key, so two options of the same name still differ by key. Without an id
// the option counts as new, which is why appending one gives the line "Add Blocked" further down.
FieldDraft::Option draftOption(const QString &name, std::optional<QString> id = std::nullopt)
{
    return FieldDraft::Option{.key = QUuid::createUuid(), .id = std::move(id), .name = name, .color = QStringLiteral("GRAY"), .description = {}};
}

FieldDraft selectDraft(const QStringList &names)
{
    FieldDraft draft = FieldDraft::newField(QStringLiteral("SINGLE_SELECT"));
    draft.name = QStringLiteral("Priority");
    // A new select already holds one starter option. It is dropped here so that the draft has
    // exactly the given names.
    draft.options.clear();
    for (const QString &name : names)
        draft.options.append(draftOption(name));
    return draft;
}

TEST(FieldDraftTest, ANewFieldAndADraftOfABoardField)
{
    const FieldDraft select = FieldDraft::newField(QStringLiteral("SINGLE_SELECT"));
    EXPECT_FALSE(select.fieldID);
    EXPECT_TRUE(select.name.isEmpty());
    // A select starts with one grey option that has no id, since the board does not know it yet. A
    // text field starts with none.
    ASSERT_EQ(select.options.size(), 1);
    EXPECT_EQ(select.options[0].color, u"GRAY");
    EXPECT_FALSE(select.options[0].id);
    EXPECT_TRUE(FieldDraft::newField(QStringLiteral("TEXT")).options.isEmpty());

    // The draft takes over the field's id and all three options. The missing colour of Done is
    // filled in as GRAY at this point, while each option gets a key of its own.
    const FieldDraft draft = FieldDraft::fromField(statusField());
    EXPECT_EQ(draft.fieldID, u"F1");
    ASSERT_EQ(draft.options.size(), 3);
    EXPECT_EQ(draft.options[1].description, u"Now");
    EXPECT_EQ(draft.options[2].color, u"GRAY"); // no colour counts as grey
    EXPECT_NE(draft.options[0].key, draft.options[1].key);
    // changes() takes the board field by pointer, so it needs a named copy. The untouched draft
    // must give no lines even though Done went from no colour to GRAY, or every such field would
    // look edited as soon as it was opened.
    const BoardField status = statusField();
    EXPECT_TRUE(draft.changes(&status, {}).isEmpty());

    // On the board an iteration field can carry options too, but they are not select options, so
    // the draft leaves them behind.
    BoardField sprint;
    sprint.id = QStringLiteral("I");
    sprint.name = QStringLiteral("Sprint");
    sprint.dataType = QStringLiteral("ITERATION");
    sprint.options = {option(QStringLiteral("s1"), QStringLiteral("Sprint 1"))};
    EXPECT_TRUE(FieldDraft::fromField(sprint).options.isEmpty());
}

// problem() gives one message or nothing. The row with A, a and an empty name has both a duplicate
// and a blank, and the blank is the one reported, so the blank check has to come before the
// comparison of names.
TEST(FieldDraftTest, TheFirstProblemIsTheOneShown)
{
    struct Case
    {
        const char *what;
        QString type;
        QString name;
        QStringList options;
        // No value means that the draft has no problem.
        std::optional<QString> problem;
    };
    const std::optional<QString> none;
    // Spaces, tabs and the no-break space are trimmed before a name is judged, but a line break is
    // kept, so "\n" passes as a name. Option names are compared trimmed and without regard to
    // case: "Done" and " done" are the same name.
    const QList<Case> cases{
        {"spaces and tabs only", QStringLiteral("TEXT"), QStringLiteral(" \t "), {}, QStringLiteral("Give the field a name.")},
        {"a no-break space only", QStringLiteral("TEXT"), QString(QChar(0x00A0)), {}, QStringLiteral("Give the field a name.")},
        {"a line break is a name", QStringLiteral("TEXT"), QStringLiteral("\n"), {}, none},
        {"a text field's options are not looked at", QStringLiteral("TEXT"), QStringLiteral("Notes"), {QString()}, none},
        {"a select without options", QStringLiteral("SINGLE_SELECT"), QStringLiteral("P"), {}, QStringLiteral("A select needs at least one option.")},
        {"a blank option", QStringLiteral("SINGLE_SELECT"), QStringLiteral("P"), {QStringLiteral("  ")}, QStringLiteral("Every option needs a name.")},
        {"names differing in case and spaces", QStringLiteral("SINGLE_SELECT"), QStringLiteral("P"), {QStringLiteral("Done"), QStringLiteral(" done")}, QStringLiteral("Two options have the same name.")},
        {"blank before duplicate", QStringLiteral("SINGLE_SELECT"), QStringLiteral("P"), {QStringLiteral("A"), QStringLiteral("a"), QString()}, QStringLiteral("Every option needs a name.")},
        {"a sound select", QStringLiteral("SINGLE_SELECT"), QStringLiteral("P"), {QStringLiteral("High"), QStringLiteral("Low")}, none},
    };
    for (const Case &c : cases) {
        FieldDraft draft = FieldDraft::newField(c.type);
        draft.name = c.name;
        // Without this the starter option of a new select would remain, and the row without
        // options could never reach its message.
        draft.options.clear();
        for (const QString &name : c.options)
            draft.options.append(draftOption(name));
        EXPECT_EQ(draft.problem(), c.problem) << c.what;
    }
}

// A null board field stands for a field that does not exist yet, so the lines describe an addition
// instead of a comparison. The type label appears in lower case, and the options, if the type has
// them, share one second line joined with commas.
TEST(FieldDraftTest, ANewFieldsLines)
{
    FieldDraft areas = selectDraft({QStringLiteral("UI"), QStringLiteral("API")});
    areas.name = QStringLiteral("Areas");
    EXPECT_EQ(areas.changes(nullptr, {}),
              (QList<Change>{{QStringLiteral("Add the single select field Areas"), false}, {QStringLiteral("With options UI, API"), false}}));
    FieldDraft effort = FieldDraft::newField(QStringLiteral("NUMBER"));
    effort.name = QStringLiteral("Effort");
    EXPECT_EQ(effort.changes(nullptr, {}), (QList<Change>{{QStringLiteral("Add the number field Effort"), false}}));
}

// Each case edits a fresh draft of the same Status field and compares it with the unchanged field,
// so no case sees the edit of another.
TEST(FieldDraftTest, AnEditsLinesInTheirOrder)
{
    struct Case
    {
        const char *what;
        std::function<void(FieldDraft &)> edit;
        // Keyed by the option's name on the board, not by its id. A name without an entry counts
        // as held by no issue.
        QHash<QString, int> usage;
        QList<Change> lines;
    };
    // The flag of a line is true just where a removal clears a value from at least one issue: Done
    // with 3 or 1 holders gives true, Done without an entry gives false. The count also picks
    // between "issue" and "issues".
    const QList<Case> cases{
        {"a letter-case rename", [](FieldDraft &d) { d.name = QStringLiteral("status"); }, {},
         {{QStringLiteral("Rename Status to status"), false}}},
        {"a removal held by three issues", [](FieldDraft &d) { d.options.removeAt(2); }, {{QStringLiteral("Done"), 3}},
         {{QStringLiteral("Remove Done, clearing it from 3 issues"), true}}},
        {"a removal held by one issue", [](FieldDraft &d) { d.options.removeAt(2); }, {{QStringLiteral("Done"), 1}},
         {{QStringLiteral("Remove Done, clearing it from 1 issue"), true}}},
        {"a removal held by none", [](FieldDraft &d) { d.options.removeAt(2); }, {},
         {{QStringLiteral("Remove Done"), false}}},
        {"grey for no colour and empty for no description", [](FieldDraft &d) { d.options[2].color = QStringLiteral("GRAY"); }, {}, {}},
        {"recolour, rename and describe one option", [](FieldDraft &d) {
             // Once the option is renamed, the lines after the rename use the new name: "Recolour
             // Shipped green", not "Recolour Done green". The option is still known as Done
             // because its id is unchanged.
             d.options[2].name = QStringLiteral("Shipped");
             d.options[2].color = QStringLiteral("GREEN");
             d.options[2].description = QStringLiteral("Out");
         }, {},
         {{QStringLiteral("Rename Done to Shipped"), false}, {QStringLiteral("Recolour Shipped green"), false},
          {QStringLiteral("Describe Shipped: Out"), false}}},
        {"a cleared description", [](FieldDraft &d) { d.options[1].description.clear(); }, {},
         {{QStringLiteral("Clear Doing's description"), false}}},
        {"a swap reorders", [](FieldDraft &d) { d.options.swapItemsAt(0, 1); }, {},
         {{QStringLiteral("Reorder the options"), false}}},
        {"an appended option only adds", [](FieldDraft &d) { d.options.append(draftOption(QStringLiteral("Blocked"))); }, {},
         {{QStringLiteral("Add Blocked"), false}}},
        {"everything in order", [](FieldDraft &d) {
             d.name = QStringLiteral("Stage");
             d.options.removeAt(0);
             d.options.swapItemsAt(0, 1);
             d.options[0].color = QStringLiteral("RED");
             d.options.prepend(draftOption(QStringLiteral("New")));
         }, {{QStringLiteral("Todo"), 2}},
         {{QStringLiteral("Rename Status to Stage"), false}, {QStringLiteral("Remove Todo, clearing it from 2 issues"), true},
          {QStringLiteral("Add New"), false}, {QStringLiteral("Recolour Done red"), false}, {QStringLiteral("Reorder the options"), false}}},
    };
    const BoardField field = statusField();
    for (const Case &c : cases) {
        FieldDraft draft = FieldDraft::fromField(field);
        c.edit(draft);
        EXPECT_EQ(draft.changes(&field, c.usage), c.lines) << c.what;
    }

    // A field without options compares cleanly with itself, so no stray line about options may
    // appear.
    BoardField notes;
    notes.id = QStringLiteral("T");
    notes.name = QStringLiteral("Notes");
    notes.dataType = QStringLiteral("TEXT");
    EXPECT_TRUE(FieldDraft::fromField(notes).changes(&notes, {}).isEmpty());
}

// The destination is a gap counted in the list as it was before the move. Moving A from 0 to 2 in
// A, B, C, D takes it to the gap between B and C, giving B, A, C, D, so what is moved down lands
// one place earlier than the number suggests. Offsets 0 and 2 moved to 4 keep their own order: B,
// D, A, C.
TEST(FieldDraftTest, OptionsMoveAsASetToADestination)
{
    struct Case
    {
        QList<qsizetype> offsets;
        // From 0, before the first option, to 4, after the last of the four. For the option at 1
        // both 1 and 2 are the gaps beside it, so either leaves the order alone.
        qsizetype destination;
        QStringList order;
    };
    const QList<Case> cases{
        {{0}, 2, {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}},
        {{0}, 4, {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("A")}},
        {{3}, 0, {QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {{0, 2}, 4, {QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("C")}},
        {{1}, 1, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}},
        {{1}, 2, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}},
    };
    for (const Case &c : cases) {
        FieldDraft draft = selectDraft({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        draft.moveOptions(c.offsets, c.destination);
        // Names are enough to tell the options apart here, since all four differ.
        QStringList order;
        for (const FieldDraft::Option &option : draft.options)
            order.append(option.name);
        EXPECT_EQ(order, c.order) << c.destination;
    }
}

TEST(FieldDraftTest, TypeLabels)
{
    // The two-word types do not all follow one pattern: SINGLE_SELECT has a capital on its first
    // word alone, while LINKED_PULL_REQUESTS and PARENT_ISSUE have one on each word.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("SINGLE_SELECT"), QStringLiteral("Single select")}, {QStringLiteral("TEXT"), QStringLiteral("Text")},
        {QStringLiteral("ITERATION"), QStringLiteral("Iteration")},         {QStringLiteral("LINKED_PULL_REQUESTS"), QStringLiteral("Linked Pull Requests")},
        {QStringLiteral("PARENT_ISSUE"), QStringLiteral("Parent Issue")},   {QStringLiteral("TITLE"), QStringLiteral("Title")}};
    for (const auto &[type, label] : cases)
        EXPECT_EQ(boardfields::fieldTypeLabel(type), label) << type.toStdString();
    // An iteration field counts as editable although a draft does not take over its options. TITLE
    // and MULTI_SELECT do not count, and the create mutation refuses both as well.
    EXPECT_TRUE(boardfields::editableFieldTypes().contains(QStringLiteral("ITERATION")));
    EXPECT_FALSE(boardfields::editableFieldTypes().contains(QStringLiteral("TITLE")));
    EXPECT_FALSE(boardfields::editableFieldTypes().contains(QStringLiteral("MULTI_SELECT")));
}

TEST(FieldDraftTest, UsageCountsEachOptionHeldOnTheBoard)
{
    IssueHistory history;
    // Adds an issue with a single value for Area on one board. The board number sits beside the
    // values, so the same field name on another board stays separate.
    auto add = [&](const QString &id, qint64 board, IssueFieldValue value) {
        IssueRecord record;
        record.id = id;
        IssueProjectFields fields;
        fields.projectNumber = board;
        fields.values.insert(QStringLiteral("Area"), std::move(value));
        record.projectFields.append(fields);
        history.issues.insert(id, record);
    };
    // UI is counted for issues 1 and 2, API for issue 2, whose value holds both options and so
    // adds one to each. Issues 3 and 4 add nothing, which leaves UI 2 and API 1.
    add(QStringLiteral("1"), 4, IssueFieldValue::option(QStringLiteral("UI"), 0));
    add(QStringLiteral("2"), 4, IssueFieldValue::options({QStringLiteral("UI"), QStringLiteral("API")}));
    add(QStringLiteral("3"), 5, IssueFieldValue::option(QStringLiteral("UI"), 0)); // another board
    add(QStringLiteral("4"), 4, IssueFieldValue::text(QStringLiteral("UI")));      // not an option
    EXPECT_EQ(boardfields::optionUsageCounts(&history, 4, QStringLiteral("Area")),
              (QHash<QString, int>{{QStringLiteral("UI"), 2}, {QStringLiteral("API"), 1}}));
    // Without a loaded history the counts are empty rather than an error. A removal compared with
    // such counts reads as held by none.
    EXPECT_TRUE(boardfields::optionUsageCounts(nullptr, 4, QStringLiteral("Area")).isEmpty());
}

TEST(FieldMutationTextTest, StringAndOptionLiterals)
{
    // The literals follow JSON escaping, including the slash, which becomes \/ where GraphQL would
    // also take it bare. Letters outside ASCII stay as they are, and a null string gives a pair of
    // quotes, so the result is a complete literal in every row.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("Done"), QStringLiteral("\"Done\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \\\"hi\\\"\"")},
        {QStringLiteral("a/b"), QStringLiteral("\"a\\/b\"")},
        {QStringLiteral("back\\slash"), QStringLiteral("\"back\\\\slash\"")},
        {QStringLiteral("line\nbreak"), QStringLiteral("\"line\\nbreak\"")},
        {QStringLiteral("Prüfung"), QStringLiteral("\"Prüfung\"")},
        {QString(), QStringLiteral("\"\"")},
    };
    for (const auto &[text, literal] : cases)
        EXPECT_EQ(boardfields::graphQLStringLiteral(text), literal) << text.toStdString();

    // The colour is an enum value and stands without quotes, while name and description are
    // quoted. A null description is written as an empty string, not left out.
    const FieldOptionInput kept{QStringLiteral("abc"), QStringLiteral("Done"), QStringLiteral("GREEN"), QString()};
    EXPECT_EQ(kept.literal(), u"{ name: \"Done\", color: GREEN, description: \"\" }"); // GitHub's input has no id
}

// A field's name travels as a variable, but the options and the data type are written into the
// document itself. That is why the option literals need escaping and the enum names need checking
// before they are put in.
TEST(FieldMutationTextTest, Documents)
{
    // Shared by the update and create cases. The created text field is handed these options too,
    // and its document must not mention them.
    const QList<FieldOptionInput> options{{std::nullopt, QStringLiteral("UI"), QStringLiteral("BLUE"), QStringLiteral("Front")}};
    struct Case
    {
        const char *what;
        boardfields::Mutation mutation;
        QString document;
        // In alphabetical order, so name comes before project although the document declares
        // $project first.
        QStringList variables;
    };
    // An absent name or option list is left out of the input, which means leave it unchanged. An
    // update with neither still gives a complete document that names just the field.
    const QList<Case> cases{
        {"an update with nothing", boardfields::updateFieldMutation(QStringLiteral("F"), std::nullopt, std::nullopt),
         QStringLiteral("mutation($field: ID!) {\n  updateProjectV2Field(input: { fieldId: $field }) { clientMutationId }\n}"),
         {QStringLiteral("field")}},
        {"an update of options only", boardfields::updateFieldMutation(QStringLiteral("F"), std::nullopt, options),
         QStringLiteral("mutation($field: ID!) {\n  updateProjectV2Field(input: { fieldId: $field, singleSelectOptions: [{ name: "
                        "\"UI\", color: BLUE, description: \"Front\" }] }) { clientMutationId }\n}"),
         {QStringLiteral("field")}},
        {"a rename", boardfields::updateFieldMutation(QStringLiteral("F"), QStringLiteral("Stage"), std::nullopt),
         QStringLiteral("mutation($field: ID!, $name: String!) {\n  updateProjectV2Field(input: { fieldId: $field, name: $name }) "
                        "{ clientMutationId }\n}"),
         {QStringLiteral("field"), QStringLiteral("name")}},
        {"a created text field", boardfields::createFieldMutation(QStringLiteral("P"), QStringLiteral("Notes"), QStringLiteral("TEXT"), options),
         QStringLiteral("mutation($project: ID!, $name: String!) {\n  createProjectV2Field(input: { projectId: $project, name: $name, "
                        "dataType: TEXT }) { clientMutationId }\n}"),
         {QStringLiteral("name"), QStringLiteral("project")}},
        {"a created select", boardfields::createFieldMutation(QStringLiteral("P"), QStringLiteral("Area"), QStringLiteral("SINGLE_SELECT"), options),
         QStringLiteral("mutation($project: ID!, $name: String!) {\n  createProjectV2Field(input: { projectId: $project, name: $name, "
                        "dataType: SINGLE_SELECT, singleSelectOptions: [{ name: \"UI\", color: BLUE, description: \"Front\" }] }) "
                        "{ clientMutationId }\n}"),
         {QStringLiteral("name"), QStringLiteral("project")}},
        {"a delete", boardfields::deleteFieldMutation(QStringLiteral("F")),
         QStringLiteral("mutation($field: ID!) {\n  deleteProjectV2Field(input: { fieldId: $field }) { clientMutationId }\n}"),
         {QStringLiteral("field")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.mutation.document, c.document) << c.what;
        EXPECT_EQ(c.mutation.variables.keys(), c.variables) << c.what;
    }
}

// Colours and types go into the document without quotes, so any text outside the known names would
// change its structure: "BLUE }) { x" would close the input early. Both builders throw before a
// document exists.
TEST(FieldMutationTextTest, OnlyGitHubsEnumNamesGoUnquoted)
{
    const QList<FieldOptionInput> bad{{std::nullopt, QStringLiteral("UI"), QStringLiteral("BLUE }) { x"), QString()}};
    EXPECT_THROW(boardfields::updateFieldMutation(QStringLiteral("F"), std::nullopt, bad), BoardWriteError);
    EXPECT_THROW(boardfields::createFieldMutation(QStringLiteral("P"), QStringLiteral("A"), QStringLiteral("SINGLE_SELECT"), bad), BoardWriteError);
    // The match is exact. Lower-case "text" is refused, and so is a valid name with more behind
    // it, as in "TEXT, x: 1".
    for (const char *type : {"MULTI_SELECT", "TITLE", "TEXT, x: 1", "text"})
        EXPECT_THROW(boardfields::createFieldMutation(QStringLiteral("P"), QStringLiteral("A"), QString::fromLatin1(type), {}),
                     BoardWriteError) << type;
}

} // namespace
