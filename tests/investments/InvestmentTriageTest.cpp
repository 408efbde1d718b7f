// The triage sheet: its texts, the suggestion and the batch it builds, and the sheet offscreen
// walked as a lead walks it, by clicks and keys, under in-app and label tracking.
#include "investments/views/InvestmentTriage.h"

#include "details/FakeDetailFetch.h"
#include "investments/InvestmentSettings.h"
#include "investments/InvestmentResolution.h"
#include "investments/views/InvestmentConfirmation.h"
#include "issues/IssueListFixture.h"
#include "platform/Symbols.h"
#include "ui/Kit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "platform/Theme.h"
#include "support/DigitsOfOneWidth.h"

#include <gtest/gtest.h>

namespace {

// Pins the wording the sheet shows, through the free functions that make it, so no widget is
// needed. Each table row is a case, and the expected text is printed on failure to tell which row
// broke.
TEST(InvestmentTriageTextsTest, PositionSummaryAndEndMessage)
{
    // The index counts from zero and the text from one, so index 2 of 12 reads "3 of 12". The end
    // screen sits at index == count, where adding one would give "13 of 12"; the text stops at the
    // count instead. An empty queue reads "0 of 0".
    struct Position
    {
        qsizetype index, count;
        const char *text;
    };
    for (const Position &p : {Position{0, 0, "0 of 0"}, Position{0, 12, "1 of 12"}, Position{2, 12, "3 of 12"},
                              Position{12, 12, "12 of 12"}})
        EXPECT_EQ(investmenttriage::position(p.index, p.count), QString::fromLatin1(p.text)) << p.text;

    // The flag changes the wording, not the number: the same four choices are "assigned" in the
    // app and "to write" on GitHub. With nothing chosen the text is empty under both, and one
    // issue takes the singular.
    struct Summary
    {
        qsizetype chosen;
        bool onGitHub;
        const char *text;
    };
    for (const Summary &s : {Summary{0, false, ""}, Summary{0, true, ""}, Summary{1, false, "1 issue assigned"},
                             Summary{1, true, "1 issue to write"}, Summary{4, true, "4 issues to write"},
                             Summary{4, false, "4 issues assigned"}})
        EXPECT_EQ(investmenttriage::summary(s.chosen, s.onGitHub), QString::fromLatin1(s.text)) << s.text;

    // The first argument says whether anything was chosen, the second whether choices go to
    // GitHub. With no choice, the passed issues are what the user is told about, even under GitHub
    // tracking.
    EXPECT_EQ(investmenttriage::endMessage(false, true), QStringLiteral("Nothing assigned. Use Previous to pick up any you passed."));
    EXPECT_EQ(investmenttriage::endMessage(true, true),
              QStringLiteral("Review and Write shows the changes before anything is written to GitHub."));
    EXPECT_EQ(investmenttriage::endMessage(true, false), QStringLiteral("Your choices are saved."));

    // The hint names what the tracking stores: a label, or an option of the chosen project field.
    // The field's own name goes into the sentence in lower case, so "Bucket" becomes "bucket
    // option".
    EXPECT_EQ(investmenttriage::missingValueHelp(InvestmentTracking::labels()), QStringLiteral("Set this category's label in Settings first"));
    EXPECT_EQ(investmenttriage::missingValueHelp(InvestmentTracking::projectFieldOf(3, QStringLiteral("Roadmap"), QStringLiteral("Bucket"))),
              QStringLiteral("Set this category's bucket option in Settings first"));
}

// Builds an issue whose number comes from its id: the first two characters are dropped and the
// rest is read as an integer, so "I_9" gets number 9. Ids passed here need that shape, since
// toInt() gives 0 for anything that is not a number. Without a parent argument the parent id stays
// unset.
IssueRecord issue(const char *id, QStringList labels = {}, std::optional<QString> parent = std::nullopt)
{
    IssueRecord r = IssueListFixture::record(QString::fromLatin1(id), QString::fromLatin1(id).mid(2).toInt(), 3, {}, std::move(labels));
    r.parentID = std::move(parent);
    return r;
}

// The rules are tried on the issue first and on the parent only when the issue matches nothing.
// The bug with a feature parent shows the order: both would match, and the issue's own label wins.
TEST(InvestmentTriageTextsTest, TheSuggestionComesFromTheRulesOfTheIssueElseItsParent)
{
    const InvestmentConfig config = InvestmentConfig::defaultConfig();
    const IssueRecord bug = issue("I_1", {QStringLiteral("bug")});
    const IssueRecord feature = issue("I_2", {QStringLiteral("feature")});
    const IssueRecord plain = issue("I_3");
    struct Case
    {
        const char *name;
        const IssueRecord *issue;
        const IssueRecord *parent;
        const char *suggested; // empty: none
    };
    const Case cases[] = {
        {"own rules", &bug, nullptr, "Keeping the lights on"},
        {"own rules beat the parent's", &bug, &feature, "Keeping the lights on"},
        {"the parent's", &plain, &feature, "New things"},
        {"nothing", &plain, nullptr, ""},
    };
    for (const Case &c : cases) {
        // A null result means no suggestion. It is turned into a null QString, which compares
        // equal to the empty text in the table, so one comparison covers both outcomes.
        const InvestmentCategory *suggested = investmenttriage::suggestion(config, *c.issue, c.parent);
        EXPECT_EQ(suggested ? suggested->name : QString(), QString::fromLatin1(c.suggested)) << c.name;
    }
    // A hand choice does not move the suggestion.
    InvestmentConfig chosen = config;
    // The manual map goes from issue id to category id. The first category is not the one the
    // rules give for a bug, so a suggestion that looked at manual choices would change here.
    chosen.manual.insert(bug.id, config.categories.at(0).id);
    EXPECT_EQ(investmenttriage::suggestion(chosen, bug, nullptr)->name, QStringLiteral("Keeping the lights on"));
}

// Turns the choices into label edits. Of four choices two survive: I_2 already carries the label
// of its category, and the id chosen for I_3 belongs to no category in the config. I_4 is inserted
// into the map first but comes last in the batch, as it does in the queue.
TEST(InvestmentTriageTextsTest, TheBatchFollowsTheQueueAndLeavesOutWhatChangesNothing)
{
    InvestmentConfig config = InvestmentConfig::defaultConfig();
    config.tracking = InvestmentTracking::labels();
    // Categories 0 and 2 get a label, and those same labels sit on the first two issues. That lets
    // the batch meet both an issue that must change label and one that is already right.
    config.categories[0].githubValue = QStringLiteral("feature");
    config.categories[2].githubValue = QStringLiteral("bug");
    const QList<IssueRecord> queue{issue("I_1", {QStringLiteral("bug")}), issue("I_2", {QStringLiteral("feature")}), issue("I_3"),
                                   issue("I_4")};
    QMap<QString, QUuid> chosen;
    chosen.insert(QStringLiteral("I_4"), config.categories[2].id);     // add bug
    chosen.insert(QStringLiteral("I_1"), config.categories[0].id);     // bug off, feature on
    chosen.insert(QStringLiteral("I_2"), config.categories[0].id);     // has it already
    chosen.insert(QStringLiteral("I_3"), QUuid::createUuid());         // a category that is gone
    const QList<InvestmentChange> changes = investmenttriage::changes(queue, chosen, config);
    // An assertion rather than an expectation, because the lines below index into the list and
    // would read past its end if it were shorter.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].issue.id, QStringLiteral("I_1"));
    EXPECT_EQ(changes[0].addLabel, QStringLiteral("feature"));
    // Moving to another category also takes off the label of the old one; otherwise I_1 would
    // carry both "bug" and "feature" and belong to two categories at once.
    EXPECT_EQ(changes[0].removeLabels, QStringList{QStringLiteral("bug")});
    EXPECT_EQ(changes[1].issue.id, QStringLiteral("I_4"));
    EXPECT_EQ(changes[1].addLabel, QStringLiteral("bug"));
}

// Opens real sheets on the fixture's stores, with a fake in place of the network fetch for
// descriptions. Tests act through clicks, keys and the sheet's own next() and previous(), then
// check both the widgets, found by object name, and what the stores now hold.
class InvestmentTriageTest : public IssueListFixture
{
protected:
    // Clears the remembered choice so that each test starts with the description folded. The facts
    // test depends on it: it expects no description widget and no fetch when the sheet opens.
    InvestmentTriageTest() { m_preferences.remove(InvestmentTriage::showsDescriptionKey); }

