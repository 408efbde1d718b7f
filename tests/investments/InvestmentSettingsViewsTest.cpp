// The investment settings offscreen: the tracking pickers' entries, the category editor's fields,
// rules and condition rows, and the section's writes of choices made in Dovrin and its refusal to
// save over settings that did not read.
#include "investments/views/InvestmentCategoriesSection.h"
#include "investments/views/InvestmentCategoryEditor.h"
#include "investments/views/InvestmentTrackingSection.h"

#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "issues/IssueListFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "platform/Symbols.h"

#include <gtest/gtest.h>

namespace {

// These helpers take the stored tracking and one pick and return the tracking to store, with no
// widget involved.
TEST(TrackingSectionTest, KindsAndWhatEachChoiceStores)
{
    using trackingsection::Kind;
    const InvestmentTracking chosen = InvestmentTracking::projectFieldOf(7, QStringLiteral("Roadmap"), QStringLiteral("Investment"));
    EXPECT_EQ(trackingsection::kind(std::nullopt), Kind::Dovrin);
    EXPECT_EQ(trackingsection::kind(InvestmentTracking::dovrin()), Kind::Dovrin);
    EXPECT_EQ(trackingsection::kind(chosen), Kind::ProjectField);
    // Going back to the app stores no tracking at all, not the explicit in-app value, although
    // kind() reads both as the same.
    EXPECT_EQ(trackingsection::afterKind(Kind::Dovrin, chosen), std::nullopt);
    EXPECT_EQ(trackingsection::afterKind(Kind::Labels, chosen), InvestmentTracking::labels());
    // Picking the kind that is already set keeps the board and field. Coming from another kind
    // starts with board 0, which stands for none chosen yet.
    EXPECT_EQ(trackingsection::afterKind(Kind::ProjectField, chosen), chosen);
    EXPECT_EQ(trackingsection::afterKind(Kind::ProjectField, InvestmentTracking::labels()),
              InvestmentTracking::projectFieldOf(0, QString(), QString()));
    const QList<OrgProject> boards{{QStringLiteral("P1"), 7, QStringLiteral("Roadmap")}, {QStringLiteral("P2"), 9, QStringLiteral("Ops")}};
    // A board change clears the field, the same board included.
    EXPECT_EQ(trackingsection::afterBoard(7, &boards), InvestmentTracking::projectFieldOf(7, QStringLiteral("Roadmap"), QString()));
    // The number is kept when the list of boards has not arrived; the title stays empty because
    // there is nowhere to look it up.
    EXPECT_EQ(trackingsection::afterBoard(3, nullptr), InvestmentTracking::projectFieldOf(3, QString(), QString()));
    // Choosing a field also fills in the board's title from the list, here Ops for number 9.
    // Without the list the title stays as it was.
    EXPECT_EQ(trackingsection::afterField(InvestmentTracking::projectFieldOf(9, QString(), QString()), QStringLiteral("Kind"), &boards),
              InvestmentTracking::projectFieldOf(9, QStringLiteral("Ops"), QStringLiteral("Kind")));
    EXPECT_EQ(trackingsection::afterField(InvestmentTracking::projectFieldOf(9, QString(), QString()), QStringLiteral("Kind"), nullptr),
              InvestmentTracking::projectFieldOf(9, QString(), QStringLiteral("Kind")));

    EXPECT_EQ(trackingsection::explanation(std::nullopt),
              QStringLiteral("Categories come from the rules below and choices made in Dovrin, and nothing is written to GitHub."));
    EXPECT_TRUE(trackingsection::explanation(InvestmentTracking::labels()).startsWith(QStringLiteral("Each category is a label.")));
    EXPECT_TRUE(trackingsection::explanation(InvestmentTracking::projectFieldOf(0, QString(), QString()))
                    .startsWith(QStringLiteral("Each category is an option of a single-select field on the board. ")));
    // Once a board and field are known, the text names them; before that it speaks of a
    // single-select field on the board in general.
    EXPECT_TRUE(trackingsection::explanation(chosen).startsWith(QStringLiteral("Each category is an option of Investment on Roadmap. ")));
}

// Both pickers show a line of their own while there is nothing to choose from, and keep a stored
// choice visible even when it is not among the entries offered.
TEST(TrackingSectionTest, TheBoardAndFieldPickersOfferWhatTheStoreHolds)
{
    using trackingsection::BoardEntry;
    using trackingsection::FieldEntry;
    const QList<OrgProject> boards{{QStringLiteral("P1"), 7, QStringLiteral("Roadmap")}, {QStringLiteral("P2"), 9, QStringLiteral("Ops")}};
    const QList<OrgProject> none;
    const InvestmentTracking noBoard = InvestmentTracking::projectFieldOf(0, QString(), QString());
    struct BoardCase
    {
        const char *name;
        InvestmentTracking tracking;
        // Null means that no list has been fetched. An empty list is shown the same way, as still
        // loading.
        const QList<OrgProject> *boards;
        QList<BoardEntry> entries;
    };
    // "Choose a board" is present just while none is chosen. For number 12, which the list lacks,
    // an entry is put in front and named after the number, not after the stored title Old.
    const BoardCase boardCases[] = {
        {"no list yet", noBoard, nullptr, {{0, QStringLiteral("Loading boards")}}},
        {"an empty list", noBoard, &none, {{0, QStringLiteral("Loading boards")}}},
        {"choose", noBoard, &boards, {{0, QStringLiteral("Choose a board")}, {7, QStringLiteral("Roadmap")}, {9, QStringLiteral("Ops")}}},
        {"chosen", InvestmentTracking::projectFieldOf(9, QStringLiteral("Ops"), QString()), &boards,
         {{7, QStringLiteral("Roadmap")}, {9, QStringLiteral("Ops")}}},
        {"a board gone from the list", InvestmentTracking::projectFieldOf(12, QStringLiteral("Old"), QString()), &boards,
         {{12, QStringLiteral("Project 12")}, {7, QStringLiteral("Roadmap")}, {9, QStringLiteral("Ops")}}},
    };
    for (const BoardCase &c : boardCases)
        EXPECT_EQ(trackingsection::boardEntries(c.tracking, c.boards), c.entries) << c.name;

    BoardCache cache;
    cache.board.boardFields = {BoardField{QStringLiteral("F1"), QStringLiteral("Status"), QStringLiteral("SINGLE_SELECT"), {}, {}},
                               BoardField{QStringLiteral("F2"), QStringLiteral("Estimate"), QStringLiteral("NUMBER"), {}, {}},
                               BoardField{QStringLiteral("F3"), QStringLiteral("Investment"), QStringLiteral("SINGLE_SELECT"), {}, {}}};
    // Filters by the data type: Estimate is a number field and drops out, so Investment moves from
    // position 2 to position 1.
    const std::optional<QList<BoardField>> fields = trackingsection::singleSelectFields(&cache);
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 2);
    EXPECT_EQ(fields->at(1).name, QStringLiteral("Investment"));
    EXPECT_EQ(trackingsection::singleSelectFields(nullptr), std::nullopt);
    // An empty list says that the board is known to have no such field. It asks the user to
    // choose, whereas nullopt, for a board not cached, shows that fields are loading.
    const std::optional<QList<BoardField>> noFields = QList<BoardField>{};
    const auto onBoard = [](const char *field) { return InvestmentTracking::projectFieldOf(7, QStringLiteral("Roadmap"), QString::fromLatin1(field)); };
    struct FieldCase
    {
        const char *name;
        InvestmentTracking tracking;
        std::optional<QList<BoardField>> fields;
        QList<FieldEntry> entries;
    };
    // The stored name is matched with its case here. "investment" does not equal the board's
    // "Investment", so it gets an entry of its own in front and the picker can still show what is
    // stored.
    const FieldCase fieldCases[] = {
        {"not cached", onBoard(""), std::nullopt, {{QString(), QStringLiteral("Loading fields")}}},
        {"choose", onBoard(""), fields,
         {{QString(), QStringLiteral("Choose a field")}, {QStringLiteral("Status"), QStringLiteral("Status")},
          {QStringLiteral("Investment"), QStringLiteral("Investment")}}},
        {"no single-select field", onBoard(""), noFields, {{QString(), QStringLiteral("Choose a field")}}},
        {"chosen", onBoard("Investment"), fields,
         {{QStringLiteral("Status"), QStringLiteral("Status")}, {QStringLiteral("Investment"), QStringLiteral("Investment")}}},
        {"stored in another case", onBoard("investment"), fields,
         {{QStringLiteral("investment"), QStringLiteral("investment")}, {QStringLiteral("Status"), QStringLiteral("Status")},
          {QStringLiteral("Investment"), QStringLiteral("Investment")}}},
        {"stored, not cached", onBoard("Investment"), std::nullopt, {{QStringLiteral("Investment"), QStringLiteral("Investment")}}},
    };
    for (const FieldCase &c : fieldCases)
        EXPECT_EQ(trackingsection::fieldEntries(c.tracking, c.fields), c.entries) << c.name;
}

