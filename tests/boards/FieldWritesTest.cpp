// One board field of one issue written by name against the simulated GitHub: the requests each
// path sends, the value read back, what the issue history keeps (with a status move for every
// Status write), refusals and every sentence of a write that cannot be made.
#include "BoardWorld.h"

#include "boards/FieldWrites.h"
#include "boards/ProjectStore.h"
#include "github/PersonalAccounts.h"
#include "github/APIError.h"
#include "support/QtPrinters.h"

namespace {

// Initialising this at namespace scope registers the environment before the tests run. GoogleTest
// takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

using boardworld::acme;

// Adds three steps to the shared board world: a target for its board, a write run to its end, and
// the sentence of a write that failed. The tests then compare three views of a write: the requests
// sent, the value GitHub holds and the cached issue record.
class FieldWritesTest : public boardworld::BoardWorldTest
{
protected:
    // With withId false the board is named by number and title alone, the case in which a write
    // can't add an issue or tell apart two boards sharing a number.
    fieldwrites::BoardTarget target(bool withId = true) const
    {
        return {withId ? std::optional(m_board.id) : std::nullopt, m_board.number, m_board.title};
    }

    // Passes no ProjectStore, so what these writes touch locally is the issue record in m_issues.
    // An exception from the write comes out of runToCompletion to the caller, which failure()
    // relies on.
    void write(const QString &field, std::optional<QString> value, const QString &issue, bool withId = true)
    {
        auto writing = fieldwrites::setBoardField(field, std::move(value), issue, target(withId), acme, api(), m_issues);
        async::runToCompletion(std::move(writing));
    }

    //! The failure's sentence; empty when the write went through.
    QString failure(const QString &field, std::optional<QString> value, const QString &issue, bool withId = true)
    {
        // Catches AppError and what derives from it. Another kind of exception passes through and
        // fails the test, rather than being taken for a refusal with an empty sentence.
        try {
            write(field, std::move(value), issue, withId);
        } catch (const AppError &error) {
            return error.message();
        }
        return {};
    }

    //! The GraphQL operations sent since `from`, by their first field ("projectItems" for a read).
    QStringList sentSince(qsizetype from) const
    {
        // Takes a log position noted before the action, so requests of the set-up stay out of the
        // list.
        QStringList out;
        for (const QJsonObject &request : m_sim.requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql"))) {
            const QString document = request[QStringLiteral("document")].toString();
            for (const char *name : {"addProjectV2ItemById", "updateProjectV2ItemFieldValue", "clearProjectV2ItemFieldValue",
                                     "deleteProjectV2Item", "projectItems"}) {
                // The first name found wins, so a request adds at most one entry. "projectItems"
                // is tried last: a mutation whose document also mentioned it would still be listed
                // as the mutation. Documents with none of the names are left out.
                if (document.contains(QLatin1String(name))) {
                    out.append(QString::fromLatin1(name));
                    break;
                }
            }
        }
        return out;
    }
};

TEST_F(FieldWritesTest, AnIssueOnTheBoardIsReadThenWrittenAndItsHistoryGetsTheMove)
{
    const qsizetype from = m_sim.requestLog().size();
    // The record may hold moves from the set-up already, so the test counts the difference and not
    // the total.
    const qsizetype movesBefore = record(m_onBoard).statusChanges.size();
    // Names in other letter case find the board's field and option.
    write(QStringLiteral("status"), QStringLiteral("in review"), m_onBoard);
    // One read to find the item, its field and its option, then one update. No add appears because
    // the issue is on the board already.
    EXPECT_EQ(sentSince(from), (QStringList{QStringLiteral("projectItems"), QStringLiteral("updateProjectV2ItemFieldValue")}));

    const auto item = place(m_onBoard);
    ASSERT_TRUE(item);
    const ProjectField &status = fieldNamed(*item, QStringLiteral("Status"));
    // GitHub stores an option by id. Comparing ids shows that "in review" was resolved to the
    // board's own "In Review" option.
    EXPECT_EQ(status.value, ProjectFieldValue::option(optionId(status, QStringLiteral("In Review"))));

    const IssueRecord &after = record(m_onBoard);
    const IssueProjectFields *fields = after.fieldsInProject(1);
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->projectTitle, m_board.title);
    const IssueFieldValue *kept = fields->values.get(QStringLiteral("Status"));
    ASSERT_NE(kept, nullptr) << "kept under the board's own spelling";
    // The number is the option's position in the field, counted from 0: In Review is the third
    // Status option, so 2.
    EXPECT_EQ(*kept, IssueFieldValue::option(QStringLiteral("In Review"), 2));
    ASSERT_EQ(after.statusChanges.size(), movesBefore + 1);
    EXPECT_EQ(after.statusChanges.last().status, QStringLiteral("In Review"));
    EXPECT_EQ(after.statusChanges.last().projectNumber, 1);
}

