// An issue's board fields against the simulated GitHub: loading the issue's boards with the
// owner's open ones, which edits count as unsaved, Revert, saves one field at a time that stop at
// the first failure, the history patched after each write, and adding and removing boards with
// the edits not saved yet kept across the reload.
#include "BoardWorld.h"

#include "boards/BoardLayout.h"
#include "boards/IssueBoardFields.h"
#include "boards/ProjectStore.h"
#include "github/PersonalAccounts.h"
#include "github/APIError.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>

namespace {

// The environment has to be registered before the tests start, so this is done while
// namespace-scope objects are initialised.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

using boardworld::acme;

// Builds the model under test with its access passed in as callables, so a test can sign out,
// change the known scopes or hand over a board store without touching the model.
class IssueBoardFieldsTest : public boardworld::BoardWorldTest
{
protected:
    // signedIn decides whether the model gets a client at all. boards is null unless a test wants
    // to watch a cached board follow the saves. The callables hold the fixture's this pointer, so
    // the model must not outlive the test.
    std::unique_ptr<IssueBoardFields> fieldsOf(const QString &issue, bool signedIn = true, ProjectStore *boards = nullptr)
    {
        IssueBoardFields::Access access{
            .api = [this, signedIn]() -> std::optional<GitHubAPI> {
                // No client is how the model learns that nobody is signed in. It is no error:
                // load() then simply does nothing.
                if (!signedIn)
                    return std::nullopt;
                return api();
            },
            .grantedScopes = [this] { return m_scopes; },
            .owner = OwnerKind::Organisation,
            .boards = boards,
        };
        // The model emits signals and so is a QObject, which can't be copied. The pointer also
        // gives QSignalSpy a fixed address.
        auto fields = std::make_unique<IssueBoardFields>(std::move(access), m_issues, acme, issue);
        return fields;
    }

    // Takes the task by value and moves it on, so it serves both a call written in place and a
    // task started earlier and finished here.
    static void run(QCoro::Task<> task) { async::runToCompletion(std::move(task)); }

    //! The item on acme's first board among the loaded ones.
    static const ProjectItem &onBoard(const IssueBoardFields &fields, const QString &boardId)
    {
        for (const ProjectItem &item : fields.items()) {
            if (item.projectID == boardId)
                return item;
        }
        // There is no item to refer to, so the helper throws, which ends the test at once instead
        // of letting it go on with a wrong item.
        throw std::runtime_error("not on the board");
    }