// Targets are stored as fractions of 1 and shown as whole percentages.
TEST(CategoryEditorTextsTest, TargetsHeadersAndFieldChoices)
{
    const QLocale locale = QLocale::c();
    EXPECT_EQ(categoryeditor::targetText(std::nullopt, locale), QString());
    // 0.125 is 12.5 percent and is shown as 13, so the text is rounded while the stored value is
    // not.
    EXPECT_EQ(categoryeditor::targetText(0.125, locale), QStringLiteral("13"));
    EXPECT_EQ(categoryeditor::targetText(1.0, locale), QStringLiteral("100"));
    struct Entry
    {
        const char *text;
        std::optional<double> target;
    };
    // The 0.3 passed in is the target before the edit. It survives a text that is not a number,
    // such as "lots". Zero and negative numbers clear the target, and 150 is cut to 1.0, that is
    // 100 percent.
    for (const Entry &e : {Entry{"", std::nullopt}, Entry{"0", std::nullopt}, Entry{"-5", std::nullopt}, Entry{"150", 1.0},
                           Entry{"12.5", 0.125}, Entry{"40", 0.4}, Entry{"lots", 0.3}})
        EXPECT_EQ(categoryeditor::targetFrom(QString::fromLatin1(e.text), 0.3, locale), e.target) << e.text;

    // One condition needs no further words. From two on, the header says that they must hold
    // together.
    InvestmentRule rule{QUuid::createUuid(), {InvestmentCondition{}}};
    EXPECT_EQ(categoryeditor::ruleHeader(rule, false), QStringLiteral("Rule"));
    EXPECT_EQ(categoryeditor::ruleHeader(rule, true), QStringLiteral("Suggestion rule"));
    rule.conditions.append(InvestmentCondition{});
    EXPECT_EQ(categoryeditor::ruleHeader(rule, true), QStringLiteral("Suggestion rule: all of these"));
    EXPECT_EQ(categoryeditor::repeatWarning(InvestmentTracking::labels()),
              QStringLiteral("This rule only repeats the label, so it never suggests anything."));
    // The field's name is put in lowercase for the sentence, Category becoming category.
    EXPECT_EQ(categoryeditor::repeatWarning(InvestmentTracking::projectFieldOf(2, QString(), QStringLiteral("Category"))),
              QStringLiteral("This rule only repeats the category option, so it never suggests anything."));

    // Keeps the shown text of each pair and drops the stored name beside it.
    const auto shown = [](const QString &current) {
        QStringList out;
        for (const auto &[stored, text] : categoryeditor::fieldChoices(current))
            out.append(text);
        return out;
    };
    const QStringList six{"Label", "Title", "Repository", "Issue type", "Milestone", "Project field"};
    EXPECT_EQ(shown(QStringLiteral("title")), six);
    // Branch and Author are outside the normal six. They are added at the end just for a condition
    // that already uses them, so an older rule can be shown without offering the field to others.
    EXPECT_EQ(shown(QStringLiteral("branch")), six + QStringList{"Branch"});
    EXPECT_EQ(shown(QStringLiteral("author")), six + QStringList{"Author"});
}