TEST_F(FieldWritesTest, TheBoardsCachedListsShowTheWriteAndAnIssueAddedComesWithTheNextLoad)
{
    // Both objects are handed to the store, so they are declared before it and destroyed after it.
    SyncActivity activity;
    PersonalAccounts accounts{m_preferences};
    ProjectStore boards(m_auth, activity, accounts);
    // The write can only patch lists that are already loaded, so the board is read first. The null
    // check that follows also covers the helper below, which dereferences items() without asking.
    async::runToCompletion(boards.loadItems(acme, 1, QString(), false));
    ASSERT_NE(boards.items(acme, 1, QString()), nullptr);
    // Searches by contentID, the issue's id, not by the id of the board item. It reads the store's
    // list anew on each call and returns a copy, so calls before and after a write can be
    // compared.
    const auto cached = [&boards](const QString &issueId) -> std::optional<BoardItem> {
        for (const BoardItem &item : boards.items(acme, 1, QString())->items) {
            if (item.contentID == issueId)
                return item;
        }
        return std::nullopt;
    };
    // Both starting points matter: one issue whose cached value can change, and one that is in no
    // cached list.
    ASSERT_TRUE(cached(m_onBoard));
    ASSERT_FALSE(cached(m_offBoard));

    async::runToCompletion(fieldwrites::setBoardField(QStringLiteral("status"), QStringLiteral("in review"), m_onBoard,
                                                      target(), acme, api(), m_issues, &boards));
    // Seen without another load in between, so the write itself changed the cached item. The name
    // and position are the board's, as in the issue's history.
    EXPECT_EQ(cached(m_onBoard)->value(QStringLiteral("Status")), IssueFieldValue::option(QStringLiteral("In Review"), 2));

    // The issue put on the board by the write is in no list yet; the lists are due, so the next
    // load brings it.
    async::runToCompletion(fieldwrites::setBoardField(QStringLiteral("Status"), QStringLiteral("Done"), m_offBoard,
                                                      target(), acme, api(), m_issues, &boards));
    EXPECT_FALSE(cached(m_offBoard));
    async::runToCompletion(boards.loadItems(acme, 1, QString(), false));
    ASSERT_TRUE(cached(m_offBoard));
    // Done is the fourth Status option, position 3 counted from 0. The value comes from GitHub
    // this time, through the load.
    EXPECT_EQ(cached(m_offBoard)->value(QStringLiteral("Status")), IssueFieldValue::option(QStringLiteral("Done"), 3));
}

TEST_F(FieldWritesTest, AnIssueOffTheBoardIsAddedFirstThenWritten)
{
    // The field's definition, with its iterations, is read through the issue that is on the board,
    // because the other one has no item yet to read it from.
    const ProjectField sprint = fieldNamed(*place(m_onBoard), QStringLiteral("Sprint"));
    ASSERT_FALSE(sprint.options.isEmpty());
    // The last listed is a completed iteration: those match too.
    const ProjectFieldOption iteration = sprint.options.last();
    const qsizetype from = m_sim.requestLog().size();
    // The upper-case name checks that iterations are matched without regard to letter case, as
    // options are.
    write(QStringLiteral("Sprint"), iteration.name.toUpper(), m_offBoard);
    // The first read finds no item, so the issue is added. The second read gives the new item with
    // its fields, which the update needs. Dropping that second read would leave the write without
    // an item to address.
    EXPECT_EQ(sentSince(from), (QStringList{QStringLiteral("projectItems"), QStringLiteral("addProjectV2ItemById"),
                                            QStringLiteral("projectItems"), QStringLiteral("updateProjectV2ItemFieldValue")}));
    const auto item = place(m_offBoard);
    ASSERT_TRUE(item);
    EXPECT_EQ(fieldNamed(*item, QStringLiteral("Sprint")).value, ProjectFieldValue::option(iteration.id));

    const IssueProjectFields *fields = record(m_offBoard).fieldsInProject(1);
    ASSERT_NE(fields, nullptr);
    // The start is optional and is dereferenced in the next check, so the test stops here if the
    // iteration has none.
    ASSERT_TRUE(iteration.start);
    EXPECT_EQ(*fields->values.get(QStringLiteral("Sprint")),
              IssueFieldValue::iteration(iteration.name, QDateTime(*iteration.start, QTime(0, 0), QTimeZone::utc())));
    EXPECT_TRUE(record(m_offBoard).statusChanges.isEmpty()); // not a Status write
}

