// The investment categories in the organisation settings: the rows' texts under each tracking, the
// order, a new category's slot, and the section offscreen changing the stored settings.
#include "investments/views/InvestmentCategoriesSection.h"

#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "investments/InvestmentChange.h"
#include "investments/views/CategoriseMenu.h"
#include "investments/views/IssueInvestmentSection.h"
#include "issues/IssueListFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds a category for the cases below. The github argument has three states: nullopt when none
// is given, an empty string for a category whose value is not set (its subtitle reads "not set"),
// and a name such as "feature" once it is tied to one.
InvestmentCategory category(const char *name, int slot, int rules, std::optional<QString> github = std::nullopt)
{
    // Aggregate initialisation goes by position, so a member added to or moved within
    // InvestmentCategory has to be matched here. Each call makes a fresh id, so two categories
    // named "A" are still different ones.
    InvestmentCategory c{QUuid::createUuid(), QString::fromLatin1(name), {}, slot, {}, std::move(github), std::nullopt};
    // The rules carry no conditions, because the tests that use them look only at how many there
    // are.
    for (int i = 0; i < rules; ++i)
        c.rules.append(InvestmentRule{QUuid::createUuid(), {}});
    return c;
}

// Pure text functions, checked without a widget. The subtitle depends on the tracking: in Dovrin
// the rule count comes first, while under labels or a board field the GitHub value leads and the
// rules are counted as suggestions.
TEST(InvestmentSettingsTextsTest, SubtitlesAndFooterFollowTheTracking)
{
    struct Case
    {
        const char *name;
        InvestmentCategory category;
        InvestmentTracking tracking;
        // The number of stored issues is handed to subtitle() as it stands. No history is needed
        // here; counts() is tested on its own below.
        qsizetype stored;
        // The expected texts hold a middle dot, which is outside ASCII, so they are read back with
        // fromUtf8 in the loop.
        const char *subtitle;
    };
    // The word before the value follows the field: projectFieldOf with the field "Category" gives
    // "Category option: Run", while an empty field name falls back to "Field option". A single
    // rule is written "1 rule", and none as "0 rules".
    const Case cases[] = {
        {"in app", category("A", 0, 2), InvestmentTracking::dovrin(), 12, "2 rules \u00b7 12 stored issues"},
        {"one rule", category("A", 0, 1), InvestmentTracking::dovrin(), 0, "1 rule \u00b7 0 stored issues"},
        {"label", category("A", 0, 1, QStringLiteral("feature")), InvestmentTracking::labels(), 12,
         "Label: feature \u00b7 12 stored issues \u00b7 1 rule to suggest"},
        {"label not set", category("A", 0, 0, QString()), InvestmentTracking::labels(), 3,
         "Label: not set \u00b7 3 stored issues \u00b7 0 rules to suggest"},
        {"board option", category("A", 0, 0, QStringLiteral("Run")),
         InvestmentTracking::projectFieldOf(2, QStringLiteral("Roadmap"), QStringLiteral("Category")), 1,
         "Category option: Run \u00b7 1 stored issues \u00b7 0 rules to suggest"},
        {"board chosen, no field yet", category("A", 0, 0, QString()), InvestmentTracking::projectFieldOf(2, QStringLiteral("Roadmap"), QString()), 1,
         "Field option: not set \u00b7 1 stored issues \u00b7 0 rules to suggest"},
    };
    // The case's name is streamed into the failure message, since one assertion line serves the
    // whole table.
    for (const Case &c : cases)
        EXPECT_EQ(investmentsettings::subtitle(c.category, c.tracking, c.stored), QString::fromUtf8(c.subtitle)) << c.name;
    // Only the opening of these footers is compared, so their later sentences can be reworded
    // without touching this test. The text for a field not yet chosen is compared whole.
    EXPECT_TRUE(investmentsettings::footer(InvestmentTracking::labels())
                    .startsWith(QStringLiteral("An issue's category is the one whose label it has on GitHub")));
    EXPECT_TRUE(investmentsettings::footer(InvestmentTracking::dovrin()).startsWith(QStringLiteral("An issue goes to the first category")));
    EXPECT_TRUE(investmentsettings::footer(InvestmentTracking::projectFieldOf(2, QStringLiteral("Roadmap"), QStringLiteral("Category")))
                    .startsWith(QStringLiteral("An issue's category is the one whose category option it has on GitHub, else its parent's.")));
    // With no field chosen yet (no board either, or a board alone) the footer names none.
    for (const InvestmentTracking &unchosen : {InvestmentTracking::projectFieldOf(0, QString(), QString()),
                                               InvestmentTracking::projectFieldOf(2, QStringLiteral("Roadmap"), QString())})
        EXPECT_EQ(investmentsettings::footer(unchosen),
                  QStringLiteral("Once a board and its field are chosen above, an issue's category is the one whose option it "
                                 "has there on GitHub, else its parent's. Rules only suggest a category when assigning. "
                                 "Choosing a category (right-click an issue, in its window, or Assign to Categories) writes "
                                 "it to GitHub after you confirm."));
}

