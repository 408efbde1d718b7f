// An issue's board fields offscreen against the simulated GitHub: the status rows, each editor's
// value in and out (a day picked east of UTC among them), the unsaved count with Revert and Save,
// and adding and removing boards through the menu and the confirmation.
#include "BoardWorld.h"

#include "boards/ProjectFieldsSections.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// environment and deletes it. The variable exists only so the call has somewhere to happen, hence
// maybe_unused.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

using boardworld::acme;

// Wires the view to switches and records in the fixture: a test sets m_scopes and m_confirm to
// steer the view, and reads m_signOuts and m_asked to see what it did. The callbacks capture this,
// so a view must not outlive its fixture; each test keeps it in a local unique_ptr, which goes
// first.
class ProjectFieldsSectionsTest : public boardworld::BoardWorldTest
{
protected:
    std::unique_ptr<ProjectFieldsSections> sections(const QString &issue)
    {
        // The API and the scopes are handed over as functions, so the view gets the fixture's
        // values at the time it asks rather than those at construction.
        IssueBoardFields::Access access{
            .api = [this] { return std::optional(api()); },
            .grantedScopes = [this] { return m_scopes; },
            .owner = OwnerKind::Organisation,
        };
        auto view = std::make_unique<ProjectFieldsSections>(std::move(access), m_issues, acme, issue, [this] { ++m_signOuts; });
        // Stands in for a modal dialog, which would block the test. Title and message are joined
        // by a bar so that one comparison covers both, and m_confirm is read at each question, so
        // the answer can change between two clicks.
        view->setConfirm([this](const QString &title, const QString &message) {
            m_asked.append(title + u'|' + message);
            return m_confirm;
        });
        return view;
    }

    // Expects "Loading" before the view is first shown, then runs the event loop until the load is
    // done, for at most ten seconds. It returns void because ASSERT_TRUE needs that; a failed
    // assertion leaves this helper, not the calling test.
    static void shown(ProjectFieldsSections &view)
    {
        EXPECT_EQ(view.statusText(), QStringLiteral("Loading"));
        view.resize(420, 900);
        view.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.fields().isLoaded(); }, 10000));
    }

    // Returns at once when the condition already holds; otherwise events are processed until it
    // does, which replies and queued signals need to get through.
    static void settle(const std::function<bool()> &done) { ASSERT_TRUE(QTest::qWaitFor(done, 10000)); }

    // The view's entry for m_board, found by project id. An issue that isn't on that board throws,
    // which GoogleTest reports as a failure of the test, since a function returning a reference
    // cannot use ASSERT.
    const ProjectItem &item(const ProjectFieldsSections &view) const
    {
        for (const ProjectItem &candidate : view.fields().items()) {
            if (candidate.projectID == m_board.id)
                return candidate;
        }
        throw std::runtime_error("not on the board");
    }

    std::optional<QSet<QString>> m_scopes;
    int m_signOuts = 0;
    // Removals are refused unless a test says otherwise.
    bool m_confirm = false;
    QStringList m_asked;
};