    // Without a value the scopes are not known, which differs from a known set that lacks project.
    // The model's callable reads this member at each call, so a test may change it after the model
    // was made.
    std::optional<QSet<QString>> m_scopes;
};

TEST_F(IssueBoardFieldsTest, LoadingReadsTheIssuesBoardsAndTheOpenOnes)
{
    auto fields = fieldsOf(m_onBoard);
    EXPECT_FALSE(fields->isLoaded());
    // Set up before the load, since a spy sees just the signals sent after it was made.
    QSignalSpy changed(fields.get(), &IssueBoardFields::changed);
    run(fields->load());
    EXPECT_TRUE(fields->isLoaded());
    EXPECT_FALSE(fields->loadError());
    const ProjectItem &item = onBoard(*fields, m_board.id);
    EXPECT_EQ(item.projectTitle, m_board.title);
    // After a fresh load the shown value and the saved one agree for each field, so none counts as
    // an edit, not even a field without a value.
    for (const ProjectField &field : item.fields) {
        EXPECT_EQ(fields->savedValue(item.id, field.id), field.value) << field.name.toStdString();
        EXPECT_FALSE(fields->isChanged(item.id, field.id));
    }
    // Read separately from the model, to have an expected list that doesn't come from the code
    // under test.
    const auto open = async::runToCompletion(boardwrites::fetchOpenBoards(api(), acme, OwnerKind::Organisation));
    EXPECT_EQ(fields->projects(), open);
    // The simulated world may put the issue on more boards than the first: each open board is
    // offered exactly when the issue is on none of its items.
    QSet<QString> on;
    for (const ProjectItem &loaded : fields->items())
        on.insert(loaded.projectID);
    ASSERT_TRUE(on.contains(m_board.id));
    // Built in the order of the open boards, because comparing two lists compares their order as
    // well.
    QList<OrgProject> offered;
    for (const OrgProject &project : open) {
        if (!on.contains(project.id))
            offered.append(project);
    }
    EXPECT_EQ(fields->addable(), offered);
    // The check above would also hold if no open board were left out. This one requires that at
    // least one was.
    EXPECT_LT(fields->addable().size(), open.size());
    // A lower bound, as the number of signals during a load is not part of what is promised here,
    // while the single signal of an edit is.
    EXPECT_GE(changed.count(), 1);

    // An issue on no board: every open board can be added, and nothing says otherwise.
    auto none = fieldsOf(m_offBoard);
    run(none->load());
    EXPECT_TRUE(none->items().isEmpty());
    EXPECT_EQ(none->addable(), open);
    // The footer explains an empty list of boards to add. With boards on offer it has nothing to
    // explain.
    EXPECT_EQ(none->addFooter(), QString());

    // Signed out: nothing happens, and the sections go on saying "Loading".
    auto signedOut = fieldsOf(m_onBoard, false);
    run(signedOut->load());
    // No items alone could mean an issue on no board. isLoaded() tells the two apart, so it must
    // stay false when nothing was read.
    EXPECT_FALSE(signedOut->isLoaded());
    EXPECT_TRUE(signedOut->items().isEmpty());
}

TEST_F(IssueBoardFieldsTest, AFailedLoadSaysSoAndKeepsWhatWasShown)
{
    auto fields = fieldsOf(m_onBoard);
    run(fields->load());
    // A copy of the first load's items, to compare with after the failed one.
    const QList<ProjectItem> shown = fields->items();
    // The fault answers the requests that mention projectItems with errors, so the second load
    // fails where the first went through.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("graphqlErrors"), true}, {QStringLiteral("match"), QStringLiteral("projectItems")},
                                           {QStringLiteral("message"), QStringLiteral("Something broke")}}));
    run(fields->load());
    // The message given to the fault reaches the model as it is, without words put around it,
    // unlike the errors of a save or an add.
    EXPECT_EQ(fields->loadError(), QStringLiteral("Something broke"));
    EXPECT_EQ(fields->items().size(), shown.size());
    m_sim.clearFaults();
    // A load that succeeds has to clear the earlier error, or the sections would go on showing it
    // beside fresh data.
    run(fields->load());
    EXPECT_FALSE(fields->loadError());

    // Scopes known without "project": only signing in again helps.
    EXPECT_FALSE(fields->needsProjectAccess());
    m_scopes = QSet<QString>{QStringLiteral("repo"), QStringLiteral("read:org")};
    EXPECT_TRUE(fields->needsProjectAccess());
    // The set inside the optional is changed in place and no load follows: the answer is worked
    // out from the current scopes when asked.
    m_scopes->insert(QStringLiteral("project"));
    EXPECT_FALSE(fields->needsProjectAccess());
}

