// The board fields sheet offscreen over the simulated GitHub, driven as a user would: the fields
// at the side, a field picked and renamed, its review and the write, a new field's problem, and a
// deletion's review.
#include "boardtools/views/BoardFieldsSheet.h"

#include "boards/ProjectStore.h"
#include "foundation/CalendarDays.h"
#include "foundation/Dates.h"
#include "platform/Theme.h"
#include "issues/IssueListFixture.h"
#include "GitHubSim.h"
#include "support/DigitsOfOneWidth.h"

#include <QComboBox>
#include <QStyle>
#include <QToolButton>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QScopeGuard>
#include <QTest>

namespace {

// Drives a BoardFieldsSheet with synthesized clicks and keys against a simulated GitHub, and
// compares what the sheet shows with the state of the BoardFieldsEditor behind it. Tests that
// build the two themselves show the sheet and wait until the editor has a board, since rows can be
// looked up by field name only from then on. From there a change runs from selection to draft,
// review, write and back to the form. The last two tests open the sheet over a window and hold it
// in a QPointer, because it is destroyed when it closes. The simulator is shared and reset before
// each test, so a written rename does not reach the next one.
constexpr int waitMs = 20000;

class BoardFieldsSheetTest : public IssueListFixture
{
protected:
    // googletest skips the test body after a fatal failure in here, so a simulator that is not
    // running or cannot be reset is reported as such and not as a wait that timed out.
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.isRunning());
        ASSERT_TRUE(m_sim.reset());
        m_sim.useForApplication();
        m_auth.setToken(m_sim.issueToken());
    }

    // An item's text is the name, a newline and a caption, so only the part before the first
    // newline is compared: "Status\nSingle select, 3 options" is found as "Status". The result is
    // invalid if no row matches. It is a plain index, not a persistent one, so look the row up
    // again after anything that makes the list anew.
    QModelIndex rowNamed(BoardFieldsSheet &sheet, const QString &name)
    {
        for (int i = 0; i < sheet.fields()->rowCount(); ++i)
            if (sheet.fields()->item(i)->text().section(u'\n', 0, 0) == name)
                return sheet.fields()->index(i, 0);
        return {};
    }

    // The rectangle of a row is in the viewport's coordinates, so the viewport gets the event, not
    // the list. Scrolling comes first because a row out of view has a rectangle outside the
    // viewport.
    void click(QListView *list, const QModelIndex &index)
    {
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }

    // A reference to the one shared simulator: whatever a test changes in it stays until the next
    // reset.
    GitHubSim &m_sim = GitHubSim::shared();
    // Built from members of the base class, which exist before this one. The token is set later,
    // in SetUp.
    ProjectStore m_projects{m_auth, m_activity, m_accounts};
};

