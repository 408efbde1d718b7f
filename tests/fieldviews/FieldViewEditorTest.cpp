// The view editor: what it offers and hands on (its rules as values), and the sheet offscreen.
#include "fieldviews/FieldViewEditing.h"
#include "fieldviews/views/FieldViewEditor.h"

#include "boards/BoardModel.h"
#include "boards/ProjectStore.h"
#include "harness/HarnessStore.h"
#include "issues/IssueListFixture.h"
#include "ui/Kit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QCoreApplication>

using Case = FieldKey::Case;

namespace {

// Checks the view editor in two layers: free functions that turn boards, issues and drafts into
// keys, labels and a cleaned view, then the sheet itself, driven through its own methods and
// buttons. A sheet works on its own copy of a draft, and what it hands on comes back through two
// callbacks that the fixture records. The choices a filter offers are read from the issues, so
// tests that check them set the issues first. Keys are compared as lists of labels, so their order
// counts as well as their content.
QStringList labels(const QList<FieldKey> &keys)
{
    QStringList out;
    for (const FieldKey &key : keys)
        out.append(key.label());
    return out;
}

} // namespace

TEST(FieldViewEditing, BoardKeysTakeUsableFieldsThenNamesTheIssuesCarry)
{
    Board board;
    const auto field = [](const char *name, const char *type) {
        BoardField f;
        f.name = QString::fromLatin1(name);
        f.dataType = QString::fromLatin1(type);
        return f;
    };
    // Title by its TITLE type and Assignees are not offered, while Status, Sprint and Notes are.
    // The last field is a second Title, typed TEXT like Notes, and is left out too, so the type
    // alone does not decide.
    board.boardFields = {field("Title", "TITLE"), field("Status", "SINGLE_SELECT"), field("Assignees", "ASSIGNEES"),
                         field("Sprint", "ITERATION"), field("Notes", "TEXT"), field("Title", "TEXT")};
    IssueHistory history;
    IssueRecord record = bareIssue(QStringLiteral("I1"));
    record.projectFields = {IssueProjectFields{4, QStringLiteral("Roadmap"), {}}};
    // The board spells this field Status, the issue status. With the board at hand the two count
    // as one name, so only Area is added from the issues.
    record.projectFields[0].values.insert(QStringLiteral("status"), IssueFieldValue::text(QStringLiteral("x")));
    record.projectFields[0].values.insert(QStringLiteral("Area"), IssueFieldValue::text(QStringLiteral("x")));
    history.issues.insert(record.id, record);

    EXPECT_EQ(labels(fieldviewediting::boardKeys(4, &board, &history)), (QStringList{"Status", "Sprint", "Notes", "Area"}));
    // Without a board the issue's own spelling is used, and Area comes before status although
    // status was inserted first.
    EXPECT_EQ(labels(fieldviewediting::boardKeys(4, nullptr, &history)), (QStringList{"Area", "status"}));
    // No board number gives no keys, even with a board and a history passed in.
    EXPECT_TRUE(fieldviewediting::boardKeys(std::nullopt, &board, &history).isEmpty());
}

TEST(FieldViewEditing, CleanedTrimsBlanksKeepsLineBreaksAndDropsEmptyFilters)
{
    FieldView draft;
    draft.name = QStringLiteral(" \tTriage \t");
    // Two filters on one key: this one accepts nothing and is dropped by cleaned(), the other
    // comes through unchanged, id included.
    FieldFilter empty{QUuid::createUuid(), FieldKey::of(Case::label), {}};
    FieldFilter chosen{QUuid::createUuid(), FieldKey::of(Case::label), {}};
    chosen.values.insert(QStringLiteral("bug"));
    draft.filters = {empty, chosen};
    const FieldView view = fieldviewediting::cleaned(draft);
    EXPECT_EQ(view.name, QStringLiteral("Triage"));
    EXPECT_EQ(view.filters, QList<FieldFilter>{chosen});
    // Saving needs both a name and a grouping. The draft has a name here, so the refusal comes
    // from its empty dimensions; further down the grouping is there and a name of three blanks is
    // what fails.
    EXPECT_FALSE(fieldviewediting::canSave(draft)) << "no grouping";
    draft.dimensions = {FieldKey::of(Case::label)};
    EXPECT_TRUE(fieldviewediting::canSave(draft));
    draft.name = QStringLiteral("   ");
    EXPECT_FALSE(fieldviewediting::canSave(draft));
    // Blanks and tabs go, but a leading line break stays. QString::trimmed() would strip it, so it
    // cannot replace the trimming in cleaned().
    draft.name = QStringLiteral("\nTriage");
    EXPECT_EQ(fieldviewediting::cleaned(draft).name, QStringLiteral("\nTriage"));
}