TEST_F(IssueBoardFieldsTest, EditsCountUntilTheyMatchGitHubAgainAndRevertPutsThemBack)
{
    auto fields = fieldsOf(m_onBoard);
    run(fields->load());
    // A copy of the item as loaded. Its values serve as the saved state to compare with while the
    // model's own item is edited.
    const ProjectItem item = onBoard(*fields, m_board.id);
    const ProjectField notes = fieldNamed(item, QStringLiteral("Notes"));
    const ProjectField status = fieldNamed(item, QStringLiteral("Status"));
    const ProjectField estimate = fieldNamed(item, QStringLiteral("Estimate"));

    // Made after the load, so the count starts at 0 and the first edit brings it to 1.
    QSignalSpy changed(fields.get(), &IssueBoardFields::changed);
    fields->edit(item.id, notes.id, ProjectFieldValue::text(QStringLiteral("Waiting on design")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(fields->unsavedText(item.id), QStringLiteral("1 unsaved change"));
    fields->edit(item.id, notes.id, ProjectFieldValue::text(QStringLiteral("Waiting on design")));
    EXPECT_EQ(changed.count(), 1) << "the same value again is no change";
    // Back to what GitHub holds: nothing to save.
    fields->edit(item.id, notes.id, notes.value);
    EXPECT_EQ(fields->unsavedText(item.id), QString());
    EXPECT_TRUE(fields->changedFields(item.id).isEmpty());

    const QString other = optionId(status, status.value == ProjectFieldValue::option(optionId(status, QStringLiteral("Done")))
                                               ? QStringLiteral("Todo")
                                               : QStringLiteral("Done"));
    fields->edit(item.id, status.id, ProjectFieldValue::option(other));
    // The same care for the number: a field with a value is cleared and an empty one gets 3, so
    // either way it differs from what is saved.
    fields->edit(item.id, estimate.id, estimate.value ? std::nullopt : std::optional(ProjectFieldValue::number(3)));
    EXPECT_EQ(fields->unsavedText(item.id), QStringLiteral("2 unsaved changes"));
    QStringList names;
    for (const ProjectField &field : fields->changedFields(item.id))
        names.append(field.name);
    // In the board's order, which puts Status first.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Status"), QStringLiteral("Estimate")}));

    // Notes is back at its saved value by now, so Revert has the two remaining edits to undo.
    fields->revert(item.id);
    EXPECT_EQ(fields->unsavedText(item.id), QString());
    // Read from the model again, since the local item is a copy that the edits never touched.
    EXPECT_EQ(fieldNamed(*fields->item(item.id), QStringLiteral("Status")).value, status.value);
    EXPECT_EQ(fieldNamed(*fields->item(item.id), QStringLiteral("Estimate")).value, estimate.value);
}

TEST_F(IssueBoardFieldsTest, ASaveWritesOneFieldAtATimeAndStopsAtTheFirstFailure)
{
    auto fields = fieldsOf(m_onBoard);
    run(fields->load());
    const ProjectItem item = onBoard(*fields, m_board.id);
    const ProjectField status = fieldNamed(item, QStringLiteral("Status"));
    const ProjectField estimate = fieldNamed(item, QStringLiteral("Estimate"));
    const ProjectField target = fieldNamed(item, QStringLiteral("Target date"));
    // Values the item does not hold already (the simulated world is made around today's date, so
    // what the item holds can change from run to run).
    const QString moveTo = status.value == ProjectFieldValue::option(optionId(status, QStringLiteral("In Review")))
                               ? QStringLiteral("Done")
                               : QStringLiteral("In Review");
    const QString review = optionId(status, moveTo);
    // 2.5 unless the item holds just that, then 3.5, so the edit always counts as a change.
    const double newEstimate = estimate.value == ProjectFieldValue::number(2.5) ? 3.5 : 2.5;
    // The day the user picked, which east of UTC began on the evening before in UTC.
    const QTimeZone kiritimati("Pacific/Kiritimati");
    // Kiritimati is 14 hours ahead of UTC, so half past midnight there on 7 March is 10:30 on 6
    // March in UTC. A day taken from the UTC time would be the 6th; the picked day has to be the
    // 7th.
    const QDate picked = boardwrites::pickedDay(QDateTime(QDate(2025, 3, 7), QTime(0, 30), kiritimati), kiritimati);
    ASSERT_EQ(picked, QDate(2025, 3, 7));
    fields->edit(item.id, status.id, ProjectFieldValue::option(review));
    fields->edit(item.id, estimate.id, ProjectFieldValue::number(newEstimate));
    fields->edit(item.id, target.id, ProjectFieldValue::date(picked));
    ASSERT_EQ(fields->changedFields(item.id).size(), 3);
    // Status is the first of the three writes and is accepted, so one move is expected on top of
    // this count even though the save as a whole fails.
    const qsizetype moves = record(m_onBoard).statusChanges.size();

    // The second write is refused.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("refuse"), QStringLiteral("updateProjectV2ItemFieldValue")},
                                           {QStringLiteral("match"), estimate.id},
                                           {QStringLiteral("message"), QStringLiteral("The board is locked")}}));
    QSignalSpy changed(fields.get(), &IssueBoardFields::changed);
    // The task is kept and not run yet. A QCoro task starts when it is called and goes on until it
    // first has to wait, so isSaving is true before the event loop turns.
    auto saving = fields->save(item.id);
    EXPECT_TRUE(fields->isSaving(item.id));
    run(std::move(saving));
    EXPECT_FALSE(fields->isSaving(item.id));
    // The sentence names the field that failed, since the fields before it in the same save went
    // through.
    EXPECT_EQ(fields->saveError(item.id), QStringLiteral("Couldn't save Estimate: The board is locked"));
    // An accepted write moves the saved value at once, not at the end of the save. That is why
    // Status no longer counts while Estimate and Target date remain, giving the 2 below.
    EXPECT_EQ(fields->savedValue(item.id, status.id), ProjectFieldValue::option(review));
    EXPECT_EQ(fields->unsavedText(item.id), QStringLiteral("2 unsaved changes"));
    auto read = place(m_onBoard);
    EXPECT_EQ(fieldNamed(*read, QStringLiteral("Status")).value, ProjectFieldValue::option(review));
    // The fault matched Estimate's id, so this write reached GitHub and was refused, and the old
    // value is still there.
    EXPECT_EQ(fieldNamed(*read, QStringLiteral("Estimate")).value, estimate.value);
    EXPECT_EQ(fieldNamed(*read, QStringLiteral("Target date")).value, target.value) << "not attempted after the failure";
    ASSERT_EQ(record(m_onBoard).statusChanges.size(), moves + 1);
    EXPECT_EQ(record(m_onBoard).statusChanges.last().status, moveTo);

    // Saving again writes what is left, and Revert has nothing to undo afterwards.
    m_sim.clearFaults();
    // The edits outlived the failed save, so nothing is typed again: the same call sends the
    // fields that still differ from their saved values.
    run(fields->save(item.id));
    EXPECT_EQ(fields->saveError(item.id), QString());
    EXPECT_EQ(fields->unsavedText(item.id), QString());
    // The item is fetched again, because the earlier copy shows the board as it was after the
    // first save.
    read = place(m_onBoard);
    EXPECT_EQ(fieldNamed(*read, QStringLiteral("Estimate")).value, ProjectFieldValue::number(newEstimate));
    EXPECT_EQ(fieldNamed(*read, QStringLiteral("Target date")).value, ProjectFieldValue::date(QDate(2025, 3, 7)));
    const IssueProjectFields *kept = record(m_onBoard).fieldsInProject(1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept->values.get(QStringLiteral("Target date")),
              IssueFieldValue::date(QDateTime(QDate(2025, 3, 7), QTime(0, 0), QTimeZone::utc())));
    EXPECT_EQ(*kept->values.get(QStringLiteral("Estimate")), IssueFieldValue::number(newEstimate));
    // Still one move more than at the start. Had the second save sent all three fields again,
    // Status would have been recorded twice.
    EXPECT_EQ(record(m_onBoard).statusChanges.size(), moves + 1) << "Status was not written again";

    // A cleared field is sent as a clear and leaves the history.
    fields->edit(item.id, estimate.id, std::nullopt);
    run(fields->save(item.id));
    EXPECT_EQ(fieldNamed(*place(m_onBoard), QStringLiteral("Estimate")).value, std::nullopt);
    // The history drops the field's entry altogether, so null is expected and not an empty number.
    EXPECT_EQ(record(m_onBoard).fieldsInProject(1)->values.get(QStringLiteral("Estimate")), nullptr);
}

