/*
 * Covers how field notes are written to JSON, read back and kept in preferences, along with the
 * small text helpers for search snippets and repository names. encodeNotes() and readNotes() are
 * tested directly first; the store tests then go through FieldNotesStore and compare its notes
 * with the raw bytes it leaves in Preferences. Input that cannot be read in full is copied to a
 * second key, so a later save does not lose it.
 */
#include "fieldnotes/FieldNotes.h"

#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

using namespace fieldnotes;

const QString org = QStringLiteral("acme");

// The id is left as FieldNote sets it. Tests keep their copy and later use its id to find the
// stored note, so add() has to preserve the id.
FieldNote note(const QString &text, std::optional<QString> customer = std::nullopt)
{
    FieldNote made;
    made.text = text;
    made.raisedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 30), QTimeZone::utc());
    made.customer = std::move(customer);
    return made;
}

// Each test gets a fresh fixture. Stores built on the same preferences object see each other's
// saved values, which is how a restart is imitated.
class FieldNotesStoreTest : public ::testing::Test
{
protected:
    Preferences preferences;

    // Reads the saved bytes and not the store's memory, so a test can tell whether a change was
    // really written.
    QByteArray stored() const { return preferences.bytesValue(FieldNotesStore::preferencesKey); }
};

// The text is compared byte for byte, so key order, the upper-case id without braces and the enum
// names are all part of the stored format. Times are seconds since the start of 2001 in UTC: one
// minute and 500 ms after it gives 60.5. An open note has no doneAt key.
TEST(FieldNoteForm, WritesTheStoredKeysAndReadsThemBack)
{
    FieldNote full = note(QStringLiteral("Export is slow"), QStringLiteral("Globex"));
    full.id = QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    full.raisedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 0, 500), QTimeZone::utc());
    full.from = QStringLiteral("Dana");
    full.kind = FieldNote::Kind::Request;
    full.urgency = FieldNote::Urgency::Urgent;
    full.issue = FieldNote::LinkedIssue{QStringLiteral("I_1"), QStringLiteral("acme/web"), 12, QStringLiteral("Slow"),
                                        QUrl(QStringLiteral("https://github.com/acme/web/issues/12"))};
    const QByteArray json = encodeNotes({{org, {full}}});
    EXPECT_EQ(json.toStdString(), std::string(R"({"acme":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","text":"Export is slow",)"
                               R"("raisedAt":60.5,"from":"Dana","customer":"Globex","kind":"Request","urgency":"Urgent",)"
                               R"("issue":{"id":"I_1","repo":"acme/web","number":12,"title":"Slow",)"
                               R"("url":"https://github.com/acme/web/issues/12"}}]})"));
    // Starts false so the check below proves that readNotes() set it.
    bool complete = false;
    const auto back = readNotes(json, &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(back.value(org).size(), 1);
    EXPECT_EQ(back.value(org).first(), full);
}

struct ReadCase
{
    // Becomes part of the test's name, so it has to be unique and use only letters, digits and
    // underscores.
    const char *name;
    const char *note;
    bool reads;
};

class FieldNoteReading : public ::testing::TestWithParam<ReadCase>
{
};

// Each case puts one note after a good one. If it cannot be read, only that note is dropped and
// complete turns false: one note remains instead of two. The good note's lower-case id shows that
// ids are read in either case, although they are written in upper case.
TEST_P(FieldNoteReading, ReadsOrLeavesOutOneNote)
{
    const QByteArray good = R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","text":"kept","raisedAt":1})";
    const QByteArray json = "{\"acme\":[" + good + "," + QByteArray(GetParam().note) + "]}";
    bool complete = true;
    const auto notes = readNotes(json, &complete);
    EXPECT_EQ(complete, GetParam().reads);
    ASSERT_EQ(notes.value(org).size(), GetParam().reads ? 2 : 1) << "the readable note stays either way";
    EXPECT_EQ(notes.value(org).first().text, QStringLiteral("kept"));
}

// Unknown members are ignored and a null doneAt is accepted, but a wrong enum spelling, a missing
// or malformed id, a date given as text, or a linked issue without its URL rejects the whole note.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldNoteReading,
    ::testing::Values(
        ReadCase{"doneAtNullIsOpen", R"({"id":"1F8FAD5B-D9CB-469F-A165-70867728950E","text":"a","raisedAt":2,"doneAt":null})", true},
        ReadCase{"extraMember", R"({"id":"1F8FAD5B-D9CB-469F-A165-70867728950E","text":"a","raisedAt":2,"colour":"red"})", true},
        ReadCase{"lowerCaseKind", R"({"id":"1F8FAD5B-D9CB-469F-A165-70867728950E","text":"a","raisedAt":2,"kind":"bug"})", false},
        ReadCase{"unknownUrgency", R"({"id":"1F8FAD5B-D9CB-469F-A165-70867728950E","text":"a","raisedAt":2,"urgency":"Now"})", false},
        ReadCase{"noId", R"({"text":"a","raisedAt":2})", false},
        ReadCase{"idNoUuid", R"({"id":"x","text":"a","raisedAt":2})", false},
        ReadCase{"dateText", R"({"id":"1F8FAD5B-D9CB-469F-A165-70867728950E","text":"a","raisedAt":"2024-01-01"})", false},
        ReadCase{"issueWithoutUrl", R"({"id":"1F8FAD5B-D9CB-469F-A165-70867728950E","text":"a","raisedAt":2,)"
                                    R"("issue":{"id":"I","repo":"r","number":1,"title":"t"}})", false}),
    [](const auto &p) { return std::string(p.param.name); });