TEST(FieldViewEditing, ValuesLabelShowsTheChosenCandidatesOrAnything)
{
    const QList<FieldValue> candidates{{QStringLiteral("bug"), 0}, {QStringLiteral("docs"), 0}, FieldValue::noValue};
    FieldValueNames accepted;
    EXPECT_EQ(fieldviewediting::valuesLabel(candidates, accepted), QStringLiteral("Anything"));
    // Inserted in the opposite order to the candidates: the label follows the candidates, so bug
    // comes before No value.
    accepted.insert(std::nullopt);
    accepted.insert(QStringLiteral("bug"));
    EXPECT_EQ(fieldviewediting::valuesLabel(candidates, accepted), QStringLiteral("bug, No value"));
    FieldValueNames gone;
    // A set that is not empty still reads Anything when none of its values is among the
    // candidates.
    gone.insert(QStringLiteral("wontfix"));
    EXPECT_EQ(fieldviewediting::valuesLabel(candidates, gone), QStringLiteral("Anything"));
}

namespace {

class FieldViewEditorTest : public IssueListFixture
{
protected:
    // Takes the draft by value, so a test can go on using its own copy, and gives the sheet
    // callbacks that write into this fixture. The sheets are locals of the test bodies, so they
    // are gone before the members they write to.
    std::unique_ptr<FieldViewEditor> editor(FieldView draft)
    {
        return std::make_unique<FieldViewEditor>(
            FieldViewEditor::Stores{m_issues, m_projects, m_configs, m_harness}, acme, std::move(draft),
            [this](const FieldView &view) { m_saved = view; }, [this] { m_cancelled = true; });
    }

    // Built from members of the base fixture, which are constructed before these.
    ProjectStore m_projects{m_auth, m_activity, m_accounts};
    HarnessStore m_harness{m_auth};
    // Empty until Save calls back, which tells "nothing handed on" from a view with default
    // contents.
    std::optional<FieldView> m_saved;
    bool m_cancelled = false;
};

} // namespace

TEST_F(FieldViewEditorTest, GroupingsMoveAndAddOffersOnlyKeysNotGroupedBy)
{
    FieldView draft = FieldView::named(QUuid::createUuid(), QStringLiteral("Triage"));
    auto e = editor(draft);
    EXPECT_FALSE(e->saveButton()->isEnabled()) << "no grouping yet";
    EXPECT_TRUE(e->addGroupingEntries().contains(QStringLiteral("Label")));
    EXPECT_FALSE(e->addGroupingEntries().contains(QStringLiteral("Status"))) << "no board, no board fields";

    e->addGrouping(FieldKey::of(Case::label));
    EXPECT_TRUE(e->saveButton()->isEnabled());
    EXPECT_FALSE(e->addGroupingEntries().contains(QStringLiteral("Label")));
    EXPECT_TRUE(e->addFilterEntries().contains(QStringLiteral("Label"))) << "filters offer every key";
    // A pair says whether the row can move up and whether it can move down. A lone row can do
    // neither; of three, the first only goes down, the middle one both ways and the last only up.
    EXPECT_EQ(e->groupingArrows(), (QList<std::pair<bool, bool>>{{false, false}}));

    e->addGrouping(FieldKey::of(Case::assignee));
    e->addGrouping(FieldKey::of(Case::milestone));
    EXPECT_EQ(e->groupingArrows(), (QList<std::pair<bool, bool>>{{false, true}, {true, true}, {true, false}}));
    // Row 1 with an offset of -1: Label, Assignee, Milestone becomes Assignee, Label, Milestone.
    // The same offset on row 0 would land on -1 and changes nothing.
    e->moveGrouping(1, -1);
    EXPECT_EQ(labels(e->draft().dimensions), (QStringList{"Assignee", "Label", "Milestone"}));
    e->moveGrouping(0, -1);
    EXPECT_EQ(labels(e->draft().dimensions), (QStringList{"Assignee", "Label", "Milestone"})) << "nothing above the first";

    // A grouping on a board field without a board still shows the field's name as its choice.
    FieldView onField = draft;
    // The local draft still has no grouping, since the first sheet worked on a copy, so this is
    // the only row.
    onField.dimensions = {FieldKey::boardField(QStringLiteral("Priority"))};
    auto f = editor(onField);
    ASSERT_EQ(f->groupingPickers().size(), 1);
    EXPECT_EQ(f->groupingPickers().first()->currentText(), QStringLiteral("Priority"));
}