    // Reads the config from the store on each call, so it shows what the sheet has saved so far.
    // The result is a copy: one taken before a choice stays as it was and can be compared with
    // later ones.
    InvestmentConfig stored() const
    {
        return investments::effectiveConfig(m_configs.config(acme).get<InvestmentSettings>().investments);
    }

    // The sheet is a child of m_window, which deletes it if the test has not closed it. Waiting
    // for the window to become active matters for the key tests, since Qt shortcuts fire only in
    // an active window. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    InvestmentTriage *open(QList<IssueRecord> queue)
    {
        auto *sheet = new InvestmentTriage(InvestmentTriage::Stores{m_configs, m_issues, m_details, m_auth, m_preferences}, acme,
                                           investmenttriage::Queue{QUuid::createUuid(), std::move(queue)}, &m_window);
        sheet->show();
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        return sheet;
    }

    // Runs what a click or key has posted without entering an event loop. The second call is
    // needed because sendPostedEvents() holds back deferred deletes in that situation unless they
    // are asked for by type; without it, the tests that expect a closed sheet to be gone would
    // still find it alive.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The tests index this list by category: tile 0 stands for categories[0], tile 2 for
    // categories[2]. The sheet has to keep creating its tiles in category order for that to hold.
    static QList<QAbstractButton *> tiles(InvestmentTriage &sheet)
    {
        return sheet.findChildren<QAbstractButton *>(QStringLiteral("triageCategoryTile"));
    }
    // A label that does not exist gives a marker text instead of an empty one, so a missing label
    // cannot pass for a blank one, and the comparison fails with a readable message instead of a
    // crash.
    static QString text(InvestmentTriage &sheet, const char *name)
    {
        auto *label = sheet.findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Returns null when no push button has the name. Callers use the result directly, so the name
    // has to belong to a button that exists in the state under test.
    static QPushButton *button(InvestmentTriage &sheet, const char *name)
    {
        return sheet.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Compares the rendered pixels, since a QIcon does not say which symbol it came from. The null
    // check comes first because two null images compare equal: a button without an icon would
    // otherwise match a symbol that draws nothing.
    static bool drawsSymbol(const QAbstractButton *button, const char *symbol)
    {
        const QSize size(16, 16);
        const QImage drawn = button->icon().pixmap(size).toImage();
        return !drawn.isNull() && drawn == Symbols::icon(QString::fromLatin1(symbol)).pixmap(size).toImage();
    }

    // Switches to label tracking but gives only categories 0 and 2 a label, leaving tile 1 as the
    // example of a category that cannot be chosen. Tests call it before opening the sheet.
    void useLabels()
    {
        investments::update(m_configs, acme, [](InvestmentConfig &c) {
            c.tracking = InvestmentTracking::labels();
            c.categories[0].githubValue = QStringLiteral("feature");
            c.categories[2].githubValue = QStringLiteral("bug");
        });
    }

    FakeDetailFetch m_fetch;
    // Only the fetch is replaced; the cache writer is the store's default. m_fetch must be
    // declared above this member, because its fetch() is called while this one is being
    // constructed.
    DetailStore m_details{m_auth, DetailStore::Dependencies{m_fetch.fetch(), DetailStore::defaultDependencies().writeCache}};
    // Declared last so that it is destroyed first: the window takes any open sheet with it while
    // the detail store and the fake fetch are still there.
    QWidget m_window;
};

// With nothing queued, index 0 already equals the count, so the sheet starts at its end: both
// arrows are off and the closing message shows. The default tracking is in the app, hence Done and
// no Review button.
TEST_F(InvestmentTriageTest, AnEmptyQueueOpensOnTheEndScreen)
{
    InvestmentTriage *sheet = open({});
    EXPECT_EQ(text(*sheet, "triagePosition"), QStringLiteral("0 of 0"));
    const auto *position = sheet->findChild<QLabel *>(QStringLiteral("triagePosition"));
    EXPECT_TRUE(digitsOfOneWidth(position->font()));
    EXPECT_EQ(position->font(), kit::withMonospacedDigits(theme::font(TextStyle::Body))) << "the sheet's own face, not code's";
    EXPECT_EQ(sheet->findChild<QProgressBar *>(QStringLiteral("triageProgress"))->value(), 0);
    EXPECT_FALSE(button(*sheet, "triagePrevious")->isEnabled());
    EXPECT_FALSE(button(*sheet, "triageNext")->isEnabled());
    EXPECT_EQ(text(*sheet, "triageEndMessage"), QStringLiteral("Nothing assigned. Use Previous to pick up any you passed."));
    auto *mark = sheet->findChild<kit::SymbolView *>(QStringLiteral("triageEndMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->symbol(), QStringLiteral("checkmark.circle"));
    EXPECT_TRUE(drawsSymbol(button(*sheet, "triagePrevious"), "chevron.left"));
    EXPECT_TRUE(drawsSymbol(button(*sheet, "triageNext"), "chevron.right"));
    EXPECT_TRUE(button(*sheet, "triageDone")->isVisible());
    EXPECT_FALSE(button(*sheet, "triageReview")->isVisible());
}

// Walks three issues: I_1 is chosen, revisited and changed, I_2 is passed, I_3 is chosen. The
// index goes 0, 1, back to 0, 1, 2 and ends at 3, which is the queue's size and so the end screen.
TEST_F(InvestmentTriageTest, InTheAppEachChoiceIsRecordedAtOnceAndTheSheetWalksOn)
{
    // The parent is put in the issue store but not in the queue. The sheet has to look it up by id
    // to offer the suggestion for I_2.
    const IssueRecord parent = issue("I_9", {QStringLiteral("feature")});
    const QList<IssueRecord> queue{issue("I_1", {QStringLiteral("bug")}), issue("I_2", {}, QStringLiteral("I_9")), issue("I_3")};
    setIssues({queue[0], queue[1], queue[2], parent});
    InvestmentTriage *sheet = open(queue);
    // A copy from before any choice. Later checks take category ids from it, so they compare what
    // was saved with ids the sheet had no hand in.
    const InvestmentConfig config = stored();
    EXPECT_EQ(text(*sheet, "triagePosition"), QStringLiteral("1 of 3"));
    EXPECT_TRUE(drawsSymbol(button(*sheet, "triageOpen"), "arrow.up.right.square"));
    ASSERT_EQ(tiles(*sheet).size(), 4);
    EXPECT_EQ(text(*sheet, "triageSuggestion"), QStringLiteral("Suggested by the rules: Keeping the lights on"));
    EXPECT_TRUE(tiles(*sheet).at(2)->property("suggested").toBool());
    EXPECT_FALSE(tiles(*sheet).at(0)->property("suggested").toBool());

    // A click on "Improving things" saves it for the first issue before anything else happens.
    tiles(*sheet).at(1)->click();
    settle();
    EXPECT_EQ(stored().manual.value(QStringLiteral("I_1")), config.categories.at(1).id);
    // Choosing a category is also the step to the next issue; no click on Next is involved.
    EXPECT_EQ(sheet->index(), 1);
    EXPECT_EQ(text(*sheet, "triageSummary"), QStringLiteral("1 issue assigned"));
    // The second issue's own rules match nothing; its parent's give the suggestion.
    EXPECT_EQ(text(*sheet, "triageSuggestion"), QStringLiteral("Suggested by the rules: New things"));

    // Back, and a digit key changes the first issue's choice: still one issue.
    sheet->previous();
    EXPECT_TRUE(tiles(*sheet).at(1)->property("chosen").toBool());
    // Digits count tiles from one, so key 4 means tile 3 and categories.at(3). The new choice
    // replaces the old entry for I_1, and since the summary counts issues and not clicks, it stays
    // at one.
    QTest::keyClick(sheet, Qt::Key_4);
    settle();
    EXPECT_EQ(stored().manual.value(QStringLiteral("I_1")), config.categories.at(3).id);
    EXPECT_EQ(text(*sheet, "triageSummary"), QStringLiteral("1 issue assigned"));

    // Right passes I_2 without choosing, then key 1 puts I_3 in the first category and moves to
    // the end. That is why two issues are counted and I_2 has no manual entry below.
    QTest::keyClick(sheet, Qt::Key_Right);
    QTest::keyClick(sheet, Qt::Key_1);
    settle();
    EXPECT_EQ(sheet->index(), 3);
    EXPECT_EQ(text(*sheet, "triagePosition"), QStringLiteral("3 of 3"));
    auto *progress = sheet->findChild<QProgressBar *>(QStringLiteral("triageProgress"));
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_FALSE(button(*sheet, "triageNext")->isEnabled());
    EXPECT_EQ(text(*sheet, "triageEndMessage"), QStringLiteral("Your choices are saved."));
    EXPECT_EQ(text(*sheet, "triageSummary"), QStringLiteral("2 issues assigned"));
    EXPECT_FALSE(stored().manual.contains(QStringLiteral("I_2")));
    EXPECT_EQ(stored().manual.value(QStringLiteral("I_3")), config.categories.at(0).id);

    // Previous from the end screen comes back to the last issue with its tile lit.
    QTest::keyClick(sheet, Qt::Key_Left);
    EXPECT_EQ(sheet->index(), 2);
    EXPECT_TRUE(tiles(*sheet).at(0)->property("chosen").toBool());
    // A QPointer turns null when its object is deleted, so it can be checked after Done has
    // destroyed the sheet. The raw pointer must not be used from there on.
    const QPointer<InvestmentTriage> alive(sheet);
    button(*sheet, "triageDone")->click();
    settle();
    EXPECT_FALSE(alive);
}

// Follows one description through its states: folded, loaded but blank, failed, and remembered by
// a second sheet. I_2 names a parent that setIssues() is not given, to cover a dangling parent id.
TEST_F(InvestmentTriageTest, FactsAndTheDescriptionShowWhatTheStoresHold)
{
    m_auth.setToken(QStringLiteral("test-token"));
    const QList<IssueRecord> queue{issue("I_1"), issue("I_2", {}, QStringLiteral("I_missing"))};
    setIssues(queue);
    InvestmentTriage *sheet = open(queue);
    EXPECT_NE(sheet->findChild<QLabel *>(QStringLiteral("triageNoFacts")), nullptr);
    // Collapsed, nothing is asked for.
    EXPECT_EQ(sheet->findChild<QWidget *>(QStringLiteral("triageDescription")), nullptr);
    // Folded, the description costs no request. The fetch starts when the user unfolds it.
    EXPECT_TRUE(m_fetch.asked.isEmpty());

    // The answer has to be in place before the click, because the click starts the load. A body of
    // nothing but white space counts as empty and gives "No description." instead of a blank area.
    m_fetch.answer = ItemDetail{};
    m_fetch.answer->body = QStringLiteral("  \n\t ");
    sheet->findChild<QToolButton *>(QStringLiteral("triageDescriptionToggle"))->click();
    settle();
    EXPECT_TRUE(m_preferences.boolValue(InvestmentTriage::showsDescriptionKey));
    EXPECT_TRUE(QTest::qWaitFor([&] { return text(*sheet, "triageDescription") == QStringLiteral("No description."); }));
    // One unfold asks once, and only for the issue on screen; I_2 is not fetched ahead.
    EXPECT_EQ(m_fetch.asked, QStringList{QStringLiteral("I_1")});

    // A parent that is not stored is no parent: no row and no suggestion from it.
    m_fetch.answer.reset();
    m_fetch.failure = std::make_exception_ptr(AppError(QStringLiteral("GitHub timed out. Try again in a moment.")));
    sheet->next();
    EXPECT_NE(sheet->findChild<QLabel *>(QStringLiteral("triageNoFacts")), nullptr);
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("triageSuggestion")), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return text(*sheet, "triageDescription") == QStringLiteral("GitHub timed out. Try again in a moment."); }));