TEST_F(FieldWritesTest, ClearsSendTheClearAndDropTheKeptValue)
{
    // Off the board: one read and nothing else, the history untouched.
    const IssueRecord before = record(m_offBoard);
    qsizetype from = m_sim.requestLog().size();
    write(QStringLiteral("Priority"), std::nullopt, m_offBoard);
    // An issue without an item on the board has no value to clear, so the write ends after the
    // read and must not add the issue just to empty a field.
    EXPECT_EQ(sentSince(from), QStringList{QStringLiteral("projectItems")});
    EXPECT_EQ(record(m_offBoard), before);
    EXPECT_FALSE(place(m_offBoard));

    // On it: a text field may be cleared, and its kept value goes.
    write(QStringLiteral("Priority"), QStringLiteral("P1"), m_onBoard);
    ASSERT_NE(record(m_onBoard).fieldsInProject(1)->values.get(QStringLiteral("Priority")), nullptr);
    // The log position is taken again, or the requests of the P1 write would be counted with those
    // of the clear.
    from = m_sim.requestLog().size();
    write(QStringLiteral("priority"), std::nullopt, m_onBoard);
    EXPECT_EQ(sentSince(from), (QStringList{QStringLiteral("projectItems"), QStringLiteral("clearProjectV2ItemFieldValue")}));
    EXPECT_EQ(fieldNamed(*place(m_onBoard), QStringLiteral("Priority")).value, std::nullopt);
    // The entry is gone, not kept with an empty value: get() returns null for a field that isn't
    // there.
    EXPECT_EQ(record(m_onBoard).fieldsInProject(1)->values.get(QStringLiteral("Priority")), nullptr);
    // Taken before both clears, so that neither the cleared Notes nor the cleared Status may add a
    // move.
    const qsizetype moves = record(m_onBoard).statusChanges.size();
    write(QStringLiteral("Notes"), std::nullopt, m_onBoard);
    EXPECT_EQ(fieldNamed(*place(m_onBoard), QStringLiteral("Notes")).value, std::nullopt);
    write(QStringLiteral("Status"), std::nullopt, m_onBoard);
    EXPECT_EQ(record(m_onBoard).statusChanges.size(), moves) << "a cleared Status is no move";
}

TEST_F(FieldWritesTest, WritesThatCannotBeMadeSaySoAndChangeNothing)
{
    const QString title = m_board.title;
    // Each case is one write that must fail with its exact sentence. The first needs an issue off
    // the board and no board id, since an issue already on the board could be written without the
    // id. The others have the id and fail on the field, the option, the iteration or the kind of
    // value.
    const struct
    {
        const char *field;
        std::optional<QString> value;
        bool onBoard;
        bool withId;
        // Built from the board's title at run time, so these sentences don't depend on how the
        // simulated world names its board.
        QString sentence;
    } cases[] = {
        {"Status", QStringLiteral("Done"), false, false, title + QStringLiteral(" isn't an open board in acme")},
        {"Colour", QStringLiteral("Red"), true, true, title + QStringLiteral(" has no field called Colour")},
        {"Status", QStringLiteral("Shipped"), true, true, QStringLiteral("Status on ") + title + QStringLiteral(" has no option Shipped")},
        {"Sprint", QStringLiteral("Sprint 999"), true, true,
         QStringLiteral("Sprint on ") + title + QStringLiteral(" has no iteration Sprint 999")},
        {"Estimate", QStringLiteral("3"), true, true,
         QStringLiteral("Estimate on ") + title + QStringLiteral(" takes text, a number or a date, not an option")},
    };
    for (const auto &c : cases) {
        const QString issue = c.onBoard ? m_onBoard : m_offBoard;
        // Copied for each case, because the issue differs between the cases and the record must be
        // compared with its state just before the write.
        const IssueRecord before = record(issue);
        const qsizetype from = m_sim.requestLog().size();
        // A write that went through would give an empty sentence and fail here too, so no separate
        // check for a missing exception is needed.
        EXPECT_EQ(failure(QString::fromLatin1(c.field), c.value, issue, c.withId), c.sentence) << c.field;
        EXPECT_EQ(record(issue), before) << c.field;
        // Reads are allowed, as the field and its options have to be looked up. What must not
        // appear is the update itself.
        EXPECT_FALSE(sentSince(from).contains(QStringLiteral("updateProjectV2ItemFieldValue"))) << c.field;
    }
    EXPECT_FALSE(place(m_offBoard)) << "nothing was added without the board's id";
}