TEST_F(IssueBoardFieldsTest, ASavedStatusMovesTheItemOnTheCachedBoardAndAFailedOneDoesNot)
{
    SyncActivity activity;
    PersonalAccounts accounts{m_preferences};
    ProjectStore boards(m_auth, activity, accounts);
    // The store must hold the board before the save, as a save patches lists that are loaded. The
    // calls below dereference them without a check.
    run(boards.loadItems(acme, 1, QString(), false));
    ASSERT_NE(boards.items(acme, 1, QString()), nullptr);
    // The column of the board's page, grouped by Status, that holds the board item.
    const auto columnOf = [&boards](const QString &itemId) -> std::optional<QString> {
        // groups() works on pointers, which here lead into the store's own list. They are gathered
        // anew on each call and not kept, as a save may change that list.
        QList<const BoardItem *> items;
        for (const BoardItem &item : boards.items(acme, 1, QString())->items)
            items.append(&item);
        for (const boardlayout::Group &group :
             boardlayout::groups(items, QStringLiteral("Status"), boards.cache(acme, 1)->board, false)) {
            for (const BoardItem *item : group.items) {
                // Compares the board item's id, the one the model's items carry too, and not the
                // id of the issue behind it.
                if (item->id == itemId)
                    return group.name;
            }
        }
        // No value means the item is in no column at all, which the test rules out before it
        // relies on the name.
        return std::nullopt;
    };

    // The same store goes to the model and to the helper above, so a change made by a save is
    // visible to both.
    auto fields = fieldsOf(m_onBoard, true, &boards);
    run(fields->load());
    const ProjectItem item = onBoard(*fields, m_board.id);
    const ProjectField status = fieldNamed(item, QStringLiteral("Status"));
    const std::optional<QString> before = columnOf(item.id);
    ASSERT_TRUE(before);
    // Whichever column the item starts in, it is moved to a different one: from Done to In Review,
    // from anywhere else to Done.
    const QString moved = *before == u"Done" ? QStringLiteral("In Review") : QStringLiteral("Done");
    fields->edit(item.id, status.id, ProjectFieldValue::option(optionId(status, moved)));
    EXPECT_EQ(columnOf(item.id), before) << "an edit not saved stays off the board";
    run(fields->save(item.id));
    ASSERT_EQ(fields->saveError(item.id), QString());
    // The board is not loaded again after the save, so the new column comes from the patched
    // cache.
    EXPECT_EQ(columnOf(item.id), moved);

    // A refused write leaves the board showing what GitHub holds.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("refuse"), QStringLiteral("updateProjectV2ItemFieldValue")},
                                           {QStringLiteral("message"), QStringLiteral("The board is locked")}}));
    // Aims back at the first column, so a cache changed too early would show a column other than
    // the one checked at the end.
    fields->edit(item.id, status.id, ProjectFieldValue::option(optionId(status, *before)));
    run(fields->save(item.id));
    EXPECT_FALSE(fields->saveError(item.id).isEmpty());
    // Still the column of the accepted save: the cache follows what GitHub confirmed, not what was
    // asked for.
    EXPECT_EQ(columnOf(item.id), moved);
}