// Gives the tests below the stored config, the editor and its rows; widgets are looked up by
// object name, so renaming one in the views breaks these tests.
class InvestmentSettingsViewTest : public IssueListFixture
{
protected:
    // Read through effectiveConfig(), so the four starter categories show up even when the
    // organisation has stored none. A test that must know what is really stored reads the settings
    // directly.
    InvestmentConfig stored() const
    {
        return investments::effectiveConfig(m_configs.config(acme).get<InvestmentSettings>().investments);
    }
    // Two passes are needed: outside a running event loop the plain call leaves objects given to
    // deleteLater() alive, and a lookup would still find them.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The sheet works on the category it is given. Its edits are seen through category() and reach
    // the configs when it saves.
    std::unique_ptr<InvestmentCategoryEditor> editor(const InvestmentCategory &category)
    {
        return std::make_unique<InvestmentCategoryEditor>(m_configs, m_issues, nullptr, acme, category);
    }
    static QString footer(InvestmentCategoryEditor &sheet)
    {
        return sheet.findChild<QLabel *>(QStringLiteral("investmentRulesFooter"))->text();
    }
    // Rows without an object name are left out, so the result can be shorter than what
    // findChildren() returns.
    static QList<ConditionRow *> rows(QWidget &sheet)
    {
        QList<ConditionRow *> out;
        for (ConditionRow *row : sheet.findChildren<ConditionRow *>())
            if (!row->objectName().isEmpty())
                out.append(row);
        return out;
    }
};

// The footer gives two counts: issues that the rules match, and those left over once the
// categories above have taken theirs.
TEST_F(InvestmentSettingsViewTest, TheRulesFooterCountsWhatTheEditedRulesMatchBeforeAnythingIsStored)
{
    // Bug is on I_1 and I_3, docs on I_2, and ci on I_3 alone. That makes I_3 the issue two
    // categories compete for.
    setIssues({record(QStringLiteral("I_1"), 1, 3, {}, {QStringLiteral("bug")}), record(QStringLiteral("I_2"), 2, 3, {}, {QStringLiteral("docs")}),
               record(QStringLiteral("I_3"), 3, 3, {}, {QStringLiteral("bug"), QStringLiteral("ci")})});
    // Position 3 is the last starter category, so the other three come before it and take their
    // issues first.
    const InvestmentCategory productivity = stored().categories.at(3);
    auto sheet = editor(productivity);
    // "ci" matches Productivity's rule; the issue also has "bug", and Keeping the lights on comes first.
    EXPECT_EQ(footer(*sheet), QStringLiteral("An issue lands here when any rule matches it (or its parent). These rules match 1 of the 3 "
                                             "stored issues; 0 land here after categories above take theirs."));
    sheet->findChild<QPushButton *>(QStringLiteral("investmentAddRule"))->click();
    // Lets the posted work of the click finish before the new row is looked up.
    settle();
    ConditionRow *added = rows(*sheet).last();
    // The field and operator stay as a new condition starts out. Setting the text is enough to
    // update the footer, without leaving the line edit.
    added->findChild<QLineEdit *>(QStringLiteral("investmentConditionValue"))->setText(QStringLiteral("docs"));
    // ci matches I_3 and docs matches I_2, which makes 2. I_3 goes to the earlier category because
    // of its bug label, so 1 lands here.
    EXPECT_TRUE(footer(*sheet).contains(QStringLiteral("match 2 of the 3 stored issues; 1 land here")));
    EXPECT_TRUE(stored().categories.at(3).rules.size() == 1) << "nothing stored before Done";
    // Removing the new condition leaves its rule empty, which never holds and is stored as it is.
    added->findChild<QToolButton *>(QStringLiteral("investmentConditionRemove"))->click();
    // The row is gone from here on, so `added` must not be used again.
    settle();
    EXPECT_TRUE(footer(*sheet).contains(QStringLiteral("match 1 of the 3")));
    // Done's work: the edited category replaces the stored one, the rule without conditions
    // included.
    sheet->save();
    ASSERT_EQ(stored().categories.at(3).rules.size(), 2);
    EXPECT_TRUE(stored().categories.at(3).rules.at(1).conditions.isEmpty());
}