    // The choice to show it holds for the next sheet.
    InvestmentTriage *again = open(queue);
    EXPECT_NE(again->findChild<QWidget *>(QStringLiteral("triageDescription")), nullptr);
    auto *toggle = again->findChild<QToolButton *>(QStringLiteral("triageDescriptionToggle"));
    EXPECT_EQ(toggle->arrowType(), Qt::DownArrow) << "open, the arrow points down";
    EXPECT_FALSE(toggle->isChecked()) << "the arrow alone says it is open: no sunken frame";
    toggle->click();
    settle();
    // The fallback is true on purpose. Getting false back proves that the folded state was
    // written, whereas a missing key would give true.
    EXPECT_FALSE(m_preferences.boolValue(InvestmentTriage::showsDescriptionKey, true));
    EXPECT_EQ(again->findChild<QWidget *>(QStringLiteral("triageDescription")), nullptr) << "folded again";
    EXPECT_EQ(again->findChild<QToolButton *>(QStringLiteral("triageDescriptionToggle"))->arrowType(), Qt::RightArrow);
}

// Holds both requests back at a gate, moves from I_1 to I_2 while the first is still waiting, then
// lets both go. Only the answer for the issue on screen may reach the store.
TEST_F(InvestmentTriageTest, MovingOnEndsTheDescriptionLoadOfTheIssueLeft)
{
    m_auth.setToken(QStringLiteral("test-token"));
    // Stored before the sheet opens, so the load for the first issue begins without a click on the
    // toggle.
    m_preferences.setValue(InvestmentTriage::showsDescriptionKey, true);
    const QList<IssueRecord> queue{issue("I_1"), issue("I_2")};
    setIssues(queue);
    m_fetch.gated = true;
    m_fetch.answer = ItemDetail{};
    m_fetch.answer->body = QStringLiteral("Body");
    InvestmentTriage *sheet = open(queue);
    // Waits until the first request is really out. Moving on sooner could leave nothing in flight
    // to be dropped, and the test would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_fetch.asked.size() == 1; }));
    sheet->next();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_fetch.asked.size() == 2; }));
    m_fetch.gate.open();
    // The arrival of I_2 shows that answers are getting through, so the missing detail for I_1
    // below is not just a matter of having looked too early.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_details.detail(QStringLiteral("I_2")) != nullptr; }));
    // The first issue's answer came after the sheet had moved on: it was dropped.
    EXPECT_EQ(m_details.detail(QStringLiteral("I_1")), nullptr);
    // Dropping the answer must also end the loading state, or I_1 would stay marked as loading
    // with nothing on its way.
    EXPECT_FALSE(m_details.isLoading(QStringLiteral("I_1")));
}