TEST_F(FieldViewEditorTest, FiltersOfferTheValuesTheDraftShowsAndSaveHandsOnTheCleanedView)
{
    // The third issue carries no label, which is what puts No value among the choices of the label
    // filter.
    setIssues({record(QStringLiteral("I1"), 1, 2, {}, {QStringLiteral("bug")}),
               record(QStringLiteral("I2"), 2, 3, {}, {QStringLiteral("docs")}), record(QStringLiteral("I3"), 3, 4)});
    FieldView draft = FieldView::named(QUuid::createUuid(), QStringLiteral("  Bugs "));
    draft.dimensions = {FieldKey::of(Case::label)};
    auto e = editor(draft);
    EXPECT_TRUE(e->showsNoFilterLine());

    e->addFilter(FieldKey::of(Case::label));
    e->addFilter(FieldKey::of(Case::milestone));
    EXPECT_FALSE(e->showsNoFilterLine()) << "the line goes with the first row, chosen values or not";
    EXPECT_EQ(e->filterLabel(0), QStringLiteral("Anything"));
    EXPECT_EQ(e->filterChoices(0), (QList<std::pair<QString, bool>>{{"bug", false}, {"docs", false}, {"No value", false}}));
    e->setFilterChoice(0, QStringLiteral("bug"), true);
    EXPECT_EQ(e->filterLabel(0), QStringLiteral("bug"));
    EXPECT_EQ(e->filterChoices(0).size(), 3) << "candidates ignore the draft's other filters";

    e->setFilterKey(1, FieldKey::of(Case::assignee));
    EXPECT_EQ(e->filterLabel(1), QStringLiteral("Anything"));

    // click() does nothing on a disabled button, so this relies on the name and the grouping set
    // above. The callback has run by the time it returns, which is why m_saved can be read at
    // once.
    e->saveButton()->click();
    ASSERT_TRUE(m_saved);
    EXPECT_EQ(m_saved->name, QStringLiteral("Bugs"));
    ASSERT_EQ(m_saved->filters.size(), 1) << "a filter that accepts nothing is left out";
    EXPECT_TRUE(m_saved->filters.first().values.contains(QStringLiteral("bug")));
    EXPECT_EQ(e->draft().filters.size(), 2) << "the draft itself is not changed";

    e->cancelButton()->click();
    EXPECT_TRUE(m_cancelled);
}