// A swatch stands for one chart slot, and a slot in use by another category cannot be picked.
TEST_F(InvestmentSettingsViewTest, SwatchesTargetAndDeleteWithTheHandChoices)
{
    // Three categories remain, and the second has two issues chosen for it by hand while the first
    // has one. Deleting the second at the end must therefore remove exactly two choices.
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        c.categories = c.categories.mid(0, 3);
        c.manual.insert(QStringLiteral("I_1"), c.categories.at(1).id);
        c.manual.insert(QStringLiteral("I_2"), c.categories.at(1).id);
        c.manual.insert(QStringLiteral("I_3"), c.categories.at(0).id);
    });
    const InvestmentCategory second = stored().categories.at(1);
    auto sheet = editor(second);
    const QList<QAbstractButton *> swatches = sheet->findChildren<QAbstractButton *>(QStringLiteral("investmentSwatch"));
    // One for each slot from 0 to 7, in order, so the index in this list is the slot number.
    ASSERT_EQ(swatches.size(), 8);
    EXPECT_FALSE(swatches.at(0)->isEnabled());
    EXPECT_EQ(swatches.at(0)->toolTip(), QStringLiteral("Used by another category"));
    // The category's own slot stays enabled and is marked as chosen; the slots of its two
    // neighbours are not available.
    EXPECT_TRUE(swatches.at(1)->isEnabled());
    EXPECT_TRUE(swatches.at(1)->property("chosen").toBool());
    EXPECT_FALSE(swatches.at(2)->isEnabled());
    EXPECT_TRUE(swatches.at(5)->toolTip().isEmpty());
    swatches.at(5)->click();
    settle();
    // The new slot shows in the sheet's own copy; the tests read it from there since nothing has
    // been saved.
    EXPECT_EQ(sheet->category().slot, 5);

    // The description starts one line high and grows as its text wraps.
    auto *description = sheet->findChild<QPlainTextEdit *>(QStringLiteral("investmentCategoryDetails"));
    ASSERT_NE(description, nullptr);
    // The height comes from the layout, so the sheet has to be shown before it is measured.
    sheet->show();
    description->setPlainText(QString());
    settle();
    // Measured with the text cleared, and used as the base for both sheets below.
    const int oneLine = description->height();
    description->setPlainText(QStringLiteral("Work that keeps the service running. ").repeated(12));
    settle();
    // Growing by more than one line spacing means that the box made room for at least two further
    // lines' worth of text, not for a small margin.
    EXPECT_GT(description->height(), oneLine + description->fontMetrics().lineSpacing());

    // A description that wraps when the sheet opens shows all its lines.
    InvestmentCategory described = second;
    described.details = QStringLiteral("Making existing features better: performance, reliability, security, refactoring. ").repeated(3);
    auto opened = editor(described);
    opened->show();
    settle();
    auto *wrapped = opened->findChild<QPlainTextEdit *>(QStringLiteral("investmentCategoryDetails"));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_GT(wrapped->height(), oneLine + wrapped->fontMetrics().lineSpacing());

    auto *target = sheet->findChild<QLineEdit *>(QStringLiteral("investmentCategoryTarget"));
    target->setText(QStringLiteral("150"));
    // setText() does not emit editingFinished, and the target is read when that signal comes, so
    // the test sends it.
    Q_EMIT target->editingFinished();
    EXPECT_EQ(sheet->category().target, 1.0);
    // The line is written again after the edit: 150 becomes 100, in the digits of the user's
    // locale.
    EXPECT_EQ(target->text(), QLocale().toString(100));
    target->setText(QStringLiteral("0"));
    Q_EMIT target->editingFinished();
    // Zero stands for no target, and the line is emptied so that the placeholder "none" shows.
    EXPECT_EQ(sheet->category().target, std::nullopt);
    EXPECT_TRUE(target->text().isEmpty());
    EXPECT_EQ(target->placeholderText(), QStringLiteral("none"));

    // Deleting is written at once, without Done. The choices for I_1 and I_2 go with their
    // category, while I_3, chosen for the first one, stays.
    sheet->deleteCategory();
    EXPECT_EQ(stored().categories.size(), 2);
    EXPECT_EQ(stored().manual.size(), 1);
    EXPECT_TRUE(stored().manual.contains(QStringLiteral("I_3")));
}