// The list functions behind the section: reordering by an offset, picking a slot for a new
// category, and counting stored issues per category.
TEST(InvestmentSettingsTextsTest, MovesNewCategoriesAndCounts)
{
    InvestmentConfig config;
    // Slots 0, 1 and 3 are taken, which leaves a gap at 2 for the new category further down.
    config.categories = {category("A", 0, 0), category("B", 1, 0), category("C", 3, 0)};
    // Moving the first category up and the last one down would leave the list, so both calls must
    // change nothing. The order is still A, B, C afterwards.
    investmentsettings::move(config, 0, -1);
    investmentsettings::move(config, 2, 1);
    EXPECT_EQ(config.categories.at(0).name, QStringLiteral("A"));
    // B, at index 1, changes places with the category after it: A, B, C becomes A, C, B.
    investmentsettings::move(config, 1, 1);
    EXPECT_EQ(config.categories.at(1).name, QStringLiteral("C"));
    EXPECT_EQ(config.categories.at(2).name, QStringLiteral("B"));
    const InvestmentCategory added = investmentsettings::newCategory(config);
    EXPECT_EQ(added.name, QStringLiteral("New category"));
    // The new category takes the lowest free slot, not the number of categories (3) or the highest
    // slot plus one (4). With 0, 1 and 3 in use, that is 2.
    EXPECT_EQ(added.slot, 2);
    EXPECT_TRUE(added.rules.isEmpty());

    const InvestmentConfig starter = InvestmentConfig::defaultConfig();
    IssueHistory history;
    // Three issues cover the three outcomes: one matched by its own label, one with no label but a
    // matched parent, and one with neither.
    IssueRecord bug;
    bug.id = QStringLiteral("I1");
    bug.labels = {QStringLiteral("bug")};
    IssueRecord child;
    child.id = QStringLiteral("I2");
    child.parentID = QStringLiteral("I1");
    IssueRecord none;
    none.id = QStringLiteral("I3");
    // The history is keyed by issue id, and the child names its parent by that same id, so the
    // parent can be looked up whatever the order of insertion.
    for (const IssueRecord &r : {bug, child, none})
        history.issues.insert(r.id, r);
    const QHash<QUuid, qsizetype> counts = investmentsettings::counts(starter, &history);
    // I1 is counted for its "bug" label and I2 through its parent I1, which makes 2 for the third
    // starter category.
    EXPECT_EQ(counts.value(starter.categories.at(2).id), 2);
    // I3 falls under no category and is left out, and categories without issues get no entry of
    // their own. A reader of the hash should use value(), which gives 0 for a missing id.
    EXPECT_EQ(counts.size(), 1);
    // A null history is accepted and counts as no issues at all.
    EXPECT_TRUE(investmentsettings::counts(starter, nullptr).isEmpty());
}