// Under label tracking a choice stays in the sheet until the batch is confirmed: the buttons are
// Cancel and Review instead of Done, and the config is left alone. One real change is made, from
// "bug" to "feature" on I_1, and I_2 is passed.
TEST_F(InvestmentTriageTest, UnderLabelTrackingChoicesWaitForReviewAndWrite)
{
    useLabels();
    const QList<IssueRecord> queue{issue("I_1", {QStringLiteral("bug")}), issue("I_2", {QStringLiteral("feature")})};
    setIssues(queue);
    InvestmentTriage *sheet = open(queue);
    const QList<QAbstractButton *> shown = tiles(*sheet);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown.at(0)->isEnabled());
    EXPECT_FALSE(shown.at(1)->isEnabled());
    EXPECT_EQ(shown.at(1)->toolTip(), QStringLiteral("Set this category's label in Settings first"));
    EXPECT_TRUE(shown.at(0)->toolTip().isEmpty());
    // Nothing is chosen yet, so there is nothing to review.
    EXPECT_FALSE(button(*sheet, "triageReview")->isEnabled());
    EXPECT_TRUE(button(*sheet, "triageCancel")->isVisible());
    EXPECT_FALSE(button(*sheet, "triageDone")->isVisible());

    // The key of a disabled tile does nothing.
    QTest::keyClick(sheet, Qt::Key_2);
    EXPECT_EQ(sheet->index(), 0);
    QTest::keyClick(sheet, Qt::Key_1);
    settle();
    EXPECT_EQ(sheet->index(), 1);
    // The opposite of tracking in the app, where the same key press would have stored an entry for
    // I_1 at once.
    EXPECT_TRUE(stored().manual.isEmpty());
    EXPECT_EQ(text(*sheet, "triageSummary"), QStringLiteral("1 issue to write"));
    sheet->next();
    EXPECT_EQ(text(*sheet, "triageEndMessage"),
              QStringLiteral("Review and Write shows the changes before anything is written to GitHub."));

    button(*sheet, "triageReview")->click();
    settle();
    ASSERT_NE(sheet->confirmation(), nullptr);
    EXPECT_TRUE(sheet->confirmation()->isVisible());
    // The confirmation is a child of the sheet, so it is shown in the sheet and deleted along with
    // it.
    EXPECT_EQ(sheet->confirmation()->parentWidget(), sheet);
    // The sheet takes the confirmation's size: its lines keep their spacing, nothing spread out.
    EXPECT_EQ(sheet->width(), 560);
    EXPECT_LT(sheet->height(), 640);
    auto *title = sheet->confirmation()->findChild<QLabel *>(QStringLiteral("investmentWriteTitle"));
    auto *why = sheet->confirmation()->findChild<QLabel *>(QStringLiteral("investmentWriteExplanation"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    // QRect::bottom() is the last row inside the rectangle, not the one after it, hence the extra
    // 1. A title on rows 0 to 19 with the explanation starting at row 34 gives 34 - 19 - 1 = 14
    // free pixels.
    EXPECT_EQ(why->geometry().top() - title->geometry().bottom() - 1, 14);
    const QList<kit::SymbolView *> marks = sheet->confirmation()->findChildren<kit::SymbolView *>(QStringLiteral("investmentWriteMark"));
    // One mark for the one issue that changes; I_2 was passed and gets no row.
    ASSERT_EQ(marks.size(), 1);
    // A row not reached yet: the plain circle, in the tertiary colour.
    EXPECT_EQ(marks.first()->symbol(), u"circle");
    EXPECT_EQ(marks.first()->tint(), theme::color(ThemeColor::TextTertiary));
}

// The issue already carries the label of the category chosen, so the count of choices is one but
// the batch is empty. Review is therefore enabled, and clicking it closes the sheet, as there is
// nothing to confirm.
TEST_F(InvestmentTriageTest, ChoicesThatChangeNothingCloseTheSheetWithoutAConfirmation)
{
    useLabels();
    const QList<IssueRecord> queue{issue("I_1", {QStringLiteral("feature")})};
    setIssues(queue);
    InvestmentTriage *sheet = open(queue);
    const QPointer<InvestmentTriage> alive(sheet);
    tiles(*sheet).at(0)->click();
    settle();
    button(*sheet, "triageReview")->click();
    settle();
    EXPECT_FALSE(alive);
}

TEST_F(InvestmentTriageTest, OnlyTheFirstNineCategoriesHaveADigit)
{
    investments::update(m_configs, acme, [](InvestmentConfig &c) {
        // Fills the config up to ten, one more than there are digit keys. The current size serves
        // as the number in the name, so with four defaults the new ones are "Extra 4" to "Extra
        // 9".
        while (c.categories.size() < 10)
            c.categories.append(InvestmentCategory{QUuid::createUuid(), QStringLiteral("Extra %1").arg(c.categories.size()), {},
                                                   int(c.categories.size()), {}, {}, {}});
    });
    const QList<IssueRecord> queue{issue("I_1"), issue("I_2")};
    setIssues(queue);
    InvestmentTriage *sheet = open(queue);
    const QList<QAbstractButton *> shown = tiles(*sheet);
    ASSERT_EQ(shown.size(), 10);
    // Collects the labels in a tile whose whole text is one digit. A name such as "Extra 8" is
    // longer and is not taken for a key hint.
    const auto digits = [](QAbstractButton *tile) {
        QStringList texts;
        for (QLabel *label : tile->findChildren<QLabel *>())
            if (label->text().size() == 1 && label->text().at(0).isDigit())
                texts.append(label->text());
        return texts;
    };
    // The ninth tile, at index 8, shows the last digit. The tenth has none, since no single key
    // could stand for it, but it is still on the sheet.
    EXPECT_EQ(digits(shown.at(8)), QStringList{QStringLiteral("9")});
    EXPECT_TRUE(digits(shown.at(9)).isEmpty());
    // The digit is small and monospaced; the captions over the description and the tiles are
    // small and emphasised.
    const QLabel *digit = shown.at(0)->findChild<QLabel *>(QStringLiteral("triageTileDigit"));
    ASSERT_NE(digit, nullptr);
    EXPECT_TRUE(digitsOfOneWidth(digit->font()));
    EXPECT_EQ(digit->font().pointSizeF(), theme::font(TextStyle::Caption).pointSizeF());
    // Covers a label and a tool button alike, which is why the lookup is by QWidget: the toggle
    // doubles as the caption over the description and has to look like the other caption.
    for (const char *name : {"triageCategoryCaption", "triageDescriptionToggle"}) {
        const QWidget *caption = sheet->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(caption, nullptr) << name;
        EXPECT_EQ(caption->font().pointSizeF(), theme::font(TextStyle::Caption).pointSizeF()) << name;
        EXPECT_EQ(caption->font().weight(), QFont::DemiBold) << name;
    }
    // The highest digit reaches index 8, one of the added categories, so the keys are not limited
    // to the four defaults.
    QTest::keyClick(sheet, Qt::Key_9);
    settle();
    EXPECT_EQ(stored().manual.value(QStringLiteral("I_1")), stored().categories.at(8).id);
}

} // namespace