TEST_F(FieldWritesTest, ARefusedWriteIsAFailureAndNothingIsKept)
{
    const IssueRecord before = record(m_onBoard);
    // The field may have no value at all. An empty text then takes its place, here and in the
    // comparison after the write, so the two sides can be compared directly. The value is read
    // before the fault is set.
    const ProjectFieldValue was = fieldNamed(*place(m_onBoard), QStringLiteral("Status")).value.value_or(ProjectFieldValue::text({}));
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("refuse"), QStringLiteral("updateProjectV2ItemFieldValue")},
                                           {QStringLiteral("match"), QStringLiteral("updateProjectV2ItemFieldValue")},
                                           {QStringLiteral("message"), QStringLiteral("The board is locked")}}));
    EXPECT_EQ(failure(QStringLiteral("Status"), QStringLiteral("Done"), m_onBoard), QStringLiteral("The board is locked"));
    // The record is patched after GitHub has accepted a write, so a refusal leaves it equal to the
    // copy made at the start.
    EXPECT_EQ(record(m_onBoard), before);
    EXPECT_EQ(fieldNamed(*place(m_onBoard), QStringLiteral("Status")).value.value_or(ProjectFieldValue::text({})), was);

    // A token without the project scope: GitHub refuses, and the sentence says what to do.
    m_sim.clearFaults();
    // Filled by the callback given to the client below when it reports the token's scopes. It
    // stands before the client, which holds a reference to it.
    std::optional<QSet<QString>> granted;
    // A client of its own, with a token that has repo and read:org but lacks project. The
    // fixture's api() keeps its wider access for the other steps.
    GitHubAPI narrow(m_sim.issueToken({}, {QStringLiteral("repo"), QStringLiteral("read:org")}), {},
                     [&granted](const QSet<QString> &scopes) { granted = scopes; });
    // The exception is kept and not just its message, because errorText needs the exception itself
    // together with the scopes known once the request is over.
    std::exception_ptr refused;
    try {
        auto writing = fieldwrites::setBoardField(QStringLiteral("Status"), QStringLiteral("Done"), m_onBoard, target(), acme,
                                                  narrow, m_issues);
        async::runToCompletion(std::move(writing));
    } catch (...) {
        refused = std::current_exception();
    }
    ASSERT_TRUE(refused);
    // The granted scopes lack project, so the refusal is worded as advice instead of being passed
    // on in GitHub's words.
    EXPECT_EQ(boardwrites::errorText(refused, granted), QStringLiteral("Dovrin needs project access. Sign out and back in to grant it."));
    EXPECT_EQ(record(m_onBoard), before);
}