TEST_F(ProjectFieldsSectionsTest, EachEditorShowsAndSetsItsKindOfValue)
{
    auto view = sections(m_onBoard);
    shown(*view);
    EXPECT_EQ(view->statusText(), QString());
    // A copy taken before any edit: the field and option ids are looked up in it, while the value
    // lambda below asks the view's fields anew on each call and so sees every edit.
    const ProjectItem board = item(*view);
    const QString id = board.id;
    const auto fieldId = [&](const char *name) { return fieldNamed(board, QString::fromLatin1(name)).id; };
    const auto value = [&](const char *name) { return fieldNamed(*view->fields().item(id), QString::fromLatin1(name)).value; };

    // A menu: "None" and the options in the board's order.
    BoardFieldEditor *status = view->editor(id, fieldId("Status"));
    ASSERT_NE(status, nullptr);
    QComboBox *menu = status->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(menu->itemText(2), QStringLiteral("In Progress"));
    menu->setCurrentIndex(2);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // sends it itself.
    Q_EMIT menu->activated(2);
    EXPECT_EQ(value("Status"), ProjectFieldValue::option(optionId(fieldNamed(board, QStringLiteral("Status")), QStringLiteral("In Progress"))));
    menu->setCurrentIndex(0);
    Q_EMIT menu->activated(0);
    // Choosing "None" leaves the field without a value, not with an empty option.
    EXPECT_EQ(value("Status"), std::nullopt);

    // Text: every keystroke counts, an empty text is none.
    QLineEdit *notes = view->editor(id, fieldId("Notes"))->textField();
    notes->clear();
    QTest::keyClicks(notes, QStringLiteral("Hi"));
    EXPECT_EQ(value("Notes"), ProjectFieldValue::text(QStringLiteral("Hi")));
    // Two backspaces take "Hi" to "H" and then to nothing, where the value must become absent
    // rather than an empty text.
    QTest::keyClick(notes, Qt::Key_Backspace);
    QTest::keyClick(notes, Qt::Key_Backspace);
    EXPECT_EQ(value("Notes"), std::nullopt);

    // Numbers: what cannot be part of one is dropped; the stepper counts from none as 0.
    BoardFieldEditor *estimate = view->editor(id, fieldId("Estimate"));
    QLineEdit *number = estimate->textField();
    number->selectAll();
    QTest::keyClick(number, Qt::Key_Delete);
    EXPECT_EQ(value("Estimate"), std::nullopt);
    // The "a" is rejected as it is typed, so the field keeps "12" and the value is the number 12.
    QTest::keyClicks(number, QStringLiteral("12a"));
    EXPECT_EQ(number->text(), QStringLiteral("12"));
    EXPECT_EQ(value("Estimate"), ProjectFieldValue::number(12));
    number->selectAll();
    QTest::keyClick(number, Qt::Key_Delete);
    QTest::keyClicks(number, QStringLiteral("-"));
    EXPECT_EQ(value("Estimate"), std::nullopt) << "a lone minus sign sets nothing";
    number->clear();
    // With the field emptied there is no value, so one step up gives 0 + 1 = 1, in the model and
    // in the field alike.
    QTest::mouseClick(estimate->stepUp(), Qt::LeftButton);
    EXPECT_EQ(value("Estimate"), ProjectFieldValue::number(1));
    EXPECT_EQ(number->text(), QStringLiteral("1"));
    // A change from elsewhere shows as the number's own text.
    view->fields().edit(id, fieldId("Estimate"), ProjectFieldValue::number(2.5));
    EXPECT_EQ(number->text(), QStringLiteral("2.5"));

    // A day: "Set Date" takes the day it is where the user is, east of UTC a day ahead of UTC.
    view->setClock([] { return QDateTime(QDate(2025, 3, 6), QTime(11, 0), QTimeZone::utc()); }, QTimeZone("Pacific/Kiritimati"));
    // The date is cleared first because the "Set Date" button is offered only while there is none.
    // The clock says 11:00 UTC on 6 March; Kiritimati is 14 hours ahead, so there it is 01:00 on 7
    // March, the day expected below.
    view->fields().edit(id, fieldId("Target date"), std::nullopt);
    BoardFieldEditor *target = view->editor(id, fieldId("Target date"));
    // isHidden asks about the button's own flag, so the answer doesn't depend on whether its
    // parents are on screen.
    ASSERT_FALSE(target->setDateButton()->isHidden());
    QTest::mouseClick(target->setDateButton(), Qt::LeftButton);
    EXPECT_EQ(value("Target date"), ProjectFieldValue::date(QDate(2025, 3, 7)));
    EXPECT_TRUE(target->setDateButton()->isHidden());
    EXPECT_EQ(target->dateField()->date(), QDate(2025, 3, 7)) << "the day shown is the day kept";
    // Setting another day in the field reaches the model as a pick in the calendar would, through
    // the field's change signal.
    target->dateField()->setDate(QDate(2025, 4, 1));
    EXPECT_EQ(value("Target date"), ProjectFieldValue::date(QDate(2025, 4, 1)));
    QTest::mouseClick(target->clearDateButton(), Qt::LeftButton);
    EXPECT_EQ(value("Target date"), std::nullopt);
}

TEST_F(ProjectFieldsSectionsTest, UnsavedChangesRevertAndSave)
{
    auto view = sections(m_onBoard);
    shown(*view);
    const ProjectItem board = item(*view);
    const QString id = board.id;
    const ProjectField notes = fieldNamed(board, QStringLiteral("Notes"));
    const ProjectField estimate = fieldNamed(board, QStringLiteral("Estimate"));
    EXPECT_EQ(view->unsavedText(id), QString());

    QLineEdit *text = view->editor(id, notes.id)->textField();
    // Kept for the revert check and to build the text expected after the save.
    const QString original = text->text();
    QTest::keyClicks(text, QStringLiteral("x"));
    EXPECT_EQ(view->unsavedText(id), QStringLiteral("1 unsaved change"));
    EXPECT_TRUE(view->saveButton(id)->property("prominent").toBool()) << "Save stands out beside Revert";
    // The count compares each field with its saved value instead of counting edits: "x" typed and
    // deleted again leaves nothing unsaved.
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(view->unsavedText(id), QString()) << "typed back to what GitHub holds";

    QTest::keyClicks(text, QStringLiteral(" (edited)"));
    // Picks 8 unless the estimate is 8 already, then 9, so the edit is a real change whatever the
    // board holds. An equal value would leave the count at 1.
    view->fields().edit(id, estimate.id, ProjectFieldValue::number(estimate.value == ProjectFieldValue::number(8) ? 9 : 8));
    EXPECT_EQ(view->unsavedText(id), QStringLiteral("2 unsaved changes"));
    // One click takes back both drafts, the typed text and the number set through the model.
    QTest::mouseClick(view->revertButton(id), Qt::LeftButton);
    EXPECT_EQ(view->unsavedText(id), QString());
    EXPECT_EQ(text->text(), original) << "the revert shows in the field being edited";

    // Saved with the keyboard from the field being edited.
    view->activateWindow();
    // A widget has keyboard focus, and a shortcut fires, only in the active window, so the test
    // must not go on before activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral(" (saved)"));
    ASSERT_TRUE(text->hasFocus());
    // Through the window, as a key from the keyboard comes, so the shortcut map sees it.
    QTest::keyClick(view->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    // Checked without running the event loop in between: the save has begun by the time the key
    // press returns, and both buttons are locked until it ends, so a second save or a revert
    // cannot cut in.
    EXPECT_TRUE(view->fields().isSaving(id));
    EXPECT_FALSE(view->saveButton(id)->isEnabled());
    EXPECT_FALSE(view->revertButton(id)->isEnabled());
    settle([&] { return !view->fields().isSaving(id); });
    EXPECT_EQ(view->unsavedText(id), QString());
    // Looks the issue up through place() instead of trusting the view's own account of the save.
    EXPECT_EQ(fieldNamed(*place(m_onBoard), QStringLiteral("Notes")).value, ProjectFieldValue::text(original + QStringLiteral(" (saved)")));

    // A refused save names the field and keeps it unsaved.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("refuse"), QStringLiteral("updateProjectV2ItemFieldValue")},
                                           {QStringLiteral("match"), QStringLiteral("updateProjectV2ItemFieldValue")},
                                           {QStringLiteral("message"), QStringLiteral("The board is locked")}}));
    QTest::keyClicks(text, QStringLiteral("!"));
    QTest::mouseClick(view->saveButton(id), Qt::LeftButton);
    settle([&] { return !view->fields().isSaving(id); });
    EXPECT_EQ(view->saveErrorText(id), QStringLiteral("Couldn't save Notes: The board is locked"));
    // The refused draft stays in place, so the user can try again without retyping.
    EXPECT_EQ(view->unsavedText(id), QStringLiteral("1 unsaved change"));
    // Reverting drops the draft and, with it, the message about its failed save.
    QTest::mouseClick(view->revertButton(id), Qt::LeftButton);
    EXPECT_EQ(view->saveErrorText(id), QString());
}