TEST_F(BoardFieldsSheetTest, PickRenameReviewAndWrite)
{
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    QList<QUrl> opened;
    // Declared after the editor, so it is destroyed before the editor it was given.
    BoardFieldsSheet sheet(editor, [&opened](const QUrl &url) { opened.append(url); });
    EXPECT_EQ(sheet.fields()->item(0)->text(), u"Fields") << "before the board is cached";
    sheet.show();
    // The limit is an upper bound, not a delay: qWaitFor runs the event loop and returns as soon
    // as the condition holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.board() != nullptr; }, waitMs));
    // With no field picked there is no form, and nothing to review or revert.
    EXPECT_EQ(sheet.pane(), u"placeholder");
    EXPECT_FALSE(sheet.reviewButton()->isEnabled());
    EXPECT_FALSE(sheet.revertButton()->isEnabled());

    const BoardField *status = editor.board()->field(u"Status");
    const QModelIndex statusRow = rowNamed(sheet, QStringLiteral("Status"));
    ASSERT_TRUE(statusRow.isValid());
    // Everything after the first newline is the caption. With 3 options in the board it must read
    // "Single select, 3 options", so the count follows the simulator's data.
    EXPECT_EQ(statusRow.data().toString().section(u'\n', 1),
              QStringLiteral("Single select, %1 options").arg(status->options.size()));
    {
        // Under the name, what the field is reads as its caption: smaller and in the secondary
        // colour, so the darkest ink of its line is lighter than the name's.
        QListView *list = sheet.sidebar();
        list->scrollTo(statusRow);
        const QRect row = list->visualRect(statusRow);
        const QImage shot = list->viewport()->grab(row).toImage();
        // Gives the lowest grey value in the lines from "from" up to but not including "to", where
        // 0 is black and 255 white. It measures ink only for dark text on a light ground.
        auto darkest = [&shot](int from, int to) {
            int out = 255;
            for (int y = from; y < to; ++y)
                for (int x = 0; x < shot.width(); ++x)
                    out = std::min(out, qGray(shot.pixel(x, y)));
            return out;
        };
        const int nameHeight = QFontMetrics(list->font()).height();
        // Two lines as high as the name's with 8 pixels to spare are the limit: at a name height
        // of 16 the row must stay below 40.
        EXPECT_LT(row.height(), 2 * nameHeight + 8) << "the caption's line is shorter than the name's";
        const int middle = row.height() / 2;
        // The upper half holds the name and the lower half the caption. The margin of 20 keeps
        // small differences in edge smoothing from passing as another colour: if the name's
        // darkest pixel is 30, the caption's must be above 50.
        EXPECT_GT(darkest(middle, shot.height()), darkest(0, middle) + 20) << "the caption is in the secondary colour";
    }
    // GitHub's own fields are listed but not picked.
    const QModelIndex title = rowNamed(sheet, QStringLiteral("Title"));
    ASSERT_TRUE(title.isValid());
    click(sheet.sidebar(), title);
    EXPECT_EQ(sheet.pane(), u"placeholder");

    click(sheet.sidebar(), rowNamed(sheet, QStringLiteral("Notes")));
    ASSERT_EQ(sheet.pane(), u"form");
    EXPECT_EQ(sheet.typePicker(), nullptr) << "an existing field's type is read only";
    ASSERT_NE(sheet.deleteFieldButton(), nullptr);
    QLineEdit *name = sheet.nameField();
    // Selected first, so that the keys replace the old name and are not added to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Remarks"));
    // Compares the widget itself, not its text. A form made again on each key would take the focus
    // and cursor away from the user in the middle of a word.
    EXPECT_EQ(sheet.nameField(), name) << "typing keeps the form";
    ASSERT_TRUE(sheet.reviewButton()->isEnabled());
    sheet.reviewButton()->click();
    EXPECT_EQ(sheet.pane(), u"review");
    EXPECT_EQ(sheet.reviewTexts(), QStringList{QStringLiteral("Rename Notes to Remarks")});
    EXPECT_EQ(sheet.reviewSymbols(), QStringList{QStringLiteral("circle.fill")});
    EXPECT_EQ(sheet.confirmButton()->text(), u"Write Changes");
    // Kept for the end of the test, where the button must have this colour again after it has been
    // red.
    const QColor writeText = sheet.confirmButton()->palette().color(QPalette::ButtonText);
    EXPECT_NE(writeText, theme::color(ThemeColor::Red)) << "a write is no destructive choice";
    // A rename sends no options: nothing is said about them.
    const QLabel *subtitle = sheet.findChild<QLabel *>(QStringLiteral("reviewSubtitle"));
    ASSERT_NE(subtitle, nullptr);
    // isHidden asks whether the label itself was hidden, while isVisible would also be false
    // because of a hidden parent.
    EXPECT_TRUE(subtitle->isHidden()) << subtitle->text().toStdString();
    // Escape in the review goes back to editing; the sheet stays open.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(sheet.pane(), u"form");
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.nameField()->text(), u"Remarks") << "the draft is untouched";
    sheet.reviewButton()->click();
    ASSERT_EQ(sheet.pane(), u"review");
    sheet.confirmButton()->click();
    // The end of the write and the new name in the list are waited for separately, as the first
    // does not prove the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.stage().kind == BoardFieldsEditor::Stage::Kind::Editing; }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNamed(sheet, QStringLiteral("Remarks")).isValid(); }, waitMs));
    EXPECT_EQ(sheet.pane(), u"form");
    EXPECT_EQ(sheet.nameField()->text(), u"Remarks");

    // Deleting it: the review's one warning line.
    sheet.deleteFieldButton()->click();
    EXPECT_EQ(sheet.reviewTexts(), QStringList{QStringLiteral("Delete Remarks")});
    EXPECT_EQ(sheet.reviewSymbols(), QStringList{QStringLiteral("exclamationmark.triangle.fill")});
    EXPECT_EQ(sheet.confirmButton()->text(), u"Delete Field");
    EXPECT_EQ(sheet.confirmButton()->palette().color(QPalette::ButtonText), theme::color(ThemeColor::Red))
        << "the destructive choice is drawn red";
    sheet.backButton()->click();
    EXPECT_EQ(sheet.pane(), u"form");
    // Asked for again because the form has been left and shown anew since the first pointer was
    // taken.
    QLineEdit *renamed = sheet.nameField();
    renamed->selectAll();
    QTest::keyClicks(renamed, QStringLiteral("Notes"));
    ASSERT_TRUE(sheet.reviewButton()->isEnabled());
    sheet.reviewButton()->click();
    ASSERT_EQ(sheet.confirmButton()->text(), u"Write Changes");
    // The review has now gone from write to delete to write, so a red left over from the deletion
    // would show here.
    EXPECT_EQ(sheet.confirmButton()->palette().color(QPalette::ButtonText), writeText) << "and back in its own colour for a write";
}