// Under label tracking, rules merely suggest, and one that tests the category's own label can
// never suggest anything new.
TEST_F(InvestmentSettingsViewTest, UnderLabelTrackingTheEditorOffersLabelsAndWarnsOfARepeatingRule)
{
    // Labels 00 to 09 are put on five issues each, the next ten on four, and so on down to one,
    // which makes 150 issues. The first ten are tied, and label-00 leads them.
    QList<IssueRecord> issues;
    // Fifty labels, the first seen most often.
    for (int i = 0; i < 50; ++i)
        for (int n = 0; n <= (49 - i) / 10; ++n)
            issues.append(record(QStringLiteral("I_%1_%2").arg(i).arg(n), i * 10 + n, 3, {}, {QStringLiteral("label-%1").arg(i, 2, 10, QChar(u'0'))}));
    // Stored before the editor is built, since its menus are filled from the labels of these
    // issues.
    setIssues(issues);
    // The category's label is feature and its rule asks for Feature. They differ in case alone, so
    // the rule counts as a repeat from the start.
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        c.tracking = InvestmentTracking::labels();
        c.categories[0].githubValue = QStringLiteral("feature");
        c.categories[0].rules = {InvestmentRule{QUuid::createUuid(),
                                                {InvestmentCondition{QUuid::createUuid(), QStringLiteral("label"), std::nullopt,
                                                                     QStringLiteral("isEqual"), QStringLiteral("Feature")}}}};
    });
    auto sheet = editor(stored().categories.at(0));
    auto *box = sheet->findChild<QGroupBox *>(QStringLiteral("investmentRule"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("Suggestion rule"));
    auto *warning = sheet->findChild<QWidget *>(QStringLiteral("investmentRuleRepeats"));
    ASSERT_NE(warning, nullptr);
    // The sheet is never shown in this test, so isVisible() would be false for its children
    // whatever they do. isHidden() tells whether the widget was hidden by its own setting.
    EXPECT_FALSE(warning->isHidden());
    EXPECT_TRUE(footer(*sheet).startsWith(QStringLiteral("Optional. Issues get their category from GitHub")));
    EXPECT_TRUE(footer(*sheet).endsWith(QStringLiteral("things other than the label (a label, a type, a repository).")));

    auto *choices = sheet->findChild<QToolButton *>(QStringLiteral("investmentGitHubValues"));
    ASSERT_NE(choices, nullptr);
    EXPECT_EQ(choices->toolTip(), QStringLiteral("Values seen on stored issues"));
    EXPECT_EQ(choices->property("symbol").toString(), QStringLiteral("chevron.down"));
    EXPECT_FALSE(choices->icon().isNull());
    // Fifty labels were stored and the menu stops at 40, so the rarest are the ones left out.
    ASSERT_EQ(choices->menu()->actions().size(), 40);
    EXPECT_EQ(choices->menu()->actions().first()->text(), QStringLiteral("label-00"));
    // The value menu of a label condition: the 40 most frequent.
    ConditionRow *row = rows(*sheet).first();
    EXPECT_EQ(row->valueChoices().size(), 40);
    EXPECT_EQ(row->valueChoices().first(), QStringLiteral("label-00"));

    // "matches" never repeats, and a picked value turns the pattern back into "is".
    auto *op = row->findChild<QComboBox *>(QStringLiteral("investmentConditionOperator"));
    // Position 3 is "matches", the last of the four operators. Changing the index sends the combo
    // box's signal, just as a pick by the user does.
    op->setCurrentIndex(3);
    EXPECT_TRUE(warning->isHidden());
    // The third entry is label-02. Taking it changes the value and the operator together, because
    // a picked value is meant literally and not as a pattern.
    row->findChild<QToolButton *>(QStringLiteral("investmentConditionValues"))->menu()->actions().at(2)->trigger();
    EXPECT_EQ(op->currentText(), QStringLiteral("is"));
    EXPECT_EQ(sheet->category().rules.at(0).conditions.at(0).value, QStringLiteral("label-02"));
    EXPECT_EQ(sheet->category().rules.at(0).conditions.at(0).op, QStringLiteral("isEqual"));

    // Choosing the GitHub value that the rule tests brings the warning back; Remove It drops the rule.
    choices->menu()->actions().at(2)->trigger();
    // The category's label is now label-02 as well, the same text the rule tests with "is", so the
    // rule repeats once more.
    EXPECT_EQ(sheet->category().githubValue, QStringLiteral("label-02"));
    EXPECT_FALSE(warning->isHidden());
    sheet->findChild<QPushButton *>(QStringLiteral("investmentRemoveRepeatingRule"))->click();
    // The rule's widgets are removed after the click has returned, so wait for that before looking
    // at the result.
    settle();
    EXPECT_TRUE(sheet->category().rules.isEmpty());
}