TEST_F(FieldWritesTest, ItemsAreMatchedByTheBoardsIdNotItsNumber)
{
    // The viewer's own board numbered 1, holding the same issue: two boards of that number.
    const auto made = m_sim.control("POST", QStringLiteral("boards"),
                                    QJsonObject{{QStringLiteral("owner"), m_sim.viewerLogin()}, {QStringLiteral("title"), QStringLiteral("Mine")}});
    ASSERT_EQ(made.status, 200);
    const QJsonObject mine = made.json()[QStringLiteral("boards")][0].toObject();
    // The test depends on this clash: project numbers are counted per owner, so the viewer's first
    // board and acme's board both have number 1.
    ASSERT_EQ(mine[QStringLiteral("number")].toInt(), 1);
    // Puts the same issue on the second board, so that a read of the issue's items returns two
    // with project number 1.
    async::runToCompletion(boardwrites::addToBoard(api(), mine[QStringLiteral("id")].toString(), m_onBoard));

    // The id names the viewer's board while the number fits both. A lookup by number could pick
    // acme's item, which has a Status field, and the write would wrongly go through.
    const fieldwrites::BoardTarget theirs{mine[QStringLiteral("id")].toString(), 1, mine[QStringLiteral("title")].toString()};
    try {
        async::runToCompletion(fieldwrites::setBoardField(QStringLiteral("Status"), QStringLiteral("Done"), m_onBoard, theirs,
                                                          acme, api(), m_issues));
        ADD_FAILURE() << "the viewer's board has no Status field";
    } catch (const FieldWriteError &error) {
        // The sentence carries the viewer's board's title, which shows that its item was the one
        // looked at.
        EXPECT_EQ(error.message(), theirs.title + QStringLiteral(" has no field called Status"));
    }
    // The same write aimed at acme's id succeeds, so the second board of that number doesn't get
    // in the way.
    write(QStringLiteral("Status"), QStringLiteral("Done"), m_onBoard);
    const ProjectField status = fieldNamed(*place(m_onBoard), QStringLiteral("Status"));
    EXPECT_EQ(status.value, ProjectFieldValue::option(optionId(status, QStringLiteral("Done"))));
    // Without an id, two boards of that number cannot be told apart: nothing is written.
    EXPECT_TRUE(failure(QStringLiteral("Status"), QStringLiteral("Todo"), m_onBoard, false).contains(u"more than one board"));
}

TEST_F(FieldWritesTest, OnlyAnOptionOfASingleSelectStatusIsAMove)
{
    // Item and fields are built by hand, because recordWrite patches the local record and needs no
    // answer from GitHub.
    const ProjectItem board{.id = QStringLiteral("PVTI_x"), .projectID = m_board.id, .projectNumber = 1,
                            .projectTitle = m_board.title, .fields = {}};
    // The capitals are deliberate: the name is recognised as Status whatever its letter case, and
    // the value is kept under STATUS as spelled here.
    const ProjectField status{.id = QStringLiteral("F1"), .name = QStringLiteral("STATUS"), .kind = ProjectField::Kind::SingleSelect,
                              .options = {{QStringLiteral("o1"), QStringLiteral("Todo"), std::nullopt},
                                          {QStringLiteral("o2"), QStringLiteral("Done"), std::nullopt}},
                              .value = {}};
    // Same name and options as the single select, only the kind differs, so the last case shows
    // that a text field called Status makes no move.
    ProjectField text = status;
    text.kind = ProjectField::Kind::Text;
    // Four writes in a row on one issue: a known option, a clear, an option id the field doesn't
    // have, and a text. The first alone is a move, named after the option o2, "Done".
    const struct
    {
        ProjectField field;
        std::optional<ProjectFieldValue> value;
        std::optional<QString> move;
    } cases[] = {
        {status, ProjectFieldValue::option(QStringLiteral("o2")), QStringLiteral("Done")},
        {status, std::nullopt, std::nullopt},
        {status, ProjectFieldValue::option(QStringLiteral("gone")), std::nullopt},
        {text, ProjectFieldValue::text(QStringLiteral("Done")), std::nullopt},
    };
    for (const auto &c : cases) {
        // Counted again on each pass, since the cases share one record and the move of the first
        // stays in it.
        const qsizetype before = record(m_onBoard).statusChanges.size();
        fieldwrites::recordWrite(m_issues, acme, m_onBoard, board, c.field, c.value);
        const IssueRecord &after = record(m_onBoard);
        // The move is read with last() below, so a wrong count stops the test before that.
        ASSERT_EQ(after.statusChanges.size(), before + (c.move ? 1 : 0));
        if (c.move) {
            EXPECT_EQ(after.statusChanges.last().status, *c.move);
            EXPECT_EQ(after.statusChanges.last().projectTitle, m_board.title);
        }
        // The value is kept under the field's own name either way.
        EXPECT_EQ(after.fieldsInProject(1)->values.contains(QStringLiteral("STATUS")),
                  fieldwrites::issueFieldValue(c.field, c.value).has_value());
    }
}