// Runs the real section against the fixture's settings store and issues. The tests act on widgets
// found by object name, so those names are part of what the section must keep.
class InvestmentCategoriesSectionTest : public IssueListFixture
{
protected:
    // Reads the settings back from the store and not from the section, so an edit that only
    // changed the widgets would fail. effectiveConfig supplies the starter categories when the
    // organisation has no investment settings.
    InvestmentConfig stored() const
    {
        return investments::effectiveConfig(m_configs.config(acme).get<InvestmentSettings>().investments);
    }
    // The second call is needed because Qt does not deliver DeferredDelete events from a plain
    // sendPostedEvents() when no event loop is running. Without it, rows released with deleteLater
    // could still be found by findChildren and be counted beside the new ones.
    void settle() { QCoreApplication::sendPostedEvents(); QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// Starts with nothing stored, so the first edit also has to write out the starter categories.
TEST_F(InvestmentCategoriesSectionTest, MovingAndTrackingChangeTheStoredSettings)
{
    // No settings exist yet, so the four rows come from the default configuration.
    InvestmentCategoriesSection section(m_configs, m_issues, acme);
    EXPECT_EQ(section.findChildren<QWidget *>(QStringLiteral("investmentCategoryRow")).size(), 4);
    // The second row moves up: "Improving things" now comes first, and the starter categories are
    // stored with the ids shown.
    const QUuid improving = section.config().categories.at(1).id;
    auto *row = section.findChildren<QWidget *>(QStringLiteral("investmentCategoryRow")).at(1);
    for (const QToolButton *arrow : row->findChildren<QToolButton *>()) {
        EXPECT_TRUE(arrow->text().isEmpty()) << "drawn as the arrow symbols";
        EXPECT_FALSE(arrow->icon().isNull());
    }
    // The first button in a row is the one that moves it up. Its place among the row's children
    // matters here, as the buttons have no text to find them by.
    row->findChildren<QToolButton *>().at(0)->click();
    settle();
    // Looks at the raw setting first, because stored() would return starter categories even if
    // nothing had been saved.
    ASSERT_TRUE(m_configs.config(acme).get<InvestmentSettings>().investments);
    // Comparing ids, not names, shows that the stored categories are the ones that were on screen
    // and not a newly made default set.
    EXPECT_EQ(stored().categories.at(0).id, improving);
    EXPECT_EQ(stored().categories.size(), 4);

    // Index 1 is label tracking. Setting the index makes the combo box emit its change signal just
    // as a user's choice does, and the section stores the result.
    section.findChild<QComboBox *>(QStringLiteral("investmentTracking"))->setCurrentIndex(1);
    settle();
    EXPECT_EQ(stored().tracking, InvestmentTracking::labels());
    EXPECT_TRUE(section.findChild<QLabel *>(QStringLiteral("investmentCategoriesFooter"))
                    ->text()
                    .startsWith(QStringLiteral("An issue's category is the one whose label")));
    // The labels are looked up again after settle(), since pointers taken before the change may
    // belong to rows that have since been replaced.
    const QList<QLabel *> subtitles = section.findChildren<QLabel *>(QStringLiteral("investmentCategorySubtitle"));
    ASSERT_EQ(subtitles.size(), 4);
    EXPECT_TRUE(subtitles.first()->text().startsWith(QStringLiteral("Label: not set")));
}

// Eight categories is the limit, one per chart colour, and the button for choices made by hand
// exists only while there are some.
TEST_F(InvestmentCategoriesSectionTest, EightCategoriesAtMostAndHandMadeChoicesCleared)
{
    // With nothing stored, the change starts from the four starter categories. Slots 4 to 7 add
    // four more, which reaches exactly eight.
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        for (int slot = 4; slot < 8; ++slot)
            c.categories.append(category("More", slot, 0));
        // One choice made by hand, from an issue id to a category id, is what gives the button its
        // count of 1.
        c.manual.insert(QStringLiteral("I_1"), c.categories.first().id);
    });
    InvestmentCategoriesSection section(m_configs, m_issues, acme);
    auto *add = section.findChild<QPushButton *>(QStringLiteral("investmentAddCategory"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->toolTip(), QStringLiteral("Eight categories at most, one per chart colour"));
    auto *clear = section.findChild<QPushButton *>(QStringLiteral("investmentClearManual"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text(), QStringLiteral("Clear 1 Chosen by Hand"));
    clear->click();
    settle();
    EXPECT_TRUE(stored().manual.isEmpty());
    // Clearing forgets the choices and leaves the categories alone.
    EXPECT_EQ(stored().categories.size(), 8);
    EXPECT_EQ(section.findChild<QPushButton *>(QStringLiteral("investmentClearManual")), nullptr);
}

} // namespace

namespace {

// Tests of choosing a category for one issue, from a menu, from the issue's own section or from a
// drill-down's row. Under in-app tracking a choice goes into the stored settings; under label
// tracking it waits in an InvestmentPrompt until it is confirmed.
class CategoriseMenuTest : public IssueListFixture
{
protected:
    InvestmentConfig stored() const
    {
        return investments::effectiveConfig(m_configs.config(acme).get<InvestmentSettings>().investments);
    }
    // Finds an entry by its shown text inside the submenu that categorisemenu::add puts into the
    // menu. The submenu must be there already, as its pointer is used without a check; an unknown
    // text gives null.
    static QAction *entry(QMenu &menu, const QString &text)
    {
        for (QAction *action : menu.findChild<QMenu *>(QStringLiteral("categoriseMenu"))->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
};

TEST_F(CategoriseMenuTest, AnInAppChoiceIsRecordedAndUseRulesForgetsIt)
{
    QMenu none;
    // The history does not hold the issue yet, so add() returns false: there is nothing to
    // categorise. The null argument is the prompt, which in-app tracking does not need.
    EXPECT_FALSE(categorisemenu::add(none, m_configs, m_issues, nullptr, acme, QStringLiteral("I_1")));
    setIssues({record(QStringLiteral("I_1"), 1, 3, {}, {QStringLiteral("bug")})});
    QMenu menu;
    ASSERT_TRUE(categorisemenu::add(menu, m_configs, m_issues, nullptr, acme, QStringLiteral("I_1")));
    ASSERT_NE(entry(menu, QStringLiteral("Use Rules")), nullptr);
    // "Use Rules" is the checked entry as long as the issue has no choice made by hand.
    EXPECT_TRUE(entry(menu, QStringLiteral("Use Rules"))->isChecked());
    entry(menu, QStringLiteral("Productivity"))->trigger();
    const InvestmentConfig afterChoice = stored();
    ASSERT_EQ(afterChoice.manual.size(), 1);
    EXPECT_EQ(afterChoice.category(afterChoice.manual.value(QStringLiteral("I_1")))->name, QStringLiteral("Productivity"));

    // A second menu is built because the first was made before the choice; its check marks are not
    // what is being tested any more.
    QMenu again;
    categorisemenu::add(again, m_configs, m_issues, nullptr, acme, QStringLiteral("I_1"));
    EXPECT_TRUE(entry(again, QStringLiteral("Productivity"))->isChecked());
    entry(again, QStringLiteral("Use Rules"))->trigger();
    // "Use Rules" removes the issue's entry instead of storing a special value, so an empty map
    // means that the rules decide for every issue.
    EXPECT_TRUE(stored().manual.isEmpty());
}

// GitHub holds the category here, so the menu must not touch the settings. It hands the prompt a
// batch of label changes.
TEST_F(CategoriseMenuTest, UnderLabelTrackingAChoiceWaitsInThePrompt)
{
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        c.tracking = InvestmentTracking::labels();
        c.categories[0].githubValue = QStringLiteral("feature");
    });
    // The issue's label is "Feature" while the category's value is "feature". The two must match
    // without regard to case, which the checked "New things" entry below confirms.
    setIssues({record(QStringLiteral("I_1"), 1, 3, {}, {QStringLiteral("Feature")})});
    InvestmentPrompt prompt;
    QMenu menu;
    ASSERT_TRUE(categorisemenu::add(menu, m_configs, m_issues, &prompt, acme, QStringLiteral("I_1")));
    EXPECT_NE(entry(menu, QStringLiteral("None")), nullptr);
    EXPECT_TRUE(entry(menu, QStringLiteral("New things"))->isChecked());
    // Productivity has no label set, so there would be nothing to write to GitHub and the entry is
    // disabled.
    EXPECT_FALSE(entry(menu, QStringLiteral("Productivity"))->isEnabled());
    // The label it has already: nothing to write, no batch.
    entry(menu, QStringLiteral("New things"))->trigger();
    EXPECT_FALSE(prompt.pending());
    entry(menu, QStringLiteral("None"))->trigger();
    ASSERT_TRUE(prompt.pending());
    EXPECT_EQ(prompt.pending()->org, acme);
    EXPECT_EQ(prompt.pending()->tracking, InvestmentTracking::labels());
    ASSERT_EQ(prompt.pending()->changes.size(), 1);
    // The label to remove is spelled as the issue has it, "Feature", and not as the category's
    // setting has it.
    EXPECT_EQ(prompt.pending()->changes.first().removeLabels, QStringList{QStringLiteral("Feature")});
    EXPECT_TRUE(stored().manual.isEmpty());
}

// One section is kept through several changes to show that it follows the issues and the settings
// by itself, without being made again.
TEST_F(CategoriseMenuTest, AnIssuesInvestmentSectionShowsItsCategoryUnlessABoardFieldHoldsIt)
{
    const IssueReference reference{acme, QStringLiteral("I_1"), 1, QStringLiteral("Issue 1"), QStringLiteral("acme/api"), {}};
    // No investment settings at all: the default categories, chosen in Dovrin.
    IssueInvestmentSection section(m_configs, m_issues, m_auth, reference, nullptr);
    EXPECT_TRUE(section.isHidden()) << "nothing to choose for an issue the history does not hold yet";
    // The issue arrives after the section was made, and the section has to appear in response.
    setIssues({record(QStringLiteral("I_1"), 1, 3, {}, {QStringLiteral("bug")})});
    EXPECT_FALSE(section.isHidden());
    const auto *label = section.findChild<QLabel *>(QStringLiteral("investmentCategoryLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), u"Investment category");
    EXPECT_EQ(section.categoryButton()->text(), QStringLiteral("Use Rules"));
    ASSERT_NE(section.prompt(), nullptr) << "its own prompt where none is given";
    // The menu is never opened in the test, so its signal is sent by hand; entries filled in just
    // before showing are then there to be read.
    Q_EMIT section.menu()->aboutToShow();
    QStringList items;
    for (const QAction *action : section.menu()->actions())
        if (!action->isSeparator())
            items.append(action->text());
    EXPECT_EQ(items, (QStringList{"Use Rules", "New things", "Improving things", "Keeping the lights on", "Productivity"}));
    for (QAction *action : section.menu()->actions())
        if (action->text() == QStringLiteral("Productivity"))
            action->trigger();
    EXPECT_EQ(section.categoryButton()->text(), QStringLiteral("Productivity")) << "the choice is shown at once";

    // Tracked in a board field: the board's own editor holds it.
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        // With a board field the section hides, so that the category has a single place to be
        // edited.
        c.tracking = InvestmentTracking::projectFieldOf(4, QStringLiteral("Roadmap"), QStringLiteral("Kind"));
    });
    EXPECT_TRUE(section.isHidden());

    // Under label tracking a choice waits in the prompt it was given.
    investments::update(m_configs, acme, [](InvestmentConfig &c) { c.tracking = InvestmentTracking::labels(); });
    InvestmentPrompt given;
    IssueInvestmentSection labelled(m_configs, m_issues, m_auth, reference, &given);
    EXPECT_FALSE(labelled.isHidden());
    EXPECT_EQ(labelled.prompt(), &given);
    // Productivity was chosen in Dovrin above, but under labels that choice does not count. No
    // category has a label set, so the button reads "None".
    EXPECT_EQ(labelled.categoryButton()->text(), QStringLiteral("None"));
}

} // namespace

#include "investments/views/InvestmentConfirmation.h"

namespace {

// The confirmation's wording for each state of a run, again as plain functions without a window.
TEST(InvestmentConfirmationTextsTest, TitlesExplanationsAndOutcomes)
{
    EXPECT_EQ(investmentconfirmation::title(1), QStringLiteral("Update 1 issue on GitHub?"));
    EXPECT_EQ(investmentconfirmation::title(3), QStringLiteral("Update 3 issues on GitHub?"));
    EXPECT_EQ(investmentconfirmation::explanation(InvestmentTracking::projectFieldOf(4, QStringLiteral("Roadmap"), QStringLiteral("Kind"))),
              QStringLiteral("This org tracks investments with Kind on Roadmap, so each issue's Kind is set to its category. "
                             "Issues not on the board are added to it."));
    EXPECT_TRUE(investmentconfirmation::explanation(InvestmentTracking::labels()).startsWith(QStringLiteral("This org tracks investments with labels")));
    // In-app tracking writes nothing to GitHub, so there is nothing to explain.
    EXPECT_TRUE(investmentconfirmation::explanation(InvestmentTracking::dovrin()).isEmpty());
    struct Case
    {
        // done counts every issue that was tried, failures included. The texts therefore use done
        // minus failed as updated and total minus done as not written: 4, 2, 1 gives 1 updated, 1
        // failed and 2 not written.
        qsizetype total, done, failed;
        const char *text;
    };
    // "Stopped" appears when done is less than total. A run that reached the end with failures,
    // such as 3, 3, 1, only lists what was updated and what failed.
    const Case cases[] = {
        {1, 1, 0, "Updated on GitHub."},
        {3, 3, 0, "All 3 updated on GitHub."},
        {3, 3, 1, "2 updated, 1 failed."},
        {4, 1, 0, "Stopped: 1 updated, 3 not written."},
        {4, 2, 1, "Stopped: 1 updated, 1 failed, 2 not written."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(investmentconfirmation::outcome(c.total, c.done, c.failed), QString::fromLatin1(c.text));
}

TEST_F(CategoriseMenuTest, ABatchOpensItsConfirmationWhichWaitsForTheSignIn)
{
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        c.tracking = InvestmentTracking::labels();
        c.categories[0].githubValue = QStringLiteral("feature");
    });
    setIssues({record(QStringLiteral("I_1"), 1, 3)});
    QWidget window;
    InvestmentPrompt prompt;
    // The host is attached before the batch is submitted, and it is what opens the sheet over the
    // window given here.
    investmentprompthost::attach(prompt, m_auth, m_issues, &window);
    const InvestmentConfig config = stored();
    // make() returns an optional, so it is checked before use. This issue has no labels and the
    // category's label is "feature", which leaves a real change to write.
    const std::optional<InvestmentChange> change
        = InvestmentChange::make(m_issues.history(acme)->issues.value(QStringLiteral("I_1")), config.categories.at(0), config);
    ASSERT_TRUE(change);
    prompt.submit({*change}, acme, m_configs);
    auto *sheet = window.findChild<InvestmentConfirmation *>(QStringLiteral("investmentConfirmation"));
    ASSERT_NE(sheet, nullptr);
    auto *confirm = sheet->findChild<QPushButton *>(QStringLiteral("investmentWriteConfirm"));
    EXPECT_EQ(confirm->text(), QStringLiteral("Update Issue"));
    // Signed out: nothing can be written.
    EXPECT_FALSE(confirm->isEnabled());
    sheet->reject();
    // Rejecting the sheet also drops the batch, so a cancelled choice cannot be written later.
    EXPECT_FALSE(prompt.pending());
}

// An issue's panel is made again when its issue changes, as a write does: the confirmation it
// opened stays, over the window, to finish the run and show its summary.
TEST_F(CategoriseMenuTest, TheConfirmationOutlivesTheSectionThatOpenedIt)
{
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        c.tracking = InvestmentTracking::labels();
        c.categories[0].githubValue = QStringLiteral("feature");
    });
    setIssues({record(QStringLiteral("I_1"), 1, 3)});
    const IssueReference reference{acme, QStringLiteral("I_1"), 1, QStringLiteral("Issue 1"), QStringLiteral("acme/api"), {}};
    QWidget window;
    // The section sits in a panel inside the window, as in the application, so the panel can be
    // destroyed while the window lives on.
    auto *panel = new QWidget(&window);
    auto *section = new IssueInvestmentSection(m_configs, m_issues, m_auth, reference, nullptr, panel);
    Q_EMIT section->menu()->aboutToShow();
    for (QAction *action : section->menu()->actions())
        if (action->text() == QStringLiteral("New things"))
            action->trigger();
    // A QPointer turns null when its object is destroyed, which lets the checks below tell whether
    // the sheet still exists.
    QPointer<InvestmentConfirmation> sheet = window.findChild<InvestmentConfirmation *>(QStringLiteral("investmentConfirmation"));
    ASSERT_TRUE(sheet) << "the choice asks to be confirmed";
    // The sheet belongs to the window. Were it a child of the panel or the section, deleting the
    // panel would delete it too.
    EXPECT_EQ(sheet->parentWidget(), &window);