// Choosing the row already chosen keeps the edits; a built-in field's row leaves the chosen
// field marked; the arrow keys choose the next field as a click does.
TEST_F(BoardFieldsSheetTest, TheSidebarsSelectionIsTheEditorsByMouseAndKeys)
{
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    BoardFieldsSheet sheet(editor, {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.board() != nullptr; }, waitMs));
    const QModelIndex notes = rowNamed(sheet, QStringLiteral("Notes"));
    ASSERT_TRUE(notes.isValid());
    click(sheet.sidebar(), notes);
    ASSERT_EQ(sheet.pane(), u"form");
    sheet.nameField()->selectAll();
    QTest::keyClicks(sheet.nameField(), QStringLiteral("Remarks"));

    // The row is still found as "Notes" because the new name is only in the draft and nothing has
    // been written.
    click(sheet.sidebar(), rowNamed(sheet, QStringLiteral("Notes")));
    ASSERT_TRUE(editor.draft());
    // Had the click selected the field anew, the draft would have started over with the name
    // "Notes".
    EXPECT_EQ(editor.draft()->name, u"Remarks") << "the same row again is no new selection";
    EXPECT_EQ(sheet.nameField()->text(), u"Remarks");

    const QModelIndex builtIn = rowNamed(sheet, QStringLiteral("Title"));
    ASSERT_TRUE(builtIn.isValid());
    click(sheet.sidebar(), builtIn);
    // The condition looks the row up on each try, so it holds even if the list is made again while
    // waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.sidebar()->currentIndex() == rowNamed(sheet, QStringLiteral("Notes")); }, waitMs))
        << "the chosen field stays marked";
    // The current index and the selection are separate in Qt, so one can be right while the other
    // is lost.
    EXPECT_TRUE(sheet.sidebar()->selectionModel()->isSelected(rowNamed(sheet, QStringLiteral("Notes"))));
    EXPECT_EQ(editor.draft()->name, u"Remarks");

    // The next field that can be chosen, below Notes.
    const QModelIndex at = rowNamed(sheet, QStringLiteral("Notes"));
    QModelIndex next;
    // Passes over rows that cannot be selected and stops at the first that can. If Notes is row 7
    // and row 8 is not selectable, row 9 is the one the Down key must reach.
    for (int row = at.row() + 1; row < sheet.fields()->rowCount() && !next.isValid(); ++row)
        if (sheet.fields()->item(row)->flags() & Qt::ItemIsSelectable)
            next = sheet.fields()->index(row, 0);
    ASSERT_TRUE(next.isValid()) << "the board has a field below Notes";
    // Read before the key: the list is made again as the editor changes.
    const QString nextName = next.data().toString().section(u'\n', 0, 0);
    const BoardField *nextField = editor.board()->field(nextName);
    ASSERT_NE(nextField, nullptr);
    sheet.sidebar()->setFocus();
    QTest::keyClick(sheet.sidebar(), Qt::Key_Down);
    ASSERT_TRUE(editor.selected());
    // The editor holds the selection as the field's id, not as its row or name.
    EXPECT_EQ(*editor.selected(), nextField->id);
    ASSERT_TRUE(editor.draft());
    EXPECT_EQ(editor.draft()->name, nextName) << "a fresh draft of that field";
    EXPECT_EQ(sheet.pane(), u"form");
}