TEST_F(IssueBoardFieldsTest, AddingAndRemovingBoardsReloadsAndKeepsEditsNotSavedYet)
{
    auto fields = fieldsOf(m_onBoard);
    run(fields->load());
    // A copy, because the add and the remove below both reload the items. Its id stays good for
    // finding the same item again.
    const ProjectItem item = onBoard(*fields, m_board.id);
    const ProjectField notes = fieldNamed(item, QStringLiteral("Notes"));
    fields->edit(item.id, notes.id, ProjectFieldValue::text(QStringLiteral("Draft note")));
    ASSERT_FALSE(fields->addable().isEmpty());
    // Copied as well: once the board is added it is no longer in the list it was taken from.
    const OrgProject other = fields->addable().first();

    // Started without being run to its end, so the busy state can be seen while the request is on
    // its way.
    auto adding = fields->add(other);
    EXPECT_TRUE(fields->isMembershipBusy());
    run(std::move(adding));
    EXPECT_FALSE(fields->isMembershipBusy());
    EXPECT_FALSE(fields->membershipError());
    // Found by the board's id, since the new item's own id isn't known before the reload.
    const ProjectItem &added = onBoard(*fields, other.id);
    EXPECT_EQ(added.projectTitle, other.title);
    EXPECT_FALSE(fields->addable().contains(other));
    // The note typed before the add is still there, still unsaved.
    EXPECT_EQ(fieldNamed(*fields->item(item.id), QStringLiteral("Notes")).value, ProjectFieldValue::text(QStringLiteral("Draft note")));
    EXPECT_EQ(fields->unsavedText(item.id), QStringLiteral("1 unsaved change"));

    // Takes the id of the item on the board, not of the board, as that is what GitHub deletes.
    run(fields->remove(added.id));
    EXPECT_FALSE(fields->isMembershipBusy());
    // Counts instead of calling onBoard, which throws when the item isn't there, the very result
    // wanted here.
    EXPECT_EQ(std::count_if(fields->items().cbegin(), fields->items().cend(),
                            [&other](const ProjectItem &i) { return i.projectID == other.id; }),
              0);
    EXPECT_TRUE(fields->addable().contains(other));
    // The draft has now come through two reloads, one for the add and one for the remove, and
    // still counts as the one unsaved change.
    EXPECT_EQ(fields->unsavedText(item.id), QStringLiteral("1 unsaved change"));

    // A refused add says which board, and changes nothing: with the project scope granted, in
    // GitHub's words.
    m_scopes = QSet<QString>{QStringLiteral("repo"), QStringLiteral("read:org"), QStringLiteral("project")};
    // Count 2 makes the fault last for the two adds below, one with the scopes known and one
    // without. It gives no message, so the refusal comes in the simulation's own words.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("refuse"), QStringLiteral("addProjectV2ItemById")},
                                           {QStringLiteral("match"), QStringLiteral("addProjectV2ItemById")},
                                           {QStringLiteral("count"), 2}}));
    run(fields->add(other));
    // project is among the granted scopes, so missing access can't be the reason and the refusal
    // is quoted as it came.
    EXPECT_EQ(fields->membershipError(), QStringLiteral("Couldn't add to ") + other.title
                                             + QStringLiteral(": Resource not accessible by integration"));
    EXPECT_TRUE(fields->addable().contains(other));
    // Without the scopes known, those words are a missing project access.
    m_scopes.reset();
    run(fields->add(other));
    EXPECT_EQ(fields->membershipError(), QStringLiteral("Couldn't add to ") + other.title
                                             + QStringLiteral(": Dovrin needs project access. Sign out and back in to grant it."));
    EXPECT_TRUE(fields->addable().contains(other));
}