// The case above shows only that such a note is read; this shows that null means not done. It also
// calls readNotes() without the optional completeness flag.
TEST(FieldNoteReading, DoneAtNullReadsAsOpen)
{
    const auto notes = readNotes(R"({"acme":[{"id":"1F8FAD5B-D9CB-469F-A165-70867728950E","text":"a","raisedAt":2,"doneAt":null}]})");
    ASSERT_EQ(notes.value(org).size(), 1);
    EXPECT_TRUE(notes.value(org).first().isOpen());
}

// Trimming only decides whether the text is blank; what gets stored keeps its spaces. A refused
// note writes nothing, so the key does not even exist. New notes go to the end of the list.
TEST_F(FieldNotesStoreTest, AddRefusesBlankTextAndKeepsSpacesOtherwise)
{
    FieldNotesStore store(preferences);
    EXPECT_FALSE(store.add(note(QStringLiteral(" \n\t ")), org));
    EXPECT_FALSE(preferences.contains(FieldNotesStore::preferencesKey));
    EXPECT_TRUE(store.add(note(QStringLiteral(" first ")), org));
    EXPECT_TRUE(store.add(note(QStringLiteral("second")), org));
    ASSERT_EQ(store.notes(org).size(), 2);
    EXPECT_EQ(store.notes(org)[0].text, QStringLiteral(" first "));
    EXPECT_EQ(store.notes(org)[1].text, QStringLiteral("second"));

    FieldNotesStore reopened(preferences);
    EXPECT_EQ(reopened.notes(), store.notes());
}

TEST_F(FieldNotesStoreTest, SetDoneMovesTheDateAndClearsItsKey)
{
    FieldNotesStore store(preferences);
    QDateTime now(QDate(2026, 3, 3), QTime(10, 0), QTimeZone::utc());
    // The lambda refers to the local variable, so moving now forward also moves the store's clock.
    store.setClock([&now] { return now; });
    const FieldNote made = note(QStringLiteral("point"));
    store.add(made, org);
    ASSERT_TRUE(store.setDone(made.id, true, org));
    now = now.addSecs(60);
    // Marking a note done again is not ignored: doneAt moves from 10:00 to 10:01. Reopening then
    // removes the key from the JSON and does not write null.
    ASSERT_TRUE(store.setDone(made.id, true, org));
    EXPECT_EQ(store.notes(org).first().doneAt, now);
    EXPECT_TRUE(stored().contains("\"doneAt\""));
    ASSERT_TRUE(store.setDone(made.id, false, org));
    EXPECT_TRUE(store.notes(org).first().isOpen());
    EXPECT_FALSE(stored().contains("\"doneAt\""));
}

TEST_F(FieldNotesStoreTest, UpdateOfAnotherOrganisationsIdWritesNothing)
{
    FieldNotesStore store(preferences);
    const FieldNote theirs = note(QStringLiteral("theirs"));
    store.add(theirs, QStringLiteral("globex"));
    store.add(note(QStringLiteral("ours")), org);
    // With the key deleted, any save would bring it back, so its absence afterwards proves that
    // the refused calls wrote nothing. The note exists, but under another organisation, and ids
    // are looked up only in the one given.
    preferences.remove(FieldNotesStore::preferencesKey);
    EXPECT_FALSE(store.update(theirs.id, org, [](FieldNote &n) { n.text = QStringLiteral("changed"); }));
    EXPECT_FALSE(store.setDone(theirs.id, true, org));
    EXPECT_FALSE(preferences.contains(FieldNotesStore::preferencesKey));
    EXPECT_EQ(store.notes(QStringLiteral("globex")).first().text, QStringLiteral("theirs"));
}

// Unlike update() and setDone(), remove() saves even when no note has the id. The deleted key
// comes back with the same bytes as before.
TEST_F(FieldNotesStoreTest, RemoveWithoutAMatchStillWritesTheSameContent)
{
    FieldNotesStore store(preferences);
    store.add(note(QStringLiteral("stays")), org);
    const QByteArray before = stored();
    preferences.remove(FieldNotesStore::preferencesKey);
    store.remove(QUuid::createUuid(), org);
    EXPECT_EQ(stored(), before);
}