// The row's extra widgets depend on the chosen field: the value menu needs values to offer, and
// the board field's name shows for a project field alone.
TEST_F(InvestmentSettingsViewTest, AConditionRowOffersWhatItsFieldHasSeen)
{
    IssueRecord onBoard = record(QStringLiteral("I_1"), 1, 3);
    IssueFieldValues values;
    values.insert(QStringLiteral("Bucket"), IssueFieldValue::option(QStringLiteral("Run"), 0));
    onBoard.projectFields.append(IssueProjectFields{4, QStringLiteral("Roadmap"), values});
    setIssues({onBoard});
    InvestmentCategory category = stored().categories.at(0);
    // Branch is not among the fields a new condition can have, which tests how the row treats a
    // stored one.
    category.rules = {InvestmentRule{QUuid::createUuid(),
                                     {InvestmentCondition{QUuid::createUuid(), QStringLiteral("branch"), std::nullopt,
                                                          QStringLiteral("contains"), QStringLiteral("x")}}}};
    auto sheet = editor(category);
    ConditionRow *row = rows(*sheet).first();
    auto *field = row->findChild<QComboBox *>(QStringLiteral("investmentConditionField"));
    EXPECT_EQ(field->currentText(), QStringLiteral("Branch"));
    // The additional entry is the last one in the box.
    EXPECT_EQ(field->itemText(field->count() - 1), QStringLiteral("Branch"));
    field->setCurrentIndex(1); // Title
    EXPECT_EQ(sheet->category().rules.at(0).conditions.at(0).field, QStringLiteral("title"));
    // Once the condition has moved to Title, Branch is no longer offered, so there is no way back
    // to it from this row.
    EXPECT_EQ(field->findText(QStringLiteral("Branch")), -1);
    auto *values_ = row->findChild<QToolButton *>(QStringLiteral("investmentConditionValues"));
    EXPECT_TRUE(values_->isHidden()) << "a title has no values to offer";

    // Found by text, because the position would shift if the list of fields changed.
    field->setCurrentIndex(field->findText(QStringLiteral("Project field")));
    auto *name = row->findChild<QLineEdit *>(QStringLiteral("investmentConditionBoardField"));
    auto *names = row->findChild<QToolButton *>(QStringLiteral("investmentConditionBoardFields"));
    EXPECT_FALSE(name->isHidden());
    EXPECT_FALSE(names->isHidden());
    EXPECT_EQ(names->toolTip(), QStringLiteral("Board fields seen in the stored history"));
    EXPECT_TRUE(values_->isHidden()) << "no board field named yet";
    // Typed in lowercase while the board says Bucket; the values are found all the same.
    name->setText(QStringLiteral("bucket"));
    EXPECT_EQ(row->valueChoices(), QStringList{QStringLiteral("Run")});
    EXPECT_FALSE(values_->isHidden());
    name->setText(QString());
    // An emptied name is stored as no field at all, and the value menu hides again because there
    // is nothing to look up.
    EXPECT_EQ(sheet->category().rules.at(0).conditions.at(0).projectField, std::nullopt);
    EXPECT_TRUE(values_->isHidden());

    // The menus and the remove button are pictures of system symbols, not characters.
    const std::pair<const char *, const char *> pictures[] = {{"investmentConditionBoardFields", "chevron.down"},
                                                              {"investmentConditionValues", "list.bullet"},
                                                              {"investmentConditionRemove", "minus.circle"}};
    // The symbol's name is kept as a property of the button, since the icon itself cannot be
    // compared with a name.
    for (const auto &[objectName, symbol] : pictures) {
        const auto *button = row->findChild<QToolButton *>(QString::fromLatin1(objectName));
        ASSERT_NE(button, nullptr) << objectName;
        EXPECT_EQ(button->property("symbol").toString(), QString::fromLatin1(symbol)) << objectName;
        // A misspelt symbol name would show here and not just as an odd picture on screen.
        EXPECT_TRUE(Symbols::isKnown(button->property("symbol").toString())) << objectName;
        EXPECT_FALSE(button->icon().isNull()) << objectName;
        EXPECT_TRUE(button->text().isEmpty()) << objectName;
        EXPECT_TRUE(button->autoRaise()) << "borderless: " << objectName;
    }
}

// The pattern uses the letter b so that it has a text of its own. The state is remembered by
// pattern text, and one that had already run out elsewhere would prove nothing here.
TEST_F(InvestmentSettingsViewTest, ARunawayPatternIsNamedUnderItsCondition)
{
    IssueRecord almost = record(QStringLiteral("I_1"), 1, 3);
    almost.title = QString(40, u'b') + u'!';
    // The issue has to be stored before the editor is built: the pattern is tried on its title,
    // and that is what makes it run out.
    setIssues({almost});
    InvestmentCategory category = stored().categories.at(0);
    category.rules = {InvestmentRule{QUuid::createUuid(),
                                     {InvestmentCondition{QUuid::createUuid(), QStringLiteral("title"), std::nullopt,
                                                          QStringLiteral("matches"), QStringLiteral("^(b+)+$")}}}};
    // Building the sheet is enough to try the pattern, so the note is there before the user edits
    // anything.
    auto sheet = editor(category);
    EXPECT_EQ(rows(*sheet).first()->findChild<QLineEdit *>(QStringLiteral("investmentConditionValue"))->cursorPosition(), 0)
        << "a stored pattern shows from its start";
    auto *note = rows(*sheet).first()->findChild<QLabel *>(QStringLiteral("investmentConditionRunaway"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(investments::patternState(QStringLiteral("^(b+)+$")), investments::PatternState::RanOut);
    // A plain pattern says nothing.
    rows(*sheet).first()->findChild<QLineEdit *>(QStringLiteral("investmentConditionValue"))->setText(QStringLiteral("^b"));
    // The note follows the text in the line. The old pattern is still known to run out, but the
    // condition no longer uses it.
    EXPECT_TRUE(note->isHidden());
}

// Choices made by hand can be handed to the prompt as label changes, if there is a prompt, GitHub
// tracking and a stored history.
TEST_F(InvestmentSettingsViewTest, TheChoicesMadeInDovrinGoToThePromptUnderGitHubTracking)
{
    setIssues({record(QStringLiteral("I_1"), 1, 3, {}, {QStringLiteral("bug")}), record(QStringLiteral("I_2"), 2, 3)});
    // Four choices, two of which cannot be written: I_gone has no stored issue, and the one for
    // I_3 names a category that does not exist.
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        c.manual.insert(QStringLiteral("I_1"), c.categories.at(0).id);
        c.manual.insert(QStringLiteral("I_2"), c.categories.at(0).id);
        c.manual.insert(QStringLiteral("I_gone"), c.categories.at(0).id);
        c.manual.insert(QStringLiteral("I_3"), QUuid::createUuid());
    });
    // Declared outside the loop, so it outlives the sections that are given a pointer to it.
    InvestmentPrompt prompt;
    struct Case
    {
        const char *name;
        bool labels;
        InvestmentPrompt *prompt;
        bool write;
    };
    // The button appears for the second row alone: the first has no GitHub tracking and the third
    // has nowhere to send the changes.
    for (const Case &c : {Case{"in the app", false, &prompt, false}, Case{"labels", true, &prompt, true},
                          Case{"labels without a prompt", true, nullptr, false}}) {
        investments::update(m_configs, acme, [&c](InvestmentConfig &config) {
            config.tracking = c.labels ? std::optional(InvestmentTracking::labels()) : std::nullopt;
            config.categories[0].githubValue = QStringLiteral("feature");
        });
        // Built anew for each row, after the config was changed, so its buttons reflect that row's
        // tracking.
        InvestmentCategoriesSection section(m_configs, m_issues, acme, nullptr, c.prompt);
        auto *write = section.findChild<QPushButton *>(QStringLiteral("investmentWriteManual"));
        EXPECT_EQ(write != nullptr, c.write) << c.name;
        // Clearing counts all four choices, since the two that cannot be written can still be
        // removed. The button is there in each of the three rows.
        EXPECT_EQ(section.findChild<QPushButton *>(QStringLiteral("investmentClearManual"))->text(), QStringLiteral("Clear 4 Chosen by Hand"))
            << c.name;
        if (!write)
            continue;
        // The count on the button is also 4, although the prompt ends up with two changes.
        EXPECT_EQ(write->text(), QStringLiteral("Write 4 Chosen in Dovrin to GitHub"));
        write->click();
        // The click hands the changes to the prompt, which holds them until they are confirmed.
        ASSERT_TRUE(prompt.pending());
        // The missing issue and the category that is gone are skipped; the choices stay.
        ASSERT_EQ(prompt.pending()->changes.size(), 2);
        EXPECT_EQ(prompt.pending()->changes.at(0).addLabel, QStringLiteral("feature"));
        // The choices are still stored, so nothing is lost if the prompt is not confirmed.
        EXPECT_EQ(stored().manual.size(), 4);
    }
    // Without a history there is nothing to write from.
    m_issues.removeAll();
    // A new section over the emptied store, with label tracking off since the last row but also no
    // issues that a change could be made from.
    InvestmentCategoriesSection section(m_configs, m_issues, acme, nullptr, &prompt);
    EXPECT_EQ(section.findChild<QPushButton *>(QStringLiteral("investmentWriteManual")), nullptr);
}