TEST(FieldChangeTest, LabelsIdentityAndEquality)
{
    IssueRecord issue;
    issue.id = QStringLiteral("I_1");
    // Three changes of the same field on the same issue, differing in the value alone, to set
    // identity apart from equality.
    const FieldChange to{issue, QStringLiteral("Status"), QStringLiteral("Done")};
    const FieldChange other{issue, QStringLiteral("Status"), QStringLiteral("Todo")};
    const FieldChange clear{issue, QStringLiteral("Status"), std::nullopt};
    EXPECT_EQ(to.label(), QStringLiteral("Status to Done"));
    EXPECT_EQ(clear.label(), QStringLiteral("Clear Status"));
    // The id joins the issue's id and the field's name with the control character U+0001 between
    // them. The value is left out, so two changes of one field share an id, as the next check
    // shows.
    EXPECT_EQ(to.id(), QStringLiteral("I_1\u0001Status"));
    EXPECT_EQ(to.id(), other.id());
    EXPECT_NE(to, other);
    EXPECT_NE(to, clear);
}

TEST(FieldWriteValueTest, WhatTheHistoryKeepsOfEachValue)
{
    // Two iterations, one with a start day and one without, as the history has to keep both kinds.
    // The fields below are copies of this one with another kind, so a different result comes from
    // the kind.
    ProjectField sprint{.id = QStringLiteral("F"), .name = QStringLiteral("Sprint"), .kind = ProjectField::Kind::Iteration,
                        .options = {{QStringLiteral("a"), QStringLiteral("Sprint 1"), QDate(2025, 3, 3)},
                                    {QStringLiteral("b"), QStringLiteral("Sprint 0"), std::nullopt}},
                        .value = {}};
    // The id "a" is looked up for its name, and its day, 3 March 2025, becomes midnight UTC of
    // that day.
    EXPECT_EQ(fieldwrites::issueFieldValue(sprint, ProjectFieldValue::option(QStringLiteral("a"))),
              IssueFieldValue::iteration(QStringLiteral("Sprint 1"), QDateTime(QDate(2025, 3, 3), QTime(0, 0), QTimeZone::utc())));
    // One rule for an iteration without a start, whoever writes it.
    EXPECT_EQ(fieldwrites::issueFieldValue(sprint, ProjectFieldValue::option(QStringLiteral("b"))),
              IssueFieldValue::iteration(QStringLiteral("Sprint 0"), fieldwrites::noIterationStart()));
    // An id that no option has gives no value, the same result as a clear. Callers therefore can't
    // tell the two apart from this function's answer.
    EXPECT_EQ(fieldwrites::issueFieldValue(sprint, ProjectFieldValue::option(QStringLiteral("gone"))), std::nullopt);
    EXPECT_EQ(fieldwrites::issueFieldValue(sprint, std::nullopt), std::nullopt);

    ProjectField priority = sprint;
    priority.kind = ProjectField::Kind::SingleSelect;
    // The same id "b" now gives an option: its name with its position, 1, as the second in the
    // list.
    EXPECT_EQ(fieldwrites::issueFieldValue(priority, ProjectFieldValue::option(QStringLiteral("b"))),
              IssueFieldValue::option(QStringLiteral("Sprint 0"), 1));
    ProjectField notes = sprint;
    notes.kind = ProjectField::Kind::Text;
    // A text field has no options to look in, even though this copy still carries the list, so an
    // option value has nothing to be kept as.
    EXPECT_EQ(fieldwrites::issueFieldValue(notes, ProjectFieldValue::option(QStringLiteral("a"))), std::nullopt);
    EXPECT_EQ(fieldwrites::issueFieldValue(notes, ProjectFieldValue::text(QStringLiteral("x"))), IssueFieldValue::text(QStringLiteral("x")));
    // The number is accepted although the field's kind is Text: for plain values the value's own
    // type decides what is kept.
    EXPECT_EQ(fieldwrites::issueFieldValue(notes, ProjectFieldValue::number(2.5)), IssueFieldValue::number(2.5));
    // A day is kept as its midnight in UTC, the day itself whatever the zone.
    EXPECT_EQ(fieldwrites::issueFieldValue(notes, ProjectFieldValue::date(QDate(2025, 3, 7))),
              IssueFieldValue::date(QDateTime(QDate(2025, 3, 7), QTime(0, 0), QTimeZone::utc())));
}

} // namespace