// Names are trimmed before counting but their case is kept: " Initech" and "Initech\t" make two
// uses of Initech, ahead of one for initech. A blank customer and a missing one add nothing to the
// list.
TEST_F(FieldNotesStoreTest, CustomersAreTrimmedGroupedExactlyAndMostUsedFirst)
{
    FieldNotesStore store(preferences);
    store.add(note(QStringLiteral("a"), QStringLiteral("initech")), org);
    store.add(note(QStringLiteral("b"), QStringLiteral(" Initech")), org);
    store.add(note(QStringLiteral("c"), QStringLiteral("Initech\t")), org);
    store.add(note(QStringLiteral("d"), QStringLiteral("  ")), org);
    store.add(note(QStringLiteral("e")), org);
    EXPECT_EQ(store.customers(org), (QStringList{QStringLiteral("Initech"), QStringLiteral("initech")}));
    EXPECT_TRUE(store.customers(QStringLiteral("nobody")).isEmpty());
}

// The whole original value is set aside, not just the bad note. add() then replaces the main key
// with the readable note plus the new one, so the copy is the only place where the unreadable note
// survives.
TEST_F(FieldNotesStoreTest, AnUnreadableNoteIsSetAsideAndTheRestLoads)
{
    const QByteArray value = R"({"acme":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","text":"kept","raisedAt":5},)"
                             R"({"id":"1F8FAD5B-D9CB-469F-A165-70867728950E","text":"bad","raisedAt":5,"kind":"bug"}]})";
    preferences.setValue(FieldNotesStore::preferencesKey, value);
    FieldNotesStore store(preferences);
    ASSERT_EQ(store.notes(org).size(), 1);
    EXPECT_EQ(store.notes(org).first().text, QStringLiteral("kept"));
    store.add(note(QStringLiteral("new")), org);
    EXPECT_EQ(preferences.bytesValue(FieldNotesStore::setAsideKey), value);
    EXPECT_EQ(store.notes(org).size(), 2);
}

// Here nothing can be read at all, and the value is already set aside once the store has been
// constructed, without waiting for a save.
TEST_F(FieldNotesStoreTest, ANonJsonValueLeavesTheStoreEmptyAndIsKept)
{
    preferences.setValue(FieldNotesStore::preferencesKey, QByteArray("not json"));
    FieldNotesStore store(preferences);
    EXPECT_TRUE(store.notes().isEmpty());
    EXPECT_EQ(preferences.bytesValue(FieldNotesStore::setAsideKey), QByteArray("not json"));
}

// The flag in each expected run says whether its text was marked.
struct SnippetCase
{
    const char *name;
    const char *snippet;
    QList<SnippetRun> runs;
};

class Snippets : public ::testing::TestWithParam<SnippetCase>
{
};

TEST_P(Snippets, HighlightsTheMarkedWords)
{
    EXPECT_EQ(highlightedSnippet(QString::fromUtf8(GetParam().snippet)), GetParam().runs);
}

// The brackets are removed and a line break becomes a space. An opening mark with no closing one
// is also dropped, but the text after it stays a separate, unmarked run: "a " and "b c".
INSTANTIATE_TEST_SUITE_P(
    Cases, Snippets,
    ::testing::Values(
        SnippetCase{"twoLinesTwoWords", "the [[export]] is\nslow on [[csv]]",
                    {{QStringLiteral("the "), false}, {QStringLiteral("export"), true}, {QStringLiteral(" is slow on "), false},
                     {QStringLiteral("csv"), true}}},
        SnippetCase{"openWithoutClose", "a [[b c", {{QStringLiteral("a "), false}, {QStringLiteral("b c"), false}}},
        SnippetCase{"plain", "nothing", {{QStringLiteral("nothing"), false}}}),
    [](const auto &p) { return std::string(p.param.name); });

// The text of each run is escaped before a marked run is wrapped in a bold tag, so a tag typed in
// the source shows as text. Escaping after the wrapping would destroy the highlight itself.
TEST(SnippetHtml, KeepsTextFromGitHubInert)
{
    EXPECT_EQ(snippetHtml(highlightedSnippet(QStringLiteral("<img src=x> [[<b>]]"))),
              QStringLiteral("&lt;img src=x&gt; <b>&lt;b&gt;</b>"));
}

// A trailing slash leaves an empty last piece, which is skipped, and a name without a slash is
// returned whole.
TEST(RepoShortName, TakesTheLastNonEmptyPiece)
{
    EXPECT_EQ(repoShortName(QStringLiteral("acme/web")), QStringLiteral("web"));
    EXPECT_EQ(repoShortName(QStringLiteral("acme/web/")), QStringLiteral("web"));
    EXPECT_EQ(repoShortName(QStringLiteral("web")), QStringLiteral("web"));
}

} // namespace