    delete panel;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(sheet) << "the sheet stays when the panel goes";
    sheet->reject();
    // A rejected sheet is not destroyed at once but by a deferred delete, which has to be
    // delivered here before the pointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
}

} // namespace

#include <QDialog>
#include <QPointer>
#include <QLineEdit>
#include <QTimer>

namespace {

// Drives the editor as a user would: add a rule, type its value, press Done, then compare what was
// stored.
TEST_F(CategoriseMenuTest, TheEditorAddsARuleWithItsCondition)
{
    InvestmentCategoriesSection section(m_configs, m_issues, acme);
    const InvestmentCategory productivity = section.config().categories.at(3);
    // The steps are queued before edit() is called, because edit() runs the dialog and comes back
    // only when it has closed. The timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, &section, [&section] {
        auto *sheet = section.findChild<QDialog *>(QStringLiteral("investmentCategoryEditor"));
        ASSERT_NE(sheet, nullptr);
        sheet->findChild<QPushButton *>(QStringLiteral("investmentAddRule"))->click();
        // Gives the new rule's row a chance to be built and laid out before its fields are
        // searched for.
        QCoreApplication::processEvents();
        QLineEdit *value = nullptr;
        // Fields of rules already there hold text, so a visible, empty "Value" field is the one
        // just added.
        for (auto *edit : sheet->findChildren<QLineEdit *>())
            if (edit->placeholderText() == QStringLiteral("Value") && !edit->isHidden() && edit->text().isEmpty())
                value = edit;
        EXPECT_NE(value, nullptr);
        if (!value) {
            // Closing the dialog lets edit() return, so a missing field fails the test instead of
            // leaving it waiting forever.
            sheet->reject();
            return;
        }
        value->setText(QStringLiteral("docs"));
        for (auto *button : sheet->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Done"))
                button->click();
    });
    section.edit(productivity);
    const InvestmentCategory *edited = stored().category(productivity.id);
    ASSERT_NE(edited, nullptr);
    // Productivity starts with one rule, and the new one is added at the end.
    ASSERT_EQ(edited->rules.size(), 2);
    ASSERT_EQ(edited->rules.last().conditions.size(), 1);
    // Only the value was typed, so the field "label" and the operator "isEqual" are what a new
    // condition starts with.
    EXPECT_EQ(edited->rules.last().conditions.first().field, QStringLiteral("label"));
    EXPECT_EQ(edited->rules.last().conditions.first().op, QStringLiteral("isEqual"));
    EXPECT_EQ(edited->rules.last().conditions.first().value, QStringLiteral("docs"));
    // The edit replaces the category with the same id and does not add a fifth.
    EXPECT_EQ(stored().categories.size(), 4);
}

} // namespace