// Replacing covers the categories, the choices made by hand and the tracking, and happens after
// the button in the message box is pressed.
TEST_F(InvestmentSettingsViewTest, ThePresetReplacesEverythingAfterTheConfirmation)
{
    // Changes all three parts away from the preset's state, so that each expectation at the end
    // can fail on its own.
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        c.categories.removeLast();
        c.tracking = InvestmentTracking::labels();
        c.manual.insert(QStringLiteral("I_1"), c.categories.at(0).id);
    });
    InvestmentCategoriesSection section(m_configs, m_issues, acme);
    // Returns with the box still open, which is why the test can go on, find it among the
    // section's children and press its button.
    section.confirmPreset();
    auto *ask = section.findChild<QMessageBox *>(QStringLiteral("investmentPresetConfirmation"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->text(), QStringLiteral("Replace the categories with Balance framework?"));
    EXPECT_EQ(ask->informativeText(), QStringLiteral("New things, improving things, keeping the lights on and productivity, from common "
                                                     "issue labels and issue types. Your categories and choices made by hand are replaced."));
    ask->findChild<QPushButton *>(QStringLiteral("investmentReplaceCategories"))->click();
    settle();
    // This equality works because the starter categories have the same ids on each call.
    EXPECT_EQ(stored().categories, InvestmentConfig::defaultCategories());
    EXPECT_TRUE(stored().manual.isEmpty());
    // The preset brings no tracking of its own, so label tracking is switched off as well.
    EXPECT_EQ(stored().tracking, std::nullopt);
}

// The kinds sit at positions 0 for the app, 1 for labels and 2 for a board field.
TEST_F(InvestmentSettingsViewTest, TheTrackingPickerStoresInDovrinAsNoTracking)
{
    // Null is passed where the boards would come from, so the board picker stays at its loading
    // text.
    InvestmentTrackingSection tracking(m_configs, nullptr, acme);
    auto *kind = tracking.findChild<QComboBox *>(QStringLiteral("investmentTracking"));
    auto *board = tracking.findChild<QComboBox *>(QStringLiteral("investmentTrackingBoard"));
    kind->setCurrentIndex(1);
    settle();
    // An organisation without settings gets the starter categories with label tracking.
    ASSERT_TRUE(m_configs.config(acme).get<InvestmentSettings>().investments);
    // Read straight from the settings above, then through the helper: the first pick of a tracking
    // is what creates a stored config.
    EXPECT_EQ(stored().tracking, InvestmentTracking::labels());
    EXPECT_EQ(stored().categories.size(), 4);
    kind->setCurrentIndex(2);
    settle();
    // Board 0 with no title or field is stored as soon as the kind is picked, before the user has
    // chosen a board.
    EXPECT_EQ(stored().tracking, InvestmentTracking::projectFieldOf(0, QString(), QString()));
    EXPECT_FALSE(board->isHidden());
    EXPECT_EQ(board->currentText(), QStringLiteral("Loading boards"));
    // There is no field to choose while the board is still 0, so that picker stays hidden.
    EXPECT_TRUE(tracking.findChild<QComboBox *>(QStringLiteral("investmentTrackingField"))->isHidden());
    kind->setCurrentIndex(0);
    settle();
    // The config itself remains stored with its categories; it is the tracking inside it that is
    // empty again.
    EXPECT_EQ(m_configs.config(acme).get<InvestmentSettings>().investments->tracking, std::nullopt);
    EXPECT_TRUE(board->isHidden());
}