TEST_F(IssueBoardFieldsTest, AddingAndRemovingABoardPatchesTheCachedIssue)
{
    // The lists of issues on and off boards read the cached record: it follows each confirmed
    // change at once, and a refused one leaves it alone.
    auto fields = fieldsOf(m_offBoard);
    // Loading is needed first: the boards on offer, from which the test takes one, come with it.
    run(fields->load());
    ASSERT_FALSE(fields->addable().isEmpty());
    const OrgProject board = fields->addable().first();
    // The record starts with no boards, so the entry found after the add can only come from the
    // add.
    ASSERT_TRUE(record(m_offBoard).projectFields.isEmpty());

    run(fields->add(board));
    ASSERT_FALSE(fields->membershipError());
    // The record is keyed by the board's number, while the model's items are found by the board's
    // id.
    const IssueProjectFields *entry = record(m_offBoard).fieldsInProject(board.number);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->projectTitle, board.title);

    // The id is copied out, so it doesn't depend on the model's list while the remove runs.
    const QString addedId = onBoard(*fields, board.id).id;
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("refuse"), QStringLiteral("deleteProjectV2Item")},
                                           {QStringLiteral("match"), QStringLiteral("deleteProjectV2Item")}}));
    run(fields->remove(addedId));
    ASSERT_TRUE(fields->membershipError());
    EXPECT_NE(record(m_offBoard).fieldsInProject(board.number), nullptr) << "GitHub kept it on the board";
    m_sim.clearFaults();

    // The item is looked up again, which also shows that the refused remove left it in the model.
    run(fields->remove(onBoard(*fields, board.id).id));
    ASSERT_FALSE(fields->membershipError());
    EXPECT_EQ(record(m_offBoard).fieldsInProject(board.number), nullptr);
    // The whole entry goes, not just its values. An entry left without fields would still list the
    // issue as on the board.
    EXPECT_TRUE(record(m_offBoard).projectFields.isEmpty());
}