// An option's row: its colour menu is the circle alone, and its description is set small.
TEST_F(BoardFieldsSheetTest, AnOptionRowsColourMenuAndDescription)
{
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    BoardFieldsSheet sheet(editor, [](const QUrl &) {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.board() != nullptr; }, waitMs));
    const QModelIndex statusRow = rowNamed(sheet, QStringLiteral("Status"));
    ASSERT_TRUE(statusRow.isValid());
    click(sheet.sidebar(), statusRow);
    ASSERT_EQ(sheet.pane(), u"form");
    ASSERT_FALSE(sheet.optionRows().isEmpty());
    for (QWidget *row : sheet.optionRows()) {
        QToolButton *colour = nullptr;
        // The button is known by its tool tip, since a row may hold other tool buttons.
        for (QToolButton *button : row->findChildren<QToolButton *>())
            if (button->toolTip() == u"Colour")
                colour = button;
        ASSERT_NE(colour, nullptr);
        // Nothing is drawn outside the circle: no menu arrow in a corner.
        const QImage shot = colour->grab().toImage();
        // The 14 by 14 square centred in the button. In a button of 24 by 24 it covers 5 to 18
        // each way, and every pixel outside it must equal the one in the corner.
        const QRect circle = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(14, 14), QRect(QPoint(0, 0), shot.size()));
        const QRgb background = shot.pixel(0, 0);
        int inked = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (!circle.contains(x, y) && shot.pixel(x, y) != background)
                    ++inked;
        EXPECT_EQ(inked, 0) << "the colour menu shows no menu arrow";
        QLineEdit *description = nullptr;
        for (QLineEdit *field : row->findChildren<QLineEdit *>())
            if (field->placeholderText() == u"What it means (optional)")
                description = field;
        ASSERT_NE(description, nullptr);
        // QFontInfo gives the size really used. QFont::pixelSize would be -1 for a font set in
        // points.
        EXPECT_EQ(QFontInfo(description->font()).pixelSize(), QFontInfo(theme::font(TextStyle::Caption)).pixelSize())
            << "a description is set in the caption font";
        const QLabel *usage = row->findChild<QLabel *>(QStringLiteral("optionUsage"));
        ASSERT_NE(usage, nullptr);
        EXPECT_TRUE(digitsOfOneWidth(usage->font())) << "the counts' digits are of one width";
        // A fixed width keeps the counts of all option rows in one column, whatever their digits.
        EXPECT_EQ(usage->width(), 64);
    }
}

// An iteration field is shown, not edited: its length, and each iteration with its start as an
// abbreviated date.
TEST_F(BoardFieldsSheetTest, AnIterationFieldsLengthAndStarts)
{
    // A locale whose short date is numeric ("1/5/26"), unlike its abbreviated one ("Jan 5, 2026").
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The default locale belongs to the whole process. The guard also puts it back when a failed
    // ASSERT returns early, so later tests do not inherit it.
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    BoardFieldsSheet sheet(editor, [](const QUrl &) {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.board() != nullptr; }, waitMs));
    const BoardField *sprint = editor.board()->field(u"Sprint");
    ASSERT_NE(sprint, nullptr);
    ASSERT_FALSE(sprint->options.isEmpty());
    ASSERT_TRUE(sprint->options.first().start.has_value());
    click(sheet.sidebar(), rowNamed(sheet, QStringLiteral("Sprint")));
    ASSERT_EQ(sheet.pane(), u"form");
    EXPECT_EQ(sheet.addOptionButton(), nullptr);
    EXPECT_EQ(sheet.deleteFieldButton(), nullptr) << "an iteration field is not deleted here";
    QStringList texts;
    // Gathers the text of every label in the sheet, so the checks below do not depend on where the
    // form places them.
    for (const QLabel *label : sheet.findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(u"2 weeks"));
    const QDate start = dates::calendarDayOf(*sprint->options.first().start);
    EXPECT_TRUE(texts.contains(dates::abbreviatedDate(start))) << "the start reads as " << dates::abbreviatedDate(start).toStdString();
    EXPECT_FALSE(texts.contains(QLocale().toString(start, QLocale::ShortFormat))) << "not in the numeric short form";
}