// On a wide page the pickers keep the width of their entries instead of running across it.
TEST_F(InvestmentSettingsViewTest, TheTrackingPickersKeepTheirNaturalWidthOnAWidePage)
{
    InvestmentTrackingSection tracking(m_configs, nullptr, acme);
    auto *kind = tracking.findChild<QComboBox *>(QStringLiteral("investmentTracking"));
    // The board field kind is picked so that both pickers are on the page and can be measured.
    kind->setCurrentIndex(2);
    settle();
    auto *board = tracking.findChild<QComboBox *>(QStringLiteral("investmentTrackingBoard"));
    tracking.resize(1400, 400);
    tracking.show();
    // The resize and the show take effect in the layout once events are processed; before that the
    // widths would be stale.
    QCoreApplication::processEvents();
    for (QComboBox *picker : {kind, board}) {
        EXPECT_EQ(picker->width(), picker->sizeHint().width()) << picker->objectName().toStdString();
        // Half the page's width is a second limit, because the first check would still pass if the
        // size hint itself had grown too wide.
        EXPECT_LT(picker->width(), 700) << picker->objectName().toStdString();
    }
}

// The row's Edit opens the editor; Done stores the edit and the list draws itself again under it.
TEST_F(InvestmentSettingsViewTest, EditFromTheRowStoresTheEditedCategory)
{
    InvestmentCategoriesSection section(m_configs, m_issues, acme);
    // Set inside the timer's function, so a sheet that did not open fails the test instead of
    // leaving it silently without an edit.
    bool sawEditor = false;
    // The click only asks for the editor; the sheet runs once the click is over, and this runs in it.
    section.findChildren<QPushButton *>(QStringLiteral("investmentEditCategory")).at(1)->click();
    // The timer is set after the click and before events are handled, so it is waiting when the
    // sheet starts to run. It has the section as its context and would be dropped with it.
    QTimer::singleShot(0, &section, [&section, &sawEditor] {
        auto *sheet = section.findChild<InvestmentCategoryEditor *>(QStringLiteral("investmentCategoryEditor"));
        sawEditor = sheet != nullptr;
        // Without a sheet there is nothing to type into, and the check on sawEditor below reports
        // it.
        if (!sheet)
            return;
        sheet->findChild<QLineEdit *>(QStringLiteral("investmentCategoryName"))->setText(QStringLiteral("Renamed"));
        sheet->findChild<QPushButton *>(QStringLiteral("investmentEditorDone"))->click();
    });
    // The first pass opens the sheet, with the rename and Done taking place inside it. The second
    // clears up what that left in the queue, such as widgets to be deleted.
    settle();
    settle();
    EXPECT_TRUE(sawEditor);
    EXPECT_EQ(stored().categories.at(1).name, QStringLiteral("Renamed"));
    // Four rows show that the list was drawn again without keeping the old rows beside the new
    // ones.
    EXPECT_EQ(section.findChildren<QWidget *>(QStringLiteral("investmentCategoryRow")).size(), 4);
    EXPECT_EQ(section.findChild<InvestmentCategoryEditor *>(QStringLiteral("investmentCategoryEditor")), nullptr);
}

//! Team settings whose investments file did not read.
class UnreadableTeamFile final : public OrgTeamOverlay
{
public:
    bool hasTeamData(const QString &) const override { return true; }
    quint64 revision(const QString &) const override { return 1; }
    // Returns the base unchanged, so the app's own settings still show while the team's file
    // cannot be used.
    OrgConfig apply(const QString &, const OrgConfig &base) const override { return base; }
    // Counts the attempts to save and does nothing with them, so a count above zero means that a
    // write got through.
    void stageChanges(const QString &, const OrgConfig &, const OrgConfig &) override { ++staged; }
    // Reports a problem for the investments file alone, in the form of a key path followed by what
    // was expected there.
    std::optional<QString> unreadableFile(const QString &, const QString &path) const override
    {
        if (path == QLatin1String(".dovrin/investments.json"))
            return QStringLiteral("categories[1].rules[0].conditions[0].op: expected one of isEqual, contains, startsWith, matches");
        return std::nullopt;
    }
    int staged = 0;
};

// Both ways to write are tried, update() and a button in the section, and neither may reach the
// team's settings.
TEST_F(InvestmentSettingsViewTest, NothingIsSavedOverATeamFileThatDidNotRead)
{
    UnreadableTeamFile team;
    // Set before the section is built, so that the section finds the problem when it first draws
    // itself.
    m_configs.setTeam(&team);
    InvestmentCategoriesSection section(m_configs, m_issues, acme);
    auto *problem = section.findChild<QLabel *>(QStringLiteral("investmentSettingsProblem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_FALSE(problem->isHidden());
    EXPECT_TRUE(problem->text().contains(QStringLiteral("categories[1].rules[0].conditions[0].op"))) << problem->text().toStdString();
    // update() answers false when it refuses, so a caller can tell that its change was not stored.
    EXPECT_FALSE(investments::update(m_configs, acme, [](InvestmentConfig &c) { c.tracking = InvestmentTracking::labels(); }));
    // Presses the first tool button of the second row, which is the way a user would try to change
    // the list.
    section.findChildren<QWidget *>(QStringLiteral("investmentCategoryRow")).at(1)->findChildren<QToolButton *>().at(0)->click();
    settle();
    EXPECT_EQ(team.staged, 0);
    // The configs belong to the fixture and outlive this function, so the pointer to the local
    // object is taken back before that object goes.
    m_configs.setTeam(nullptr);
}

} // namespace