#include "investments/views/InvestmentsFeature.h"
#include "issues/IssueViews.h"
#include "org/OrgSettingsSections.h"
#include "shell/Shell.h"

namespace {

// A drill-down's issue row under label tracking: the choice waits in the prompt around the list
// (its own when there is none) and its confirmation opens over it, instead of changing nothing.
TEST_F(CategoriseMenuTest, ADrillDownRowsGitHubChoiceOpensItsConfirmationOverTheList)
{
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        c.tracking = InvestmentTracking::labels();
        c.categories[0].githubValue = QStringLiteral("feature");
    });
    setIssues({record(QStringLiteral("I_1"), 1, 3)});
    Shell shell;
    shell.provide(m_preferences);
    shell.provide(m_auth);
    shell.provide(m_issues);
    shell.provide(m_configs);
    OrgSettingsSectionRegistry sections;
    shell.provide(sections);
    IssueViews views;
    shell.provide(views);
    // Registered after the services are provided, so they are there for the feature to find.
    // Registering is also what makes InvestmentMenus available from the shell.
    investmentsviews::registerFeature(shell);
    const InvestmentMenus &menus = shell.get<InvestmentMenus>();
    // add is a callable that can be empty, so it is checked before it is called.
    ASSERT_TRUE(menus.add);

    QWidget column;
    QMenu menu;
    ASSERT_TRUE(menus.add(menu, acme, QStringLiteral("I_1"), column));
    ASSERT_NE(entry(menu, QStringLiteral("New things")), nullptr);
    entry(menu, QStringLiteral("New things"))->trigger();
    auto *sheet = column.findChild<InvestmentConfirmation *>(QStringLiteral("investmentConfirmation"));
    ASSERT_NE(sheet, nullptr) << "the choice asks to be confirmed";
    // Only direct children are searched, which shows that the prompt was made for this list and is
    // owned by it.
    auto *prompt = column.findChild<InvestmentPrompt *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(prompt->pending());
    EXPECT_EQ(prompt->pending()->changes.first().addLabel, QStringLiteral("feature"));
    EXPECT_TRUE(stored().manual.isEmpty()) << "nothing recorded in Dovrin";
    sheet->reject();
    EXPECT_FALSE(prompt->pending());
    // The next menu of the same list uses the same prompt.
    QMenu again;
    ASSERT_TRUE(menus.add(again, acme, QStringLiteral("I_1"), column));
    entry(again, QStringLiteral("New things"))->trigger();
    // The list's prompt is found and used again; a new one for each menu would pile up under the
    // column.
    EXPECT_EQ(column.findChildren<InvestmentPrompt *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_TRUE(prompt->pending());

    // Inside a page that holds a prompt, the list uses that one.
    QWidget page;
    // The prompt is a child of the page and a sibling of the list, so it has to be found by going
    // up from the list through its parents.
    auto *pagePrompt = new InvestmentPrompt(&page);
    auto *inner = new QWidget(&page);
    QMenu inPage;
    ASSERT_TRUE(menus.add(inPage, acme, QStringLiteral("I_1"), *inner));
    entry(inPage, QStringLiteral("New things"))->trigger();
    EXPECT_TRUE(pagePrompt->pending());
    // This search goes through all levels, so it shows that no second prompt was made anywhere
    // inside the list.
    EXPECT_EQ(inner->findChild<InvestmentPrompt *>(), nullptr);
}

} // namespace