TEST_F(IssueBoardFieldsTest, AnEditMadeWhileSavingStillCountsAfterwards)
{
    auto fields = fieldsOf(m_onBoard);
    run(fields->load());
    const ProjectItem item = onBoard(*fields, m_board.id);
    const ProjectField notes = fieldNamed(item, QStringLiteral("Notes"));
    fields->edit(item.id, notes.id, ProjectFieldValue::text(QStringLiteral("First")));
    // The save has already picked up "First" by the time this returns, which makes the edit that
    // follows a later one.
    auto saving = fields->save(item.id);
    ASSERT_TRUE(fields->isSaving(item.id));
    // Typed on while the write is on its way: the save goes on with what it had.
    fields->edit(item.id, notes.id, ProjectFieldValue::text(QStringLiteral("First and more")));
    run(std::move(saving));
    // The saved value is the one that was sent, not the one shown when the answer arrived. Taking
    // the shown text would mark "First and more" as saved although GitHub never received it.
    EXPECT_EQ(fields->savedValue(item.id, notes.id), ProjectFieldValue::text(QStringLiteral("First")));
    EXPECT_EQ(fieldNamed(*place(m_onBoard), QStringLiteral("Notes")).value, ProjectFieldValue::text(QStringLiteral("First")));
    // "First and more" differs from the saved "First", so the newer text is still there to be
    // saved.
    EXPECT_TRUE(fields->isChanged(item.id, notes.id));
    EXPECT_EQ(fields->unsavedText(item.id), QStringLiteral("1 unsaved change"));
}

TEST_F(IssueBoardFieldsTest, OnEveryOpenBoardTheFooterSaysSo)
{
    auto fields = fieldsOf(m_onBoard);
    run(fields->load());
    // Each add is run to its end before the next one begins, as an add is followed by a reload of
    // the boards.
    for (const OrgProject &project : fields->addable())
        run(fields->add(project));
    EXPECT_TRUE(fields->addable().isEmpty());
    // The counterpart of the empty footer on an issue with boards left to add: the sentence
    // appears once the list of addable boards is empty.
    EXPECT_EQ(fields->addFooter(), QStringLiteral("Already on every open board."));
}

TEST(NumberFieldTest, TextsAndNumbers)
{
    // No value shows as an empty field, not as 0, which is a value of its own.
    EXPECT_EQ(numberfield::format(std::nullopt), QString());
    EXPECT_EQ(numberfield::format(3.0), QStringLiteral("3"));
    EXPECT_EQ(numberfield::format(-12.0), QStringLiteral("-12"));
    // Negative zero would print as "-0" with the usual formatting, so the sign has to be dropped.
    EXPECT_EQ(numberfield::format(-0.0), QStringLiteral("0"));
    EXPECT_EQ(numberfield::format(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(numberfield::format(-0.75), QStringLiteral("-0.75"));
    // A whole number this large is not written out digit by digit but with an exponent.
    EXPECT_EQ(numberfield::format(1e15), QStringLiteral("1e+15"));
    EXPECT_EQ(numberfield::filtered(QStringLiteral("12a")), QStringLiteral("12"));
    // Characters that can't be part of a number are dropped wherever they stand, here the leading
    // space and the x, while the sign and the point stay.
    EXPECT_EQ(numberfield::filtered(QStringLiteral(" -1.5x")), QStringLiteral("-1.5"));
    // What can be typed on the way to a number must be read with care. ".5" and "5." are complete
    // enough to count, a lone "-" or "." is no number yet, and a second point or a minus in the
    // middle spoils the whole text.
    const struct
    {
        const char *text;
        std::optional<double> number;
    } reads[] = {{"12", 12}, {"-0.5", -0.5}, {".5", 0.5}, {"5.", 5}, {" 7 ", 7}, {"-", std::nullopt}, {".", std::nullopt},
                 {"1.2.3", std::nullopt}, {"1-2", std::nullopt}, {"", std::nullopt}};
    // A text that can't be read gives no value, never 0, so a half-typed number can't pass for a
    // real one.
    for (const auto &r : reads)
        EXPECT_EQ(numberfield::parse(QString::fromLatin1(r.text)), r.number) << r.text;
    // Unicode counts these Arabic-Indic characters as decimal digits, so a test for digits in
    // general would let them through. The parser accepts just 0 to 9.
    EXPECT_EQ(numberfield::parse(QStringLiteral("١٢")), std::nullopt) << "digits of another script";
}

} // namespace