TEST_F(ProjectFieldsSectionsTest, BoardsAreAddedFromTheMenuAndRemovedAfterAsking)
{
    auto view = sections(m_offBoard);
    shown(*view);
    EXPECT_EQ(view->statusText(), QStringLiteral("Not on a project board."));
    QPushButton *add = view->addMenuButton();
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
    const QList<QAction *> choices = add->menu()->actions();
    ASSERT_FALSE(choices.isEmpty());
    QAction *roadmap = nullptr;
    // The choices are matched by title, and the ASSERT after the loop keeps a missing board from
    // ending in a null trigger.
    for (QAction *action : choices) {
        if (action->text() == m_board.title)
            roadmap = action;
    }
    ASSERT_NE(roadmap, nullptr);
    roadmap->trigger();
    settle([&] { return !view->fields().isMembershipBusy(); });
    ASSERT_TRUE(place(m_offBoard));
    // Read only now, because the item came into being when the issue was added.
    const QString id = item(*view).id;
    ASSERT_NE(view->removeButton(id), nullptr);
    EXPECT_EQ(view->removeButton(id)->toolTip(), QStringLiteral("Take this issue off ") + m_board.title);
    EXPECT_EQ(view->statusText(), QString());

    // Asked first: cancelling keeps the issue where it is.
    QTest::mouseClick(view->removeButton(id), Qt::LeftButton);
    // An ASSERT, since first() on an empty list is not allowed.
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(m_asked.first(), QStringLiteral("Remove this issue from ") + m_board.title
                                   + QStringLiteral("?|Its field values on that board are lost. The issue itself isn't changed."));
    EXPECT_TRUE(place(m_offBoard));
    m_confirm = true;
    // The same button asks again, and this time the answer is yes.
    QTest::mouseClick(view->removeButton(id), Qt::LeftButton);
    settle([&] { return !view->fields().isMembershipBusy(); });
    EXPECT_FALSE(place(m_offBoard));
    // The board's row is gone, so its id no longer leads to a button.
    EXPECT_EQ(view->removeButton(id), nullptr);
    EXPECT_EQ(view->statusText(), QStringLiteral("Not on a project board."));
}

TEST_F(ProjectFieldsSectionsTest, WithoutTheProjectScopeOnlySigningInAgainIsOffered)
{
    // Set before the view is built, with scopes that leave out the project one. In the other tests
    // m_scopes stays empty and the editors are available.
    m_scopes = QSet<QString>{QStringLiteral("repo"), QStringLiteral("read:org")};
    auto view = sections(m_onBoard);
    view->show();
    // The fields count as loaded even though no board can be shown, so the view doesn't stay in
    // its loading state.
    settle([&] { return view->fields().isLoaded(); });
    EXPECT_TRUE(view->statusText().startsWith(u"Dovrin needs project access"));
    // No add button exists at all here, whereas the sign-out button does and is not hidden.
    EXPECT_EQ(view->addMenuButton(), nullptr);
    ASSERT_FALSE(view->signOutButton()->isHidden());
    QTest::mouseClick(view->signOutButton(), Qt::LeftButton);
    EXPECT_EQ(m_signOuts, 1);
}

} // namespace