TEST_F(FieldViewEditorTest, ALongValuesLabelStaysOnOneLineWithinItsWidthAndShowsWholeOnHover)
{
    QStringList names;
    QList<IssueRecord> issues;
    // Six labels of 24 characters, one per issue so that each is a candidate. Joined by a comma
    // and a blank they make 154 characters, more than the button can show.
    for (int n = 1; n <= 6; ++n) {
        names.append(QStringLiteral("needs-product-decision-%1").arg(n));
        issues.append(record(QStringLiteral("I%1").arg(n), n, n + 1, {}, {names.constLast()}));
    }
    setIssues(issues);
    FieldView draft = FieldView::named(QUuid::createUuid(), QStringLiteral("Decisions"));
    draft.dimensions = {FieldKey::of(Case::label)};
    auto e = editor(draft);
    e->addFilter(FieldKey::of(Case::label));
    // Looked up anew at each call, so no pointer is held across changes of the filter and the
    // checks hold whether or not the sheet rebuilds its rows.
    const auto values = [&] { return e->findChild<QToolButton *>(QStringLiteral("filterValues")); };
    ASSERT_TRUE(values());
    EXPECT_EQ(values()->text(), QStringLiteral("Anything"));
    EXPECT_TRUE(values()->toolTip().isEmpty()) << "a label that fits needs no hover text";

    for (const QString &name : names)
        e->setFilterChoice(0, name, true);
    const QString whole = names.join(QStringLiteral(", "));
    // filterLabel() gives the uncut label; only the button's text is shortened, so the two are
    // checked apart.
    ASSERT_EQ(e->filterLabel(0), whole);
    ASSERT_TRUE(values());
    EXPECT_TRUE(values()->text().endsWith(QChar(0x2026))) << values()->text().toStdString();
    EXPECT_FALSE(values()->text().contains(u'\n'));
    EXPECT_EQ(values()->toolTip(), whole);
    // The size hint is what a layout asks for and the maximum is how far it may stretch the
    // button, so both have to keep to the limit.
    EXPECT_LE(values()->sizeHint().width(), 260);
    EXPECT_LE(values()->maximumWidth(), 260);
}

TEST_F(FieldViewEditorTest, ALongFieldNameIsCutInItsPickerRatherThanWideningTheSheet)
{
    const QString longName = QStringLiteral("Customer commitment for the second half of the financial year");
    FieldView draft = FieldView::named(QUuid::createUuid(), QStringLiteral("Commitments"));
    draft.dimensions = {FieldKey::boardField(longName)};
    // The same name goes into a grouping row and a filter row, whose pickers have different
    // limits. A filter without values still gets its row.
    draft.filters = {FieldFilter{QUuid::createUuid(), FieldKey::boardField(longName), {}}};
    auto e = editor(draft);
    e->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
    // Runs layout events still queued after the window is exposed, so that the widths and
    // positions read below are settled.
    QCoreApplication::processEvents();
    EXPECT_EQ(e->width(), 560);

    // One picker to measure: the object name it is found by and the most pixels it may take.
    struct Row
    {
        const char *picker;
        int widest;
    };
    for (const Row &row : {Row{"groupingKey", 340}, Row{"filterKey", 180}}) {
        const auto *picker = e->findChild<QComboBox *>(QString::fromLatin1(row.picker));
        ASSERT_TRUE(picker) << row.picker;
        EXPECT_EQ(picker->currentText(), kit::outsideName(longName)) << row.picker;
        EXPECT_LE(picker->width(), row.widest) << row.picker;
        EXPECT_EQ(picker->toolTip(), longName) << row.picker << ": the whole name on hover";
        // The picker's rectangle in the sheet's coordinates. A picker can keep to its own width
        // and still be pushed over the edge, so its position is checked as well.
        const QRect at(picker->mapTo(e.get(), QPoint(0, 0)), picker->size());
        EXPECT_TRUE(e->rect().contains(at)) << row.picker << " runs past the sheet's edge";
    }
    for (const QScrollArea *scroll : e->findChildren<QScrollArea *>())
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "nothing scrolls sideways";

    // A name that fits keeps the picker at its natural size, with no hover text.
    FieldView shortDraft = draft;
    shortDraft.dimensions = {FieldKey::of(Case::label)};
    shortDraft.filters.clear();
    auto f = editor(shortDraft);
    const auto *picker = f->findChild<QComboBox *>(QStringLiteral("groupingKey"));
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->toolTip().isEmpty());
    // This sheet is not shown, so its picker has no laid-out width and the size hint is measured
    // instead. Strictly less than 340 means the limit does not come into play.
    EXPECT_LT(picker->sizeHint().width(), 340);
}