TEST_F(BoardFieldsSheetTest, ANewSelectFieldAndItsProblem)
{
    BoardFieldsEditor editor(m_projects, m_issues, m_auth, acme, 1);
    BoardFieldsSheet sheet(editor, {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.board() != nullptr; }, waitMs));
    // Called on the editor directly. The checks that follow do not wait, so the sheet has to
    // follow the editor at once.
    editor.newField(QStringLiteral("TEXT"));
    ASSERT_NE(sheet.typePicker(), nullptr);
    EXPECT_EQ(sheet.problemText(), u"Give the field a name.");
    EXPECT_FALSE(sheet.reviewButton()->isEnabled());
    // A new field is itself an unsaved change, so it can be reverted even while its missing name
    // keeps it from review.
    EXPECT_TRUE(sheet.revertButton()->isEnabled());
    QTest::keyClicks(sheet.nameField(), QStringLiteral("Area"));
    // Looked up by the item's data, which holds the type's identifier, and not by the text shown.
    sheet.typePicker()->setCurrentIndex(sheet.typePicker()->findData(QStringLiteral("SINGLE_SELECT")));
    ASSERT_EQ(editor.draft()->options.size(), 1) << "a select starts with one option";
    // The name is given by now, so the sheet moves on to the next problem: the option that came
    // with the type is unnamed.
    EXPECT_EQ(sheet.problemText(), u"Every option needs a name.");
    ASSERT_NE(sheet.addOptionButton(), nullptr);
    sheet.addOptionButton()->click();
    EXPECT_EQ(editor.draft()->options.size(), 2);
    // One empty text per option: neither has been written yet, so there is no use to count.
    EXPECT_EQ(sheet.usageTexts(), (QStringList{QString(), QString()}));

    // The first option dragged by its grip below the second.
    const QUuid first = editor.draft()->options.at(0).key;
    ASSERT_EQ(sheet.optionGrips().size(), 2);
    QWidget *grip = sheet.optionGrips().at(0);
    QWidget *second = sheet.optionRows().at(1);
    QTest::mousePress(grip, Qt::LeftButton, {}, grip->rect().center());
    // The release goes to the grip that took the press, so the target is converted to the grip's
    // coordinates. It lies 2 pixels above the second row's lower edge: in a row 30 high that is y
    // = 28, well in the lower half, which means below that row and not above it.
    const QPoint below = grip->mapFromGlobal(second->mapToGlobal(QPoint(10, second->height() - 2)));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, below);
    ASSERT_EQ(editor.draft()->options.size(), 2);
    EXPECT_EQ(editor.draft()->options.at(1).key, first);
}

TEST_F(BoardFieldsSheetTest, OpenedForARequestAndGoneWhenDone)
{
    QWidget window;
    window.show();
    QPointer<BoardFieldsSheet> sheet = openBoardFieldsEditor(m_projects, m_issues, m_auth, acme, BoardFieldsRequest{1}, {}, &window);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->editor().number(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->editor().board() != nullptr; }, waitMs)) << "opening loads the board";
    sheet->doneButton()->click();
    // The QPointer turns null once the sheet is destroyed, so this proves it is gone and not
    // merely hidden.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, waitMs));
}

TEST_F(BoardFieldsSheetTest, EscapeWhileWritingWaitsForTheWriteToEnd)
{
    QWidget window;
    window.show();
    QPointer<BoardFieldsSheet> sheet = openBoardFieldsEditor(m_projects, m_issues, m_auth, acme, BoardFieldsRequest{1}, {}, &window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->editor().board() != nullptr; }, waitMs));
    click(sheet->sidebar(), rowNamed(*sheet, QStringLiteral("Notes")));
    ASSERT_EQ(sheet->pane(), u"form");
    sheet->nameField()->selectAll();
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Remarks"));
    sheet->reviewButton()->click();
    sheet->confirmButton()->click();
    // No events are processed between the click and this check, so the sheet must enter this state
    // within the click itself.
    ASSERT_EQ(sheet->pane(), u"writing");

    QTest::keyClick(sheet, Qt::Key_Escape);
    // Closing the window is a second way out beside Escape, and the write has to hold off both.
    sheet->close();
    ASSERT_TRUE(sheet && sheet->isVisible()) << "the sheet stays while GitHub is written";
    // Tests the pointer before using it, so a sheet that closed too early ends in a failed wait
    // and not in a crash.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && sheet->pane() == u"form"; }, waitMs));
    EXPECT_EQ(sheet->nameField()->text(), u"Remarks");

    // Once the write has ended, Escape closes it as before.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, waitMs));
}

} // namespace
