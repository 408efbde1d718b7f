// The goal settings, the Scorecard and Recap pages and the overview's insight sections, offscreen,
// driven as a user would.
#include "support/FeatureSlices.h"

#include "claude/ClaudeRunner.h"
#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "github/AuthStore.h"
#include "github/PersonalAccounts.h"
#include "dates/PeopleDatesStore.h"
#include "insights/views/DigestSheet.h"
#include "insights/views/GoalsSettingsSection.h"
#include "insights/views/ClosedIndexKeeper.h"
#include "insights/views/RecapPage.h"
#include "issues/IssueFilterBar.h"
#include "issues/ItemSelections.h"
#include "ui/PinnedHeader.h"
#include "insights/views/ScorecardPage.h"
#include "ui/Kit.h"
#include "issues/IssueStore.h"
#include "metrics/MetricsSettings.h"
#include "metrics/MetricsStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "overview/InsightSections.h"
#include "overview/StatTileView.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "storage/HiddenStore.h"
#include "storage/SyncActivity.h"
#include "storage/UserDatabase.h"
#include "ui/KeptText.h"
#include "ui/SegmentedPicker.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QApplication>
#include <QSignalSpy>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include "ui/Interaction.h"
#include "support/DigitsOfOneWidth.h"
#include <gtest/gtest.h>

namespace {

const QString acme = QStringLiteral("acme");

// Uses real stores without a simulated server. The organisation and the metrics reach their stores
// as cache files that are written and then loaded, issue histories go in through setHistory, and
// settings through metricssettings or the widget under test. A test then reads the widget's own
// accessors and, through config(), what was stored.
class InsightsViewsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_configs->addSlices(registerFeatureSlices);
        OrgSnapshot snapshot;
        snapshot.fetchedAt = QDateTime::currentDateTimeUtc();
        // Two names differ only in case, to show how lists order them, and the slugs web, api and
        // ops are what goals are stored under. Ann is in web, bob in api, and ops has nobody.
        snapshot.teams = {Team{"T1", "web", "beta", {"ann"}}, Team{"T2", "api", "Alpha", {"bob"}},
                          Team{"T3", "ops", "alpha", {}}};
        // Ann has a display name and bob has none, so lists show "Ann Lee" beside the bare login
        // "bob".
        snapshot.members = {Person{"ann", QStringLiteral("Ann Lee"), std::nullopt}, Person{"bob", std::nullopt, std::nullopt}};
        // The file has to be in place before loadSnapshot reads it. The assertion after the load
        // stops a test whose snapshot did not arrive, since later code dereferences it.
        files::writeAtomically(OrgStore::snapshotPath(acme), json::encode(snapshot));
        async::runToCompletion(m_orgs.loadSnapshot(acme));
        ASSERT_NE(m_orgs.snapshot(acme), nullptr);
    }

    // Asks the store afresh at each call, so an expectation sees what has been saved by then and
    // not an earlier copy.
    OrgConfig config() const { return m_configs->config(acme); }
    // Reads "no goals stored" as empty goals, which spares the tests a check. Where the difference
    // counts, as at the end of GoalBoxesStoreWhatTheyShow, the optional in config() is looked at
    // directly.
    MetricGoals goals() const { return config().get<GoalSettings>().goals.value_or(MetricGoals{}); }

    // The members below are built from the ones above them, so moving a store up would hand it
    // something not yet constructed. Destruction runs the other way and takes the stores first.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    SyncActivity m_activity;
    PersonalAccounts m_accounts{m_preferences};
    std::unique_ptr<UserDatabase> m_database = std::make_unique<UserDatabase>(m_preferences);
    std::unique_ptr<OrgConfigStore> m_configs = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
    OrgStore m_orgs{m_auth, m_activity, *m_database, m_preferences, m_accounts};
    MetricsStore m_metrics{m_auth, m_activity, m_accounts};
    IssueStore m_issues{m_auth, m_activity, m_preferences, m_accounts};
    HiddenStore m_hidden{*m_database};
};

TEST_F(InsightsViewsTest, GoalBoxesStoreWhatTheyShow)
{
    GoalsSettingsSection section(*m_configs, m_orgs, acme);
    // Sorted without regard to case, with the whole organisation first. "Alpha" and "alpha"
    // compare equal and stay in the snapshot's order, api before ops.
    EXPECT_EQ(section.teamChoices(), (QStringList{"The whole org", "Alpha", "alpha", "beta"}));
    EXPECT_EQ(section.placeholder(goalrows::Field::CycleTimeHours), QStringLiteral("None"));
    EXPECT_FALSE(section.clearShown(goalrows::Field::CycleTimeHours));
    struct Case
    {
        goalrows::Field field;
        const char *typed;
        const char *shown;
    };
    // What each box makes of its input: a share stops at 100 percent, a share is shown to one
    // decimal, a line count is rounded to a whole number, a plain number stays, and a negative one
    // leaves the box empty.
    const Case cases[] = {
        {goalrows::Field::AnsweredShare, "250", "100"},
        {goalrows::Field::ReworkShare, "33.33", "33.3"},
        {goalrows::Field::PrSizeLines, "399.5", "400"},
        {goalrows::Field::MergedPerWeek, "5", "5"},
        {goalrows::Field::CycleTimeHours, "-3", ""},
    };
    for (const Case &c : cases) {
        section.commitBox(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(section.boxText(c.field), QString::fromLatin1(c.shown)) << c.typed;
    }
    // Shares are typed as percentages and stored as fractions: 250 is held to 100 and stored as
    // 1.0. The 33.33 is stored as 0.3333 although its box shows 33.3, so rounding for display
    // loses nothing.
    EXPECT_EQ(goals().org.answeredShare, 1.0);
    EXPECT_DOUBLE_EQ(*goals().org.reworkShare, 0.3333);
    EXPECT_EQ(goals().org.prSizeLines, 400);
    // A line count that rounds to nothing is no goal rather than one never met.
    section.commitBox(goalrows::Field::PrSizeLines, QStringLiteral("0.4"));
    EXPECT_FALSE(goals().org.prSizeLines);
    EXPECT_TRUE(goals().teams.isEmpty());

    section.chooseTeam(QStringLiteral("api"));
    // A team without a value of its own has an empty box, and the organisation's goal stands in it
    // as the placeholder.
    EXPECT_EQ(section.boxText(goalrows::Field::MergedPerWeek), QString());
    EXPECT_EQ(section.placeholder(goalrows::Field::MergedPerWeek), QStringLiteral("5"));
    EXPECT_EQ(section.placeholder(goalrows::Field::ReworkShare), QStringLiteral("33.3"));
    section.commitBox(goalrows::Field::FirstReviewHours, QStringLiteral("8"));
    EXPECT_EQ(goals().teams.value(QStringLiteral("api")).firstReviewHours, 8.0);
    section.commitBox(goalrows::Field::FirstReviewHours, QString());
    EXPECT_FALSE(goals().teams.contains(QStringLiteral("api"))) << "the team's last value gone";

    section.chooseTeam(QString());
    // These three are the last goals left: the line count went with 0.4 above, the cycle time was
    // never stored because of its minus sign, and the team's entry is gone. Zero removes a goal as
    // an empty box does, and with the last one the whole setting goes.
    for (goalrows::Field field : {goalrows::Field::AnsweredShare, goalrows::Field::ReworkShare, goalrows::Field::MergedPerWeek})
        section.commitBox(field, QStringLiteral("0"));
    EXPECT_FALSE(config().get<GoalSettings>().goals) << "no goal left anywhere";
}

TEST_F(InsightsViewsTest, TheGoalBoxesOfEverySectionStandInOneColumn)
{
    GoalsSettingsSection section(*m_configs, m_orgs, acme);
    section.resize(900, 700);
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    const goalrows::Field fields[] = {goalrows::Field::MergedPerWeek, goalrows::Field::CycleTimeHours,
                                      goalrows::Field::ReworkShare, goalrows::Field::PrSizeLines,
                                      goalrows::Field::AnsweredShare};
    // The boxes need not share a parent, so each position is mapped into the section before
    // comparing.
    const int left = section.box(fields[0])->mapTo(&section, QPoint(0, 0)).x();
    for (goalrows::Field field : fields)
        EXPECT_EQ(section.box(field)->mapTo(&section, QPoint(0, 0)).x(), left) << int(field);
}

TEST_F(InsightsViewsTest, AGoalsClearButtonIsDrawnInTheTertiaryColour)
{
    GoalsSettingsSection section(*m_configs, m_orgs, acme);
    QToolButton *clear = section.clearButton(goalrows::Field::CycleTimeHours);
    ASSERT_NE(clear, nullptr);
    // The tertiary colour is see-through: its most opaque pixel carries the colour itself.
    const QImage mark = clear->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor inked(Qt::transparent);
    // Pixels at the edge of a stroke are fainter through smoothing, so the search keeps the pixel
    // with the highest alpha, which lies inside the stroke.
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            if (mark.pixelColor(x, y).alpha() > inked.alpha())
                inked = mark.pixelColor(x, y);
    ASSERT_GT(inked.alpha(), 0) << "the mark is drawn";
    const QColor tertiary = theme::color(ThemeColor::TextTertiary);
    // rgb() leaves the transparency out, so the hue is compared exactly here and the alpha on its
    // own below, with 3 steps of 255 allowed for rounding in the image.
    EXPECT_EQ(inked.rgb(), tertiary.rgb());
    EXPECT_NEAR(inked.alpha(), tertiary.alpha(), 3) << "as faint as the tertiary colour, not solid";
}

TEST_F(InsightsViewsTest, AGoalBoxStoresWhatWasTypedNotTheRoundedTextItShows)
{
    GoalsSettingsSection section(*m_configs, m_orgs, acme);
    section.show();
    // Key clicks and focus changes take effect as they do for a user only in an active window, so
    // the test activates it and waits.
    section.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&section));
    QLineEdit *rework = section.box(goalrows::Field::ReworkShare);
    QLineEdit *size = section.box(goalrows::Field::PrSizeLines);
    ASSERT_NE(rework, nullptr);
    ASSERT_NE(size, nullptr);
    // Typed, Return, then the focus moves on: the second end of the edit stores nothing again.
    const auto typeIn = [](QLineEdit *box, const QString &text) {
        box->setFocus();
        // Selects what is there so that typing replaces it; otherwise the second case would be
        // appended to the 12.3 of the first.
        box->selectAll();
        QTest::keyClicks(box, text);
        // Return ends the edit while the box keeps the focus. Moving the focus on afterwards ends
        // it a second time, and that second end is what the test is about.
        QTest::keyClick(box, Qt::Key_Return);
    };
    struct Case
    {
        QString typed;
        double stored;
        QString shown;
    };
    // Both values have more digits than the box shows. If leaving the box stored the shown text,
    // 12.34 would turn from 0.1234 into 0.123.
    const Case cases[] = {{QStringLiteral("12.34"), 0.1234, QStringLiteral("12.3")},
                          {QStringLiteral("33.33"), 0.3333, QStringLiteral("33.3")}};
    for (const Case &c : cases) {
        typeIn(rework, c.typed);
        ASSERT_TRUE(goals().org.reworkShare.has_value()) << c.typed.toStdString();
        EXPECT_DOUBLE_EQ(*goals().org.reworkShare, c.stored) << "on Return";
        size->setFocus();
        EXPECT_FALSE(rework->hasFocus());
        EXPECT_DOUBLE_EQ(*goals().org.reworkShare, c.stored) << "after the focus left";
        EXPECT_EQ(rework->text(), c.shown);
    }

    // A line count that rounds to nothing is no goal, and the box says so while it keeps the focus.
    typeIn(size, QStringLiteral("0.4"));
    EXPECT_FALSE(goals().org.prSizeLines);
    EXPECT_EQ(size->text(), QString());
    EXPECT_EQ(size->placeholderText(), QStringLiteral("None"));

    // The clear button empties the box that has the focus; leaving it stores nothing again.
    rework->setFocus();
    // The box still has the focus when its button is pressed, so the clear has to empty the text
    // as well as the setting; text left behind would be there to store when the focus moves on.
    QTest::mouseClick(section.clearButton(goalrows::Field::ReworkShare), Qt::LeftButton);
    EXPECT_FALSE(goals().org.reworkShare);
    EXPECT_EQ(rework->text(), QString());
    size->setFocus();
    EXPECT_FALSE(goals().org.reworkShare);
    EXPECT_EQ(rework->text(), QString());
}

// Builds a pull request with a known cycle time by placing its creation `hours` before its merge.
// With 1.5 hours that is 5400 seconds earlier; a part of a second is cut off by the cast.
MetricPullRequest merged(const QString &id, const QDateTime &at, double hours, const QString &author)
{
    MetricPullRequest p;
    p.id = id;
    p.repo = QStringLiteral("acme/api");
    p.author = Person{author, std::nullopt, std::nullopt};
    p.mergedAt = at;
    p.createdAt = at.addSecs(qint64(-hours * 3600));
    return p;
}

//! One large merged pull request, "Move storage", the only one of its window.
OrgMetrics withOneLargePullRequest(qint64 additions)
{
    OrgMetrics metrics;
    MetricPullRequest big = merged("PR_9", QDateTime::currentDateTime(), 1, "ann");
    big.additions = additions;
    big.number = 9;
    big.title = QStringLiteral("Move storage");
    // The same pull request goes into the merged list and the list of large ones. The median and
    // the repository risks are not derived from it, so a test that needs them sets them itself.
    metrics.merged = {big};
    metrics.prSize.large = {big};
    return metrics;
}

TEST_F(InsightsViewsTest, TheScorecardShowsTheGoalRowsWithFilledWeeks)
{
    // No scorecard is stored at this point, so the page derives its rows from the goals: two
    // goals, two rows.
    metricssettings::updateGoals(*m_configs, acme, QString(), [](MetricGoals::Targets &t) {
        t.cycleTimeHours = 48;
        t.mergedPerWeek = 2;
    });
    const QDateTime now = QDateTime::currentDateTime();
    // Starts 200 days back, further than the 13 weeks shown at first, so the page has no gap in
    // its history to report.
    MetricsHistory history = MetricsHistory::empty(acme, now.addDays(-200));
    history.syncedAt = now;
    // week % 3 + 1 pull requests per week, for weeks 1 to 5 back: 2, 3, 1, 2 and 3. The uneven
    // numbers would show a column that is off by one.
    for (int week = 1; week <= 5; ++week)
        for (int n = 0; n < week % 3 + 1; ++n) {
            // The id holds both the week and the position in it, because the history is keyed by
            // id and a repeated one would overwrite its predecessor. The cycle times come to 10,
            // 11 or 12 hours, all within the 48-hour goal.
            const MetricPullRequest pr = merged(QStringLiteral("PR_%1_%2").arg(week).arg(n), now.addDays(-7 * week), 10 + n, "ann");
            history.pullRequests.insert(pr.id, pr);
        }
    // The metrics take the same way in as the snapshot does in SetUp: the cache file is written
    // first and loaded after.
    files::writeAtomically(MetricsStore::cachePath(acme), json::encode(history));
    async::runToCompletion(m_metrics.load(acme));
    ASSERT_NE(m_metrics.history(acme), nullptr);

    ScorecardPage page({*m_configs, m_orgs, m_metrics, m_issues, m_hidden, m_preferences}, acme);
    page.resize(1200, 800);
    page.show();
    EXPECT_FALSE(page.showsEmptyState());
    // The number counts the measurables of a cadence and is left out where there are none, as for
    // the other three here.
    EXPECT_EQ(page.cadenceSegments(), (QStringList{"Weekly 2", "Monthly", "Quarterly", "Annual"}));
    // The three pickers stand under their titles, which also name them.
    for (const QString &title : {QStringLiteral("Cadence"), QStringLiteral("Range"), QStringLiteral("Group by")}) {
        bool shown = false;
        for (const QLabel *label : page.findChildren<QLabel *>())
            shown = shown || (label->text() == title && label->isVisible());
        EXPECT_TRUE(shown) << title.toStdString();
        bool named = false;
        // The accessible name must sit on the picker itself, a tab bar or a combo box, since that
        // is what a screen reader announces.
        for (const QWidget *picker : page.findChildren<QWidget *>())
            named = named || (picker->accessibleName() == title && (qobject_cast<const QTabBar *>(picker) || qobject_cast<const QComboBox *>(picker)));
        EXPECT_TRUE(named) << title.toStdString();
    }
    EXPECT_EQ(page.sectionTitles(), QStringList{acme});
    ASSERT_EQ(page.models().size(), 1);
    ScorecardTableModel *model = page.models().first();
    ASSERT_EQ(model->rowCount(), 2);
    // Three fixed columns, then 13 weeks with the newest first. Column 3 is the week under way,
    // marked "So far", and column 4 the last whole week.
    EXPECT_EQ(model->columnCount(), 3 + 13);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("NAME"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("So far"));
    EXPECT_TRUE(model->data(model->index(0, 0), Qt::DisplayRole).toString().startsWith(QStringLiteral("PRs merged\n")));
    EXPECT_EQ(model->data(model->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("≥ 2"));
    // Weeks 1 to 5 back hold 2, 3, 1, 2, 3 merged pull requests.
    QStringList merges;
    for (int column = 4; column <= 8; ++column)
        merges.append(model->data(model->index(0, column), Qt::DisplayRole).toString());
    EXPECT_EQ(merges, (QStringList{"2", "3", "1", "2", "3"}));
    // The week under way is left out, so 13 columns give 12 weeks to judge. Of 2, 3, 1, 2 and 3
    // merges four reach the goal of 2, and the seven earlier weeks without a merge miss it.
    EXPECT_EQ(model->data(model->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("4/12"));
    EXPECT_EQ(page.historyNote(), QString()) << "the history covers every period shown";

    // Counts how often the page worked its figures out. It must stand still through a repaint, or
    // scrolling and hovering would cost a computation each time.
    const int computations = page.computations();
    page.repaint();
    QApplication::processEvents();
    EXPECT_EQ(page.computations(), computations) << "painting works nothing out";

    page.setCadence(ScorecardCadence::Monthly);
    EXPECT_TRUE(page.showsEmptyState());
    EXPECT_EQ(page.emptyTitle(), QStringLiteral("No monthly measurables"));
    const auto *mark = page.findChild<kit::SymbolView *>(QStringLiteral("emptySymbol"));
    ASSERT_NE(mark, nullptr) << "the empty state shows its symbol above its title";
    EXPECT_EQ(mark->symbol(), QStringLiteral("target"));
    EXPECT_TRUE(mark->isVisibleTo(&page));
    page.setCadence(ScorecardCadence::Weekly);
    page.setRange(26);
    EXPECT_EQ(page.models().first()->columnCount(), 3 + 26);
    // Stored per cadence as name=weeks, and only the cadence whose range was changed is in it.
    EXPECT_EQ(m_preferences.get<QString>(QStringLiteral("scorecardRanges")), QStringLiteral("weekly=26"));

    // The first change stores the scorecard: the goal rows with the change applied.
    page.duplicate(page.models().first()->rows().first().measurable);
    // Two rows derived from goals and one copy. From here on the scorecard is stored, and the page
    // reads its rows from there instead of deriving them.
    EXPECT_EQ(page.models().first()->rowCount(), 3);
    ASSERT_TRUE(config().get<ScorecardSettings>().scorecard);
    // The copy goes in directly after its original, at index 1, and not at the end of the list.
    EXPECT_EQ(config().get<ScorecardSettings>().scorecard->at(1).name, QStringLiteral("PRs merged copy"));
    page.remove(config().get<ScorecardSettings>().scorecard->at(1), true);
    EXPECT_EQ(page.models().first()->rowCount(), 2);

    // A hand-entered measurable: its empty cells read "N/A", "Add" under the pointer, and a value
    // typed for a week shows in that week's cell.
    metricssettings::updateScorecard(*m_configs, acme, [](QList<Measurable> &list) {
        // A blank measurable has no metric, which is what makes it one whose values are entered by
        // hand.
        Measurable costs = scorecard::blank(ScorecardCadence::Weekly);
        costs.name = QStringLiteral("Costs");
        list.append(costs);
    });
    // The table is taken from the page again, since a changed scorecard lays the tables out afresh
    // and an older pointer may be stale.
    ScorecardTableModel *rows = page.models().first();
    ASSERT_EQ(rows->rowCount(), 3);
    // Row 2 is the new measurable, after the two derived from goals, and column 4 the last whole
    // week.
    const QModelIndex lastWeek = rows->index(2, 4);
    EXPECT_EQ(rows->data(lastWeek, Qt::DisplayRole).toString(), QStringLiteral("N/A"));
    EXPECT_EQ(rows->data(lastWeek, Qt::ToolTipRole).toString(), QStringLiteral("Enter this week's value"));
    rows->setHovered(lastWeek);
    EXPECT_EQ(rows->data(lastWeek, Qt::DisplayRole).toString(), QStringLiteral("Add"));
    // Periods are counted without the three fixed columns, so index 1 here is the week of table
    // column 4.
    page.enterValue(rows->rows()[2].measurable, rows->periods()[1], 1234);
    rows = page.models().first();
    EXPECT_EQ(rows->data(rows->index(2, 4), Qt::DisplayRole).toString(), QStringLiteral("1,234"));
    EXPECT_EQ(rows->data(rows->index(2, 4), Qt::ToolTipRole).toString(), QStringLiteral("Change this week's value"));
}

TEST_F(InsightsViewsTest, ARowsMenuDuplicatesTheMeasurableItWasOpenedOn)
{
    // Replaces the list instead of adding to it, so "Costs" is the only row and the menu can have
    // been opened on nothing else.
    metricssettings::updateScorecard(*m_configs, acme, [](QList<Measurable> &list) {
        Measurable costs = scorecard::blank(ScorecardCadence::Weekly);
        costs.name = QStringLiteral("Costs");
        list = {costs};
    });
    ScorecardPage page({*m_configs, m_orgs, m_metrics, m_issues, m_hidden, m_preferences}, acme);
    page.resize(1200, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTableView *table = page.findChildren<QTableView *>().value(0);
    ASSERT_NE(table, nullptr);
    QStringList items;
    QList<bool> destructive;
    // Queued before the menu is asked for, so that it runs once the popup is up, be it in an event
    // loop of the menu's own or in the processEvents below.
    QTimer::singleShot(0, [&items, &destructive] {
        auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // If no menu came up the lists stay empty, and the expectations on them fail after the
        // event has been handled.
        if (!shown)
            return;
        for (QAction *action : shown->actions()) {
            items.append(action->text());
            destructive.append(kit::isDestructive(action));
        }
        // Duplicating changes the scorecard, which lays the tables out afresh while the menu is up.
        shown->actions().value(1)->trigger();
        // Closed by hand because trigger() runs the action without dismissing the menu, which
        // would otherwise stay open over the rest of the test.
        shown->close();
    });
    const QPoint at = table->visualRect(table->model()->index(0, 1)).center();
    // Carries the position twice, in the viewport's coordinates to find the row and in global ones
    // to place the menu. It goes to the viewport, where the table's mouse events arrive.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    QApplication::processEvents();
    EXPECT_EQ(items, (QStringList{"Edit", "Duplicate", "Delete"}));
    EXPECT_EQ(destructive, (QList<bool>{false, false, true}));
    const QList<Measurable> stored = *config().get<ScorecardSettings>().scorecard;
    ASSERT_EQ(stored.size(), 2);
    // One copy and not two: the menu acted once, on the measurable it was opened for, although the
    // tables were laid out anew under it.
    EXPECT_EQ(stored[1].name, QStringLiteral("Costs copy"));
    EXPECT_EQ(page.models().first()->rowCount(), 2);
}

TEST_F(InsightsViewsTest, AHandEnteredCellIsTypedInAPopoverUnderIt)
{
    metricssettings::updateScorecard(*m_configs, acme, [](QList<Measurable> &list) {
        Measurable costs = scorecard::blank(ScorecardCadence::Weekly);
        costs.name = QStringLiteral("Costs");
        costs.unit = MeasurableUnit::Hours;
        list = {costs};
    });
    ScorecardPage page({*m_configs, m_orgs, m_metrics, m_issues, m_hidden, m_preferences}, acme);
    page.resize(1400, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Reads the store at each call, so each step below is checked against what was saved and not
    // against what the cell displays.
    const auto stored = [&]() -> QMap<QString, double> { return config().get<ScorecardSettings>().scorecard->first().values; };
    const auto clickLastWeek = [&] {
        // The tables of the page as it stands (those it replaced go once the event loop turns).
        QList<QTableView *> tables = page.findChildren<QTableView *>();
        // Tables that were replaced are hidden but still children of the page until the event loop
        // deletes them. Without this filter, the first one found could be a dead table.
        tables.removeIf([](const QTableView *t) { return !t->isVisible(); });
        EXPECT_EQ(tables.size(), 1);
        QTableView *table = tables.first();
        // The first period column is the week under way, so one more is the last whole week.
        const QModelIndex cell = table->model()->index(0, ScorecardTableModel::fixedColumns + 1);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        return page.entryPopover();
    };
    const scorecard::Period lastWeek = page.models().first()->periods().at(1);
    // Values are stored under a text made from the start of their period. Making it by the same
    // function ties the check to the week that was clicked.
    const QString key = scorecard::valueKey(lastWeek.start);

    // One visit to the popover. `clear` presses its Clear button, `saves` ends with Return, and
    // neither means closing it without storing. `after` is the value the store must then hold,
    // none meaning no entry at all.
    struct Step
    {
        const char *what;
        QString typed;
        bool clear;
        bool saves;
        std::optional<double> after;
        bool clearShown;
    };
    // The steps build on one another, each starting from the value the last one left. `clearShown`
    // therefore describes the moment of opening: false for the first and the fifth step, which
    // find an empty cell, and true for the others.
    const QList<Step> steps{
        {"a value typed and Return", QStringLiteral("12.5"), false, true, 12.5, false},
        {"closed by a click outside: nothing stored", QStringLiteral("99"), false, false, 12.5, true},
        {"a text that is no number keeps the value", QStringLiteral("lots"), false, true, 12.5, true},
        {"an empty field removes the value", QString(), false, true, std::nullopt, true},
        {"a new value", QStringLiteral("3"), false, true, 3, false},
        {"Clear removes it", QString(), true, true, std::nullopt, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // A guarded pointer, because the popover may be deleted when it closes. It then reads as
        // null, where a plain pointer would dangle.
        QPointer<ScorecardEntryPopover> popover = clickLastWeek();
        ASSERT_TRUE(popover);
        EXPECT_TRUE(popover->isVisible());
        EXPECT_TRUE(popover->title().startsWith(QStringLiteral("Costs, ")));
        EXPECT_FALSE(popover->title().contains(u'\n'));
        EXPECT_EQ(popover->unit(), QStringLiteral("hours"));
        EXPECT_EQ(popover->clearButton() != nullptr, step.clearShown);
        if (step.clear) {
            ASSERT_NE(popover->clearButton(), nullptr);
            QTest::mouseClick(popover->clearButton(), Qt::LeftButton);
        } else if (step.saves) {
            // Selects the stored value, which the field shows on opening, so that typing replaces
            // it. An empty text cannot be typed, hence the Delete key on the selection.
            popover->field()->selectAll();
            if (step.typed.isEmpty())
                QTest::keyClick(popover->field(), Qt::Key_Delete);
            else
                QTest::keyClicks(popover->field(), step.typed);
            QTest::keyClick(popover->field(), Qt::Key_Return);
        } else {
            // Typed but not confirmed: closing without Return has to drop the 99 and leave 12.5 in
            // the store.
            QTest::keyClicks(popover->field(), step.typed);
            popover->close();
        }
        QApplication::processEvents();
        // Either outcome will do, a popover that is deleted or one that is only hidden.
        EXPECT_TRUE(!popover || !popover->isVisible()) << "the popover closes";
        if (step.after)
            EXPECT_EQ(stored().value(key), *step.after);
        else
            EXPECT_FALSE(stored().contains(key));
    }
}

// Builds an issue closed at `at` and opened three days earlier. By default it was completed and is
// assigned to ann; pass an empty list for an issue without an assignee.
IssueRecord closed(const QString &id, const QDateTime &at, QStringList labels, QStringList assignees = {"ann"},
                   const QString &reason = QStringLiteral("COMPLETED"))
{
    IssueRecord i;
    i.id = id;
    // The number is the id without its first character, so "i12" gives 12. An id whose remainder
    // is no number, such as "late1", gives 0 and can be told apart by its id only.
    i.number = id.mid(1).toLongLong();
    i.title = QStringLiteral("Issue ") + id;
    i.url = LazyUrl(QStringLiteral("https://github.com/acme/app/issues/") + QString::number(i.number));
    i.repo = QStringLiteral("acme/app");
    i.createdAt = at.addDays(-3);
    i.closedAt = at;
    i.stateReason = reason;
    i.labels = std::move(labels);
    i.assignees = std::move(assignees);
    return i;
}

TEST_F(InsightsViewsTest, TheRecapShowsTheLastWholePeriodByCategory)
{
    // Offset 0 is the period under way, so -1 is the latest one that is complete. Dates are taken
    // from it and not fixed, since the page works from today.
    const recap::Period last = recap::period(RecapCadence{}, QDateTime::currentDateTime(), -1);
    IssueHistory history;
    history.orgLogin = acme;
    // Reaches 60 days back from the period, so that the one before it is covered as well and can
    // be compared with.
    history.coveredFrom = last.start.addDays(-60);
    // Two completed in the period, one of them by two people, one closed as not planned without an
    // assignee, and i4 three days before the period starts, which only the comparison may count.
    for (const IssueRecord &i : {closed("i1", last.start.addDays(1), {"bug"}), closed("i2", last.start.addDays(2), {"feature"}, {"ann", "bob"}),
                                 closed("i3", last.start.addDays(3), {}, {}, QStringLiteral("NOT_PLANNED")),
                                 closed("i4", last.start.addDays(-3), {"bug"})})
        history.issues.insert(i.id, i);
    m_issues.setHistory(history);

    claude::ClaudeRunner runner{{}};
    RecapPage page({m_issues, *m_configs, m_orgs, &m_auth, m_preferences}, {}, runner, acme, QString(), {});
    page.show();
    EXPECT_EQ(page.offset(), -1);
    EXPECT_EQ(page.period(), last);
    EXPECT_EQ(page.header(), recap::rangeTitle(last));
    // Completed are i1 and i2, by ann and bob. The period before holds i4 alone, so the difference
    // is 2 - 1 = 1. The issue closed as not planned is counted apart.
    EXPECT_EQ(page.summary(), (QStringList{"2 completed", "by 2 people", "1 more than the period before", "1 not planned"}));
    EXPECT_EQ(page.model()->headings(),
              (QStringList{"New things 1", "Keeping the lights on 1", "Closed as not planned 1"}));
    EXPECT_TRUE(page.speechEnabled());
    EXPECT_TRUE(page.notesText().startsWith(QStringLiteral("# Recap, ") + recap::rangeTitle(last)));
    const RecapSpeechSheet::Content speech = page.speechContent(QDateTime::currentDateTime());
    EXPECT_TRUE(speech.key.endsWith(QStringLiteral("||0")));
    EXPECT_EQ(speech.previousCompleted, 1);
    EXPECT_FALSE(speech.speaker);

    // The people picker counts each assignee's closed issues, and "Unassigned" the rest.
    FilterMenu *picker = page.peoplePicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->options().leading, (QList<FilterOption>{{QString(), "Unassigned", 1}})) << "no viewer: no Me";
    // i2 counts for both of its assignees, so ann has i1 and i2 and bob has i2. The leading
    // "Unassigned" counts i3, which shows that issues closed as not planned are in these figures.
    EXPECT_EQ(picker->options().others, (QList<FilterOption>{{"ann", "Ann Lee", 2}, {"bob", "bob", 1}}));
    QAction *bobToggle = nullptr;
    // The entry's text includes its count, so this also fails if bob's number is wrong.
    for (QAction *entry : picker->entries())
        if (entry->text() == QStringLiteral("bob (1)"))
            bobToggle = entry;
    ASSERT_NE(bobToggle, nullptr);
    bobToggle->trigger();
    EXPECT_EQ(page.picked(), QSet<QString>{"bob"});
    EXPECT_EQ(picker->text(), QStringLiteral("Person: bob"));
    EXPECT_EQ(picker->toolTip(), QStringLiteral("Only the issues assigned to the people picked"));
    page.setPicked({QStringLiteral("cy")});
    EXPECT_TRUE(std::any_of(picker->options().others.cbegin(), picker->options().others.cend(),
                            [](const FilterOption &o) { return o.value == "cy" && o.count == 0; }))
        << "a person picked with nothing closed stays in the menu";
    page.setPicked({});

    page.setGrouping(recap::Grouping::Person);
    // Grouped by person an issue stands under each of its assignees: 2 and 1 here add up to three
    // rows for two completed issues.
    EXPECT_EQ(page.model()->headings(), (QStringList{"Ann Lee 2", "bob 1", "Closed as not planned 1"}));
    EXPECT_TRUE(page.speechContent(QDateTime::currentDateTime()).notes.contains(QStringLiteral("## New things")))
        << "the speech's notes stay by category";
    page.setPicked({QStringLiteral("bob")});
    // The filter applies to the earlier period too. Bob has one issue now and none before, as i4
    // is ann's, and the unassigned issue closed as not planned drops out altogether.
    EXPECT_EQ(page.summary(), (QStringList{"1 completed", "by 1 person", "1 more than the period before"}));
    // With exactly one person picked the speech is theirs. With nobody picked, as above, it has no
    // speaker.
    EXPECT_EQ(page.speechContent(QDateTime::currentDateTime()).speaker, QStringLiteral("bob"));
    page.setPicked({});
    page.setOffset(0);
    EXPECT_TRUE(page.header().endsWith(QStringLiteral("so far")));
    // An unfinished period has no fair comparison with a whole one, so the speech gets no earlier
    // figure.
    EXPECT_FALSE(page.speechContent(QDateTime::currentDateTime()).previousCompleted);
    // A later offset is held at 0, the newest period there is.
    page.setOffset(5);
    EXPECT_EQ(page.offset(), 0) << "never after the period under way";
}

//! A history of `size` issues closed a day apart, back from `end`, plus `extra`.
IssueHistory closedHistory(int size, const QDateTime &end, const QList<IssueRecord> &extra = {})
{
    IssueHistory history;
    history.orgLogin = acme;
    // One day before the oldest issue, so that all of them lie within the covered time: a size of
    // 10 puts the oldest 10 days before `end` and the start of coverage 11 days before.
    history.coveredFrom = end.addDays(-size - 1);
    for (int n = 1; n <= size; ++n) {
        const IssueRecord i = closed(QStringLiteral("i%1").arg(n), end.addDays(-n), {});
        history.issues.insert(i.id, i);
    }
    // Inserted last, so an extra issue that shares an id with a generated one takes its place.
    for (const IssueRecord &i : extra)
        history.issues.insert(i.id, i);
    return history;
}

TEST_F(InsightsViewsTest, RecapPagesShareOneIndexUntilTheHistoryChanges)
{
    const recap::Period last = recap::period(RecapCadence{}, QDateTime::currentDateTime(), -1);
    // A size of 0 makes a history of the extra issues alone, small enough to be indexed at once
    // and not on a worker.
    m_issues.setHistory(closedHistory(0, last.end, {closed("i1", last.start.addDays(1), {"bug"})}));
    // Shared by both pages through Stores. made() counts the indexes built, which is how the test
    // sees whether a page reused one.
    recap::ClosedIndexKeeper keeper(m_issues);
    claude::ClaudeRunner runner{{}};
    const RecapPage::Stores stores{m_issues, *m_configs, m_orgs, &m_auth, m_preferences, nullptr, &keeper};
    RecapPage first(stores, {}, runner, acme, QString(), {});
    first.show();
    EXPECT_EQ(first.summary().first(), QStringLiteral("1 completed"));
    EXPECT_EQ(keeper.made(), 1);
    RecapPage second(stores, {}, runner, acme, QString(), {});
    second.show();
    EXPECT_EQ(second.summary().first(), QStringLiteral("1 completed"));
    EXPECT_EQ(keeper.made(), 1) << "the second page reads the first's index";
    // The same pointer twice: asking again hands out the kept index and does not build another.
    EXPECT_EQ(keeper.index(acme), keeper.index(acme));

    // A new revision is indexed again, once for both pages, and both show what it holds.
    m_issues.setHistory(closedHistory(0, last.end, {closed("i1", last.start.addDays(1), {"bug"}),
                                                    closed("i2", last.start.addDays(2), {"bug"})}));
    // The pages take in the new history when the event loop turns, so nothing is expected of them
    // before this.
    QCoreApplication::processEvents();
    EXPECT_EQ(first.summary().first(), QStringLiteral("2 completed"));
    EXPECT_EQ(second.summary().first(), QStringLiteral("2 completed"));
    EXPECT_EQ(keeper.made(), 2);
    // The notes and the speech read the same index and say what a pass over the history says.
    const QString notes = recap::notes(last, *m_issues.history(acme), config(), m_orgs.snapshot(acme)->members,
                                       first.grouping(), {});
    EXPECT_TRUE(notes.contains(QStringLiteral("Issue i2")));
    EXPECT_EQ(first.notesText(), notes);
    // The second page's speech must match notes worked out straight from the history, so an index
    // that had drifted from it would show up here.
    EXPECT_EQ(second.speechContent(QDateTime::currentDateTime()).notes,
              recap::notes(last, *m_issues.history(acme), config(), m_orgs.snapshot(acme)->members,
                           recap::Grouping::Category, {}));
    EXPECT_EQ(keeper.made(), 2);
    EXPECT_EQ(keeper.index(QStringLiteral("nobody")), nullptr) << "no history, no index";
}

TEST_F(InsightsViewsTest, ALargeHistoryIsIndexedOnAWorkerAndOnlyItsLatestRevisionKept)
{
    const recap::Period last = recap::period(RecapCadence{}, QDateTime::currentDateTime(), -1);
    // Ten above the size up to which an index is made on the spot, so this history goes to a
    // worker.
    const int size = int(recap::ClosedIndexKeeper::indexInline) + 10;
    recap::ClosedIndexKeeper keeper(m_issues);
    QSignalSpy indexed(&keeper, &recap::ClosedIndexKeeper::indexed);
    m_issues.setHistory(closedHistory(size, last.end));
    // Asked directly after setHistory. The worker's result can be accepted only once the event
    // loop turns, so the keeper must still say it is indexing.
    EXPECT_TRUE(keeper.indexing(acme));
    // A change while the worker runs: its index is of a history that has gone.
    const IssueRecord late = closed("late1", last.start.addSecs(60), {"bug"});
    // Replaces the history while the first worker is running. Its index lacks the late issue and
    // must not be the one handed out in the end.
    m_issues.setHistory(closedHistory(size, last.end, {late}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keeper.indexing(acme); }, 10000)) << "!keeper.indexing(acme)";
    // Waiting for indexing() alone would not prove that anyone was told, so the signal is checked
    // as well.
    ASSERT_GE(indexed.size(), 1);
    const int made = keeper.made();
    EXPECT_EQ(made, 2) << "one worker for each revision, the second after the first";
    const std::shared_ptr<const recap::ClosedIndex> index = keeper.index(acme);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(keeper.made(), made) << "the worker's index is handed out";
    // One more than the generated issues, so the index is that of the second history.
    EXPECT_EQ(index->size(), size + 1);
    const QList<IssueRecord> closedLast = index->closedIssues(last, *m_issues.history(acme), OrgConfig{}, {});
    EXPECT_TRUE(std::any_of(closedLast.cbegin(), closedLast.cend(), [&late](const IssueRecord &i) { return i.id == late.id; }))
        << "the latest revision's issue is in its period";
}

TEST_F(InsightsViewsTest, TheOverviewSectionsShowAndOpen)
{
    GoalsSection goals;
    // The three results a goal can have: missed, met and, with no figure to judge, neither. The
    // header counts only the one that is met, yet all three in its total: "1 of 3".
    QList<GoalResult> results{{"Cycle time", "≤ 1d", "2d", false, "1d", GoalDrill::CycleTime},
                              {"PRs merged", "≥ 5 a week", "7", true, std::nullopt, std::nullopt},
                              {"PR size", "≤ 400", "-", std::nullopt, std::nullopt, std::nullopt}};
    goals.setResults(results);
    EXPECT_EQ(goals.headerCount(), QStringLiteral("1 of 3 on track"));
    EXPECT_EQ(goals.cardTexts().first(), QStringLiteral("Cycle time | 2d against ≤ 1d | Was 1d"));
    QSignalSpy drills(&goals, &GoalsSection::drillRequested);
    // Pressed before the card that has a drill, so the spy is still empty and a wrong signal
    // cannot hide behind a right one.
    goals.press(1);
    EXPECT_EQ(drills.size(), 0) << "a card without a drill does nothing";
    goals.press(0);
    ASSERT_EQ(drills.size(), 1);
    EXPECT_EQ(drills.first().first().value<GoalDrill>(), GoalDrill::CycleTime);

    WhatChangedSection changed;
    // An explanation without lines must give a sentence in place of an empty section.
    changed.setExplanation({}, QStringLiteral("the 7 days before"));
    EXPECT_EQ(changed.rows(), QStringList{"Nothing moved much."});
    DeliveryExplanation explanation;
    // The flag picks the symbol: true gives the rising arrow, false the falling one, and none a
    // plain dot for a line that is neither.
    explanation.lines = {{QUuid::createUuid(), "Cycle time median 2.0h, was 1.0h", true},
                         {QUuid::createUuid(), "PRs are smaller", false},
                         {QUuid::createUuid(), "12 PRs merged", std::nullopt}};
    changed.setExplanation(explanation, QStringLiteral("the 7 days before"));
    EXPECT_EQ(changed.symbols(), (QStringList{"arrow.up.right", "arrow.down.right", "circle.fill"}));
    // Each symbol stands on its line's first line of text, not above it.
    changed.resize(500, 300);
    changed.show();
    QCoreApplication::processEvents();
    const QLabel *worse = changed.findChild<QLabel *>(QStringLiteral("arrow.up.right"));
    // The text label has no object name to look for, so it is found by its text; the symbol's
    // label is named after its symbol.
    const QLabel *worseText = nullptr;
    for (const QLabel *label : changed.findChildren<QLabel *>())
        if (label->text() == u"Cycle time median 2.0h, was 1.0h")
            worseText = label;
    ASSERT_TRUE(worse && worseText);
    // The middle of the first line of text is the label's top, plus the inset of its contents,
    // plus half a line. Measuring from the label's own middle would be wrong as soon as the text
    // wraps.
    const int firstLineMiddle = worseText->y() + worseText->contentsRect().top() + worseText->fontMetrics().height() / 2;
    EXPECT_LE(std::abs(worse->geometry().center().y() - firstLineMiddle), 1);

    SizeRiskSection size;
    OrgMetrics metrics = withOneLargePullRequest(900);
    // The section shows the figures it is given, so the median is set here and would not follow
    // from the one pull request.
    metrics.prSize.median = 900;
    size.setMetrics(metrics);
    EXPECT_EQ(size.tiles()->tiles().size(), 3);
    EXPECT_EQ(size.largestTexts(), QStringList{"900 | Move storage | api#9 | Merged without review"});
    QSignalSpy opened(&size, &SizeRiskSection::pullRequestRequested);
    size.pressLargest(0);
    ASSERT_EQ(opened.size(), 1);

    // A row of the largest is as tall and as wide as the labels in it need.
    size.resize(700, 600);
    size.show();
    QCoreApplication::processEvents();
    QWidget *row = size.findChild<QWidget *>(QStringLiteral("largestRow"));
    ASSERT_NE(row, nullptr);
    // The row must not be squeezed below what its layout needs; the next check makes sure that it
    // also stretches with the section.
    EXPECT_GE(row->width(), row->layout()->minimumSize().width());
    EXPECT_GT(row->width(), 300) << "the row takes the section's width";
    for (const QLabel *label : row->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            EXPECT_GE(label->height(), label->fontMetrics().height()) << label->text().toStdString();
        }
    }
}

TEST_F(InsightsViewsTest, TheOverviewSectionsSetNamesFiguresAndMarksAsTheyRead)
{
    GoalsSection goals;
    goals.setResults({{"Cycle time", "≤ 1d", "2d", false, "1d", GoalDrill::CycleTime}});
    const QLabel *name = goals.findChild<QLabel *>(QStringLiteral("goalName"));
    const QLabel *actual = goals.findChild<QLabel *>(QStringLiteral("goalActual"));
    ASSERT_TRUE(name && actual);
    EXPECT_EQ(name->font().weight(), QFont::Medium);
    EXPECT_EQ(actual->text(), QStringLiteral("2d against ≤ 1d"));
    // With digits of one width, figures do not shift sideways when a number changes.
    EXPECT_TRUE(digitsOfOneWidth(actual->font()));

    SizeRiskSection size;
    OrgMetrics metrics = withOneLargePullRequest(1457);
    // Set by hand, since withOneLargePullRequest leaves the risks empty and without one there
    // would be no "riskRushed" label to look at.
    metrics.repoRisks = {{QStringLiteral("acme/api"), 1, metrics.prSize.large, 1457}};
    size.setMetrics(metrics);
    size.resize(900, 600);
    size.show();
    QCoreApplication::processEvents();

    const QLabel *heading = size.findChild<QLabel *>(QStringLiteral("largestHeading"));
    const QLabel *figure = size.findChild<QLabel *>(QStringLiteral("largestSize"));
    const QLabel *title = size.findChild<QLabel *>(QStringLiteral("largestTitle"));
    const QLabel *where = size.findChild<QLabel *>(QStringLiteral("largestWhere"));
    const QLabel *rushed = size.findChild<QLabel *>(QStringLiteral("riskRushed"));
    // Checked together, because the expectations below dereference all five.
    ASSERT_TRUE(heading && figure && title && where && rushed);
    EXPECT_EQ(heading->font().weight(), QFont::Medium);
    EXPECT_TRUE(digitsOfOneWidth(figure->font()));
    EXPECT_EQ(title->text(), QStringLiteral("Move storage")) << "a short title is shown whole";
    // Only the size is in the smaller callout text; the title and where it lives read as body text.
    EXPECT_EQ(figure->font().pointSizeF(), theme::font(TextStyle::Callout).pointSizeF());
    EXPECT_EQ(title->font().pointSizeF(), theme::font(TextStyle::Body).pointSizeF());
    EXPECT_EQ(where->font().pointSizeF(), theme::font(TextStyle::Body).pointSizeF());
    // Where the pull request lives follows its title; the room left over is at the row's end.
    EXPECT_LE(where->x() - (title->x() + title->width()), 8 + 2);
    // The section is 900 wide. Ending before 600 means the label sits after the title and was not
    // pushed to the right edge.
    EXPECT_LT(where->geometry().right(), 600);
    // Compared with the written-out colour and not with a theme constant, so a change of shade in
    // the theme shows up here.
    EXPECT_EQ(rushed->palette().color(QPalette::WindowText), QColor(208, 59, 59));
}

TEST_F(InsightsViewsTest, TheCadenceEditorStoresOnlyWhatDiffersFromTheDefault)
{
    RecapCadenceEditor editor(*m_configs, acme);
    EXPECT_EQ(editor.choices(), (QStringList{"Week", "2 weeks", "3 weeks", "4 weeks", "6 weeks"}));
    editor.setDays(10);
    // Ten days is not one of the five choices offered, so it is stored and the picker gains an
    // entry of its own for it.
    EXPECT_EQ(config().get<RecapSettings>().recap->days, 10);
    EXPECT_EQ(editor.choices().last(), QStringLiteral("10 days"));
    // 14 days from 5 January 2026 is the default. A cadence equal to it is removed from the
    // settings and not written out.
    editor.setDays(14);
    EXPECT_FALSE(config().get<RecapSettings>().recap) << "back to the default: nothing stored";
    editor.setAnchorDay(QDate(2026, 2, 2));
    ASSERT_TRUE(config().get<RecapSettings>().recap);
    // The picker gives a date and the setting holds a moment, the start of that day in local time.
    EXPECT_EQ(config().get<RecapSettings>().recap->anchor, QDate(2026, 2, 2).startOfDay());
    // Only the anchor differs from the default at this point, so putting it back removes the
    // setting again.
    editor.setAnchorDay(QDate(2026, 1, 5));
    EXPECT_FALSE(config().get<RecapSettings>().recap);
}

TEST_F(InsightsViewsTest, TheCadenceEditorShowsAndStepsTheCadence)
{
    RecapCadenceEditor editor(*m_configs, acme);
    QComboBox *every = editor.everyPicker();
    QSpinBox *days = editor.daysStepper();
    EXPECT_EQ(every->currentText(), QStringLiteral("2 weeks")) << "nothing stored: the default";
    EXPECT_EQ(days->text(), QStringLiteral("14 days"));
    EXPECT_EQ(editor.anchorPicker()->date(), QDate(2026, 1, 5));

    // Setting the index in code does not send activated(), which Qt keeps for a choice made by the
    // user, so the signal is sent by hand. Index 2 is "3 weeks", hence 21 days.
    every->setCurrentIndex(2);
    Q_EMIT every->activated(2);
    EXPECT_EQ(config().get<RecapSettings>().recap->days, 21);
    EXPECT_EQ(days->text(), QStringLiteral("21 days"));

    // A cadence set elsewhere shows at once; one of none of the five lengths gets its own option.
    metricssettings::updateRecapCadence(*m_configs, acme, [](RecapCadence &cadence) { cadence.days = 10; });
    EXPECT_EQ(editor.choices().size(), 6);
    EXPECT_EQ(every->currentText(), QStringLiteral("10 days"));
    // Four steps from 10 reach 14. That is the default, so the extra "10 days" choice disappears
    // and so does the stored setting.
    for (int step = 0; step < 4; ++step)
        days->stepUp();
    EXPECT_EQ(editor.choices().size(), 5) << "14 is one of the five";
    EXPECT_EQ(every->currentText(), QStringLiteral("2 weeks"));
    EXPECT_FALSE(config().get<RecapSettings>().recap) << "back to the default";

    // The stepper runs from 1 to 90. At either end a further step changes neither the box nor the
    // stored value.
    days->setValue(1);
    days->stepDown();
    EXPECT_EQ(days->text(), QStringLiteral("1 days"));
    EXPECT_EQ(config().get<RecapSettings>().recap->days, 1);
    days->setValue(90);
    days->stepUp();
    EXPECT_EQ(config().get<RecapSettings>().recap->days, 90);

    editor.anchorPicker()->setDate(QDate(2026, 3, 2));
    EXPECT_EQ(config().get<RecapSettings>().recap->anchor, QDate(2026, 3, 2).startOfDay()) << "the start of the day";
}

TEST_F(InsightsViewsTest, TheMeasurableEditorAddsToTheGoalsScorecard)
{
    // One goal and no stored scorecard, so the scorecard in use is a single derived row. Saving a
    // new measurable must store that row as well, or it would vanish as soon as a stored list
    // replaced the derived one.
    metricssettings::updateGoals(*m_configs, acme, QString(), [](MetricGoals::Targets &t) { t.cycleTimeHours = 24; });
    MeasurableEditor editor(*m_configs, m_orgs, acme, std::nullopt, ScorecardCadence::Weekly);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Add Measurable"));
    EXPECT_FALSE(editor.canSave()) << "no name and no metric";
    EXPECT_TRUE(editor.footerText().startsWith(QStringLiteral("You enter it each week")));
    // With no name typed, choosing a metric fills in its title, its direction and its unit. The
    // next choice replaces them again, so an automatic name does not get stuck.
    editor.chooseMetric(ScorecardMetric::Answered);
    EXPECT_EQ(editor.draft().name, QStringLiteral("Review requests answered"));
    EXPECT_EQ(editor.draft().comparison, MeasurableComparison::AtLeast);
    EXPECT_EQ(editor.targetUnitText(), QStringLiteral("%"));
    editor.chooseMetric(ScorecardMetric::Throughput);
    EXPECT_EQ(editor.targetUnitText(), QStringLiteral("PRs a week"));
    EXPECT_EQ(editor.draft().comparison, MeasurableComparison::AtLeast);
    editor.setTarget(QStringLiteral("12"));
    editor.setName(QStringLiteral("   "));
    ASSERT_TRUE(editor.canSave()) << "a blank name takes the metric's title";
    editor.save();
    const QList<Measurable> stored = *config().get<ScorecardSettings>().scorecard;
    ASSERT_EQ(stored.size(), 2) << "the goal's row and the new one";
    // The goal's row has an id derived from a fixed text, so the stored row is recognisably the
    // derived one and not a new measurable with a random id.
    EXPECT_EQ(stored[0].id, Measurable::stableUuid(QStringLiteral("|cycleTime")));
    EXPECT_EQ(stored[1].name, QStringLiteral("PRs merged"));
    EXPECT_EQ(stored[1].target, 12);

    // Passing a measurable in place of nullopt makes the editor edit it, which changes the title
    // and adds the Delete button.
    MeasurableEditor again(*m_configs, m_orgs, acme, stored[1], ScorecardCadence::Weekly);
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Edit Measurable"));
    QPushButton *remove = nullptr;
    for (QPushButton *button : again.findChildren<QPushButton *>())
        if (button->text() == u"Delete")
            remove = button;
    ASSERT_NE(remove, nullptr) << "an edited measurable can be deleted";
    EXPECT_EQ(remove->palette().color(QPalette::ButtonText), theme::color(ThemeColor::Red)) << "drawn as destructive";
    // The two editors are compared with each other, so the check stays valid when a button common
    // to both is added.
    EXPECT_EQ(editor.findChildren<QPushButton *>().size(), again.findChildren<QPushButton *>().size() - 1)
        << "a new measurable has no Delete";
    again.deleteMeasurable(true);
    EXPECT_EQ(config().get<ScorecardSettings>().scorecard->size(), 1);
}

TEST_F(InsightsViewsTest, TheMeasurableEditorsTeamAndOwnerFollowASnapshotThatArrivesWhileItIsOpen)
{
    const QString other = QStringLiteral("other");
    OrgSnapshot snapshot = *m_orgs.snapshot(acme);
    // Filed under another login, whose snapshot is written here but not loaded. SetUp has loaded
    // acme's already, so with that one the editor would open with its lists filled.
    snapshot.orgLogin = other;
    files::writeAtomically(OrgStore::snapshotPath(other), json::encode(snapshot));
    Measurable kept = scorecard::blank(ScorecardCadence::Weekly);
    kept.name = QStringLiteral("Spend");
    kept.owner = QStringLiteral("gone"); // a member who left stays chosen
    MeasurableEditor editor(*m_configs, m_orgs, other, kept, ScorecardCadence::Weekly);
    auto *team = editor.findChild<QComboBox *>(QStringLiteral("team"));
    auto *owner = editor.findChild<QComboBox *>(QStringLiteral("owner"));
    ASSERT_NE(team, nullptr);
    ASSERT_NE(owner, nullptr);
    const auto texts = [](const QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out.append(box->itemText(i));
        return out;
    };
    EXPECT_EQ(texts(team), QStringList{QStringLiteral("The whole org")}) << "no snapshot: no divider";
    EXPECT_EQ(texts(owner), (QStringList{QStringLiteral("No one"), QStringLiteral("gone")}));

    // Loaded while the editor is open: its boxes have to follow the store's news without being
    // made again.
    async::runToCompletion(m_orgs.loadSnapshot(other));
    ASSERT_NE(m_orgs.snapshot(other), nullptr);
    // Sorted by name without regard to case, equal names in the snapshot's order, after a divider.
    EXPECT_EQ(texts(team), (QStringList{"The whole org", "", "Alpha", "alpha", "beta"}));
    // The empty text is the divider. "gone" is no member of the snapshot and stays at the end,
    // because dropping it would change the measurable's owner merely by opening the editor.
    EXPECT_EQ(texts(owner), (QStringList{"No one", "", "Ann Lee", "bob", "gone"}));
    EXPECT_EQ(owner->currentText(), QStringLiteral("gone"));
    EXPECT_EQ(editor.draft().owner, QStringLiteral("gone"));
}

TEST_F(InsightsViewsTest, TheMeasurableEditorsTargetIsASegmentedChoice)
{
    MeasurableEditor editor(*m_configs, m_orgs, acme, std::nullopt, ScorecardCadence::Weekly);
    auto *target = editor.findChild<SegmentedPicker *>();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->labels(), (QStringList{"At least", "At most"}));
    EXPECT_EQ(target->currentIndex(), 0) << "a new measurable starts at least";

    // Clicks the segment itself, so the way from the picker to the draft is covered and not only
    // the draft's setter.
    target->segment(1)->click();
    EXPECT_EQ(editor.draft().comparison, MeasurableComparison::AtMost);
    target->segment(0)->click();
    EXPECT_EQ(editor.draft().comparison, MeasurableComparison::AtLeast);
    // A metric where less is better turns the choice over, and the segments show it.
    editor.chooseMetric(ScorecardMetric::CycleTime);
    EXPECT_EQ(editor.draft().comparison, MeasurableComparison::AtMost);
    EXPECT_EQ(target->currentIndex(), 1);
}

// A sheet taller than its sections need (a built-in metric hides two rows): the room left goes
// below them, above the buttons, and each section keeps its own height.
TEST_F(InsightsViewsTest, TheMeasurableEditorsSpareRoomGoesAboveItsButtons)
{
    MeasurableEditor editor(*m_configs, m_orgs, acme, std::nullopt, ScorecardCadence::Weekly);
    editor.chooseMetric(ScorecardMetric::CycleTime);
    // Taller than the sections need, which the assertion further down confirms; without room to
    // spare the test would prove nothing.
    editor.resize(480, 760);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ASSERT_GT(editor.height(), editor.sizeHint().height());
    const QList<QGroupBox *> sections = editor.findChildren<QGroupBox *>();
    ASSERT_EQ(sections.size(), 4);
    for (QGroupBox *section : sections) {
        // Sections with wrapped notes are as tall as their width makes them.
        const int own = section->hasHeightForWidth() ? section->heightForWidth(section->width()) : section->sizeHint().height();
        EXPECT_EQ(section->height(), own) << section->title().toStdString();
    }
    QPushButton *cancel = nullptr;
    for (QPushButton *button : editor.findChildren<QPushButton *>())
        if (button->text() == u"Cancel")
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    // More than 10 pixels between the last section and the buttons, more than ordinary spacing
    // would explain.
    EXPECT_GT(cancel->y(), sections.last()->geometry().bottom() + 10) << "the spare room stands above the buttons";
}

// The delete question names the measurable in the box itself, says what goes with it, and
// offers "Delete Measurable" beside Cancel; a name is shown as typed, never as markup.
TEST_F(InsightsViewsTest, TheDeleteQuestionNamesTheMeasurableInTheBox)
{
    struct Case
    {
        QString name;
        int values;
        QString message;
    };
    const QList<Case> cases{
        {QStringLiteral("Cycle time"), 3, QStringLiteral("It comes off the scorecard for everyone in acme, with the 3 values entered for it.")},
        {QStringLiteral("<b>AWS</b> costs"), 0, QStringLiteral("It comes off the scorecard for everyone in acme.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Measurable measurable = scorecard::blank(ScorecardCadence::Weekly);
        measurable.name = c.name;
        // Gives the values keys from 2026-01-05 on, one a day. The pattern has room for one digit,
        // so it makes proper dates for up to five values.
        for (int i = 0; i < c.values; ++i)
            measurable.values.insert(QStringLiteral("2026-01-0%1").arg(i + 5), i);
        // The box has no parent here, so the test owns it and the unique_ptr deletes it. It is
        // looked at without being shown, since a modal box would wait for an answer.
        const std::unique_ptr<QMessageBox> question(MeasurableEditor::deleteQuestion(measurable, acme, nullptr));
        EXPECT_EQ(question->text(), QStringLiteral("Delete ") + c.name + u'?');
        EXPECT_EQ(question->windowTitle(), question->text());
        // Left to guess, Qt would take the name with the <b> in it for rich text and swallow the
        // tags.
        EXPECT_EQ(question->textFormat(), Qt::PlainText);
        EXPECT_EQ(question->informativeText(), c.message);
        QStringList buttons;
        for (QAbstractButton *button : question->buttons())
            buttons.append(button->text());
        // The order of a message box's buttons depends on the platform's style, so the texts are
        // sorted before comparing.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Delete Measurable")}));
    }
}

TEST_F(InsightsViewsTest, TheMeasurableEditorsNotesGrowFromOneLineToFour)
{
    MeasurableEditor editor(*m_configs, m_orgs, acme, std::nullopt, ScorecardCadence::Weekly);
    editor.show();
    auto *notes = editor.findChild<QPlainTextEdit *>(QStringLiteral("notes"));
    ASSERT_NE(notes, nullptr);
    const int line = notes->fontMetrics().lineSpacing();
    // The height of the empty field, frame and margins included, is the base; each further line
    // must add exactly one line spacing.
    const int empty = notes->height();
    struct Case
    {
        const char *name;
        QString text;
        int linesMore;
    };
    // `linesMore` counts the lines beyond the first and stops at 3. The last case checks that the
    // field shrinks again and does not keep the tallest height it had.
    const QList<Case> cases{
        {"one line", QStringLiteral("From the bill"), 0},
        {"three lines", QStringLiteral("a\nb\nc"), 2},
        {"four lines", QStringLiteral("a\nb\nc\nd"), 3},
        {"eight lines stop at four", QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh"), 3},
        {"emptied again", QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notes->setPlainText(c.text);
        EXPECT_EQ(notes->height(), empty + c.linesMore * line);
        // Fewer than four line breaks mean at most four lines, which fit without a bar. The case
        // with eight lines has seven breaks and needs it.
        EXPECT_EQ(notes->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff, c.text.count(u'\n') < 4)
            << "a bar only once it holds more than four lines";
    }
    EXPECT_LT(empty, 2 * line + 20) << "an empty field is one line tall";
}

TEST_F(InsightsViewsTest, TheDigestGathersTheWeekAndTheTeamsGoals)
{
    PeopleDatesStore peopleDates(*m_database);
    const digestsheet::Stores stores{m_metrics, m_issues, nullptr, peopleDates, *m_configs, m_orgs, m_hidden};
    const QDateTime now = QDateTime::currentDateTime();
    // Nothing has been loaded for acme yet, so the digest must say so and not report a week of
    // zeros.
    EXPECT_EQ(digestsheet::digestText(stores, acme, std::nullopt, now), QStringLiteral("No metrics yet."));

    MetricsHistory history = MetricsHistory::empty(acme, now.addDays(-60));
    history.syncedAt = now;
    for (int n = 0; n < 4; ++n) {
        // Merged 1 to 4 days ago, so all four fall in the week, each after 30 hours. Odd ones are
        // ann's and even ones bob's, which leaves the web team with two.
        const MetricPullRequest pr = merged(QStringLiteral("PR_%1").arg(n), now.addDays(-1 - n), 30, n % 2 ? "ann" : "bob");
        history.pullRequests.insert(pr.id, pr);
    }
    files::writeAtomically(MetricsStore::cachePath(acme), json::encode(history));
    async::runToCompletion(m_metrics.load(acme));
    metricssettings::updateGoals(*m_configs, acme, QString(), [](MetricGoals::Targets &t) {
        t.cycleTimeHours = 48;
        t.mergedPerWeek = 3;
    });
    // The team sets a cycle time only. Its other goals are therefore the organisation's, among
    // them the 3 merges a week.
    metricssettings::updateGoals(*m_configs, acme, QStringLiteral("web"), [](MetricGoals::Targets &t) { t.cycleTimeHours = 24; });

    const QString whole = digestsheet::digestText(stores, acme, std::nullopt, now);
    EXPECT_TRUE(whole.startsWith(QStringLiteral("# acme: the week to "))) << "not in the organisation list: the login";
    EXPECT_TRUE(whole.contains(QStringLiteral("- 4 PRs merged, 0 the week before\n")));
    // The same 30 hours meet the organisation's 48, written as 2.0d, and miss the team's 24
    // further down.
    EXPECT_TRUE(whole.contains(QStringLiteral("- Goal, cycle time: 30h against ≤ 2.0d (on track)")));
    EXPECT_TRUE(whole.contains(QStringLiteral("- Goal, prs merged: 4 against ≥ 3 a week (on track)")));

    // The web team (ann): its own cycle-time goal, the organisation's for the rest.
    const QString team = digestsheet::digestText(stores, acme, m_orgs.snapshot(acme)->teams[0], now);
    EXPECT_TRUE(team.contains(QStringLiteral("- 2 PRs merged, 0 the week before\n")));
    EXPECT_TRUE(team.contains(QStringLiteral("- Goal, cycle time: 30h against ≤ 24h (off track)")));
    // Only ann's two pull requests count for the team, measured against a goal taken over from the
    // organisation.
    EXPECT_TRUE(team.contains(QStringLiteral("- Goal, prs merged: 2 against ≥ 3 a week (off track)")));
}

} // namespace

TEST_F(InsightsViewsTest, TheRecapsRowsOpenTheirIssueAndTheirPullRequestsUnderAPinnedHeader)
{
    const recap::Period last = recap::period(RecapCadence{}, QDateTime::currentDateTime(), -1);
    IssueHistory history;
    history.orgLogin = acme;
    history.coveredFrom = last.start.addDays(-60);
    // zed is not in the organisation's snapshot, so the row has to manage without a name or a
    // picture from there.
    IssueRecord shipped = closed("i1", last.start.addDays(1), {"feature"}, {"ann", "zed"});
    shipped.issueType = QStringLiteral("Bug");
    shipped.author = QStringLiteral("bob");
    IssueLinkedPullRequest merged;
    merged.number = 41;
    merged.url = LazyUrl(QStringLiteral("https://github.com/acme/app/pull/41"));
    merged.mergedAt = last.start.addDays(1);
    IssueLinkedPullRequest abandoned;
    abandoned.number = 40;
    abandoned.url = LazyUrl(QStringLiteral("https://github.com/acme/app/pull/40"));
    // The one without a merge date comes first, so a row that simply took the first linked pull
    // request would show number 40.
    shipped.linkedPullRequests = {abandoned, merged};
    for (const IssueRecord &i : {shipped, closed("i3", last.start.addDays(3), {}, {}, QStringLiteral("NOT_PLANNED"))})
        history.issues.insert(i.id, i);
    m_issues.setHistory(history);

    QList<DetailSelection> opened;
    QList<QUrl> browsed;
    claude::ClaudeRunner runner{{}};
    RecapPage page({m_issues, *m_configs, m_orgs, &m_auth, m_preferences}, {}, runner, acme, QString(),
                   [&opened](const DetailSelection &s) { opened.append(s); });
    // Puts a recorder in place of the browser, so that a click on a link is noted and nothing is
    // opened.
    page.list()->setOpenUrl([&browsed](const QUrl &url) { browsed.append(url); });
    // Only 220 pixels high, so that four rows do not fit and the scrolling at the end has some way
    // to go.
    page.resize(900, 220);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ClosedIssuesModel *model = page.model();

    struct Row
    {
        ClosedIssuesModel::Entry::Kind kind;
        QString text;
    };
    QList<Row> rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows.append({model->entryAt(r)->kind, model->entryAt(r)->text});
    using Kind = ClosedIssuesModel::Entry::Kind;
    // A heading with the completed issue under it, then a heading with the one closed as not
    // planned.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].kind, Kind::Heading);
    EXPECT_EQ(rows[1].kind, Kind::Issue);
    EXPECT_EQ(rows[2].text, QStringLiteral("Closed as not planned"));
    EXPECT_TRUE(model->entryAt(0)->swatch) << "a category's heading shows its colour";
    EXPECT_FALSE(model->entryAt(2)->swatch) << "the not-planned block has none";

    // Taken from the model's current rows, so it is used only before the grouping changes at the
    // end and the rows are made again.
    const ClosedIssuesModel::Entry *row = model->entryAt(1);
    EXPECT_TRUE(row->completed);
    EXPECT_FALSE(model->entryAt(3)->completed);
    EXPECT_EQ(row->caption, (QStringList{"app#1", "· Bug", "· opened by bob"}));
    ASSERT_EQ(row->merged.size(), 1) << "a pull request closed without merging is no link";
    EXPECT_EQ(row->merged.first().number, 41);
    ASSERT_EQ(row->people.size(), 2);
    EXPECT_EQ(row->people[0].name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(row->people[1].avatarUrl, QUrl(QStringLiteral("https://github.com/zed.png?size=64")))
        << "someone outside the organisation gets GitHub's picture of the login";
    EXPECT_FALSE(row->when.isEmpty());

    // Clicks where a user clicks: the pull request's link, the caption beside it, the title.
    ClosedIssuesList *list = page.list();
    EXPECT_LT(list->verticalScrollBar()->sizeHint().width(), 14) << "its scroll bar is flat, as the other pages' are";
    const QRect rect = list->visualRect(model->index(1, 0));
    // Asks the delegate where it puts each part of the row, so that the clicks below follow the
    // layout and need no fixed coordinates.
    const ClosedIssuesDelegate::Geometry g = list->delegate()->geometry(rect, *row, true);
    ASSERT_EQ(g.links.size(), 1);
    EXPECT_LE(g.titleLines.size(), 2);
    QTest::mouseMove(list->viewport(), g.title.center());
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::PointingHandCursor) << "a title opens its issue";
    // Two pixels in from the caption's left edge, because the pull request's link shares the row
    // and the caption's middle might fall on it.
    QTest::mouseMove(list->viewport(), QPoint(g.caption.left() + 2, g.caption.center().y()));
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::ArrowCursor);
    // The link must go to the browser alone. If the row took the click too, `opened` would no
    // longer be empty.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, g.links.first().center());
    EXPECT_EQ(browsed, QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/app/pull/41"))});
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(g.caption.left() + 2, g.caption.center().y()));
    EXPECT_TRUE(opened.isEmpty()) << "the caption opens nothing";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, g.title.center());
    ASSERT_EQ(opened.size(), 1);
    const auto *reference = opened.first().as<IssueReferenceSelection>();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->reference.id, QStringLiteral("i1"));

    // The header stays where it is while the list scrolls under it.
    ASSERT_NE(page.pinnedHeader(), nullptr);
    const QPoint headerAt = page.pinnedHeader()->mapTo(&page, QPoint(0, 0));
    // Scrolls to the very end. The check on the maximum that follows matters, since a list without
    // any scrolling would keep its header in place by default.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the list is taller than the page";
    EXPECT_EQ(page.pinnedHeader()->mapTo(&page, QPoint(0, 0)), headerAt);
    EXPECT_TRUE(page.pinnedHeader()->isVisible());

    // Grouped by person, the headings have no colour.
    page.setGrouping(recap::Grouping::Person);
    EXPECT_FALSE(page.model()->entryAt(0)->swatch);
}


namespace {

//! A history of `count` issues closed an hour apart from the start of the last whole period.
IssueHistory closedInLastPeriod(int count)
{
    // Issue n closes n hours after the period starts. The default period of 14 days has room for
    // 335 of them before its end; more would run into the next period and be missing from the
    // page. They all carry the label "bug" and belong to ann.
    const recap::Period last = recap::period(RecapCadence{}, QDateTime::currentDateTime(), -1);
    IssueHistory history;
    history.orgLogin = acme;
    history.coveredFrom = last.start.addDays(-60);
    for (int n = 1; n <= count; ++n) {
        const IssueRecord issue = closed(QStringLiteral("i%1").arg(n), last.start.addSecs(3600 * n), {"bug"});
        history.issues.insert(issue.id, issue);
    }
    return history;
}

//! A Recap page over `stores`, shown in a window of its own.
std::unique_ptr<RecapPage> shownRecap(RecapPage::Stores stores, claude::ClaudeRunner &runner)
{
    // The empty functions mean that this page offers no notes services and opens no issues. The
    // runner is passed in by the caller and has to outlive the page, so the tests declare it
    // first.
    auto page = std::make_unique<RecapPage>(stores, std::function<NotesSheet::Services()>(), runner, acme, QString(),
                                            std::function<void(const DetailSelection &)>());
    page->resize(900, 500);
    page->show();
    // An expectation and not an assertion, because a fatal assertion can be used only in functions
    // that return nothing.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    return page;
}

} // namespace

TEST_F(InsightsViewsTest, ARecapSyncStartingOrEndingLeavesTheRowsAsTheyAreAndAChangedHistoryRebuildsThem)
{
    IssueHistory history = closedInLastPeriod(3);
    m_issues.setHistory(history);

    claude::ClaudeRunner runner{{}};
    const std::unique_ptr<RecapPage> shown = shownRecap({m_issues, *m_configs, m_orgs, &m_auth, m_preferences}, runner);
    RecapPage &page = *shown;
    QApplication::processEvents();
    ASSERT_EQ(page.model()->rowCount(), 4) << "a heading and its three issues";
    // Attached once the page has settled, so that the reset from filling the rows for the first
    // time is not counted.
    QSignalSpy resets(page.model(), &QAbstractItemModel::modelReset);

    // The page's own sync starts in the turn that makes it: the rows are not made a second time.
    Q_EMIT m_issues.syncingChanged();
    // Sent twice, as at the start and the end of a sync, with no sync running and the history
    // untouched.
    Q_EMIT m_issues.syncingChanged();
    QApplication::processEvents();
    // The second round handles whatever the first one queued, so a rebuild that was put off for a
    // turn would still be seen.
    QApplication::processEvents();
    EXPECT_EQ(resets.count(), 0);

    // What a sync brings comes as a change of the history, and that rebuilds them.
    history = closedInLastPeriod(4);
    // One issue more than before, which makes five rows with the heading. The count of resets is
    // only a lower bound, as more than one is no error here.
    m_issues.setHistory(history);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_GE(resets.count(), 1);
    EXPECT_EQ(page.model()->rowCount(), 5);
}

TEST_F(InsightsViewsTest, TheRecapsRowsAreLaidOutOncePerWidthThroughLayoutsPaintsAndHovers)
{
    IssueHistory history = closedInLastPeriod(40);
    // Every fifth title is long enough to wrap onto a second line.
    for (int n = 5; n <= 40; n += 5)
        history.issues[QStringLiteral("i%1").arg(n)].title
            = QStringLiteral("A long title that goes on about the thing it fixes ").repeated(6);
    m_issues.setHistory(history);

    claude::ClaudeRunner runner{{}};
    const std::unique_ptr<RecapPage> shown = shownRecap({m_issues, *m_configs, m_orgs, &m_auth, m_preferences}, runner);
    RecapPage &page = *shown;
    ClosedIssuesList *list = page.list();
    // The list lays its rows out a batch a turn; the scroll bar that comes with the last batch
    // narrows it once more.
    const auto settled = [list] {
        // Waits until a pause of 30 ms brings no further layouts. Starting at -1, which no count
        // can equal, makes sure of at least one pause.
        int before = -1;
        while (list->delegate()->layouts() != before) {
            before = list->delegate()->layouts();
            QTest::qWait(30);
        }
    };
    settled();
    ClosedIssuesModel *model = page.model();
    ClosedIssuesDelegate *delegate = list->delegate();
    ASSERT_EQ(model->rowCount(), 41) << "a heading and its forty issues";

    // What a kept row's geometry says is what laying the row out afresh says, wherever it is.
    const auto sameAsFresh = [&] {
        // Gives the first row whose kept geometry differs from a fresh one, or -1 when they all
        // agree, so a failure names the row.
        for (int r = 0; r < model->rowCount(); ++r) {
            const QRect rect = list->visualRect(model->index(r, 0));
            const ClosedIssuesDelegate::Geometry kept = delegate->geometryAt(rect, model->index(r, 0));
            const ClosedIssuesDelegate::Geometry fresh = delegate->geometry(rect, *model->entryAt(r), model->showsDay());
            if (kept.title != fresh.title || kept.titleLines != fresh.titleLines || kept.caption != fresh.caption
                || kept.when != fresh.when || kept.avatars != fresh.avatars || kept.name != fresh.name)
                return r;
        }
        return -1;
    };
    EXPECT_EQ(sameAsFresh(), -1);
    // Row 0 is the heading, so row 5 is issue i5, the first with a long title.
    const ClosedIssuesDelegate::Geometry wrapped = delegate->geometryAt(list->visualRect(model->index(5, 0)), model->index(5, 0));
    EXPECT_EQ(wrapped.titleLines.size(), 2) << "a long title takes two lines";
    // U+2026 is the ellipsis: a title longer than two lines is cut there and does not take a
    // third.
    EXPECT_TRUE(wrapped.titleLines.last().endsWith(QChar(0x2026)));

    // Painting, hovering and scrolling lay nothing out again.
    const int laidOut = delegate->layouts();
    // The count is read before any painting is forced, and it is what the steps below are held to.
    EXPECT_GE(laidOut, model->rowCount()) << "every row was laid out for the list's layout";
    list->viewport()->repaint();
    // Moves over the first seven issues, since a hover repaints a row and asks for its geometry.
    for (int r = 1; r < 8; ++r)
        QTest::mouseMove(list->viewport(), list->visualRect(model->index(r, 0)).center());
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    list->viewport()->repaint();
    EXPECT_EQ(delegate->layouts(), laidOut);

    // Another width wraps the titles again, to that width.
    page.resize(600, 500);
    // The new width sets off batches of layouts again, and the comparisons need them finished.
    settled();
    list->viewport()->repaint();
    // The kept geometry belongs to one width, so a narrower page must lay the rows out again; rows
    // kept from the old width would run past the edge.
    EXPECT_GT(delegate->layouts(), laidOut);
    EXPECT_EQ(sameAsFresh(), -1);
    const int atNewWidth = delegate->layouts();
    list->viewport()->repaint();
    EXPECT_EQ(delegate->layouts(), atNewWidth);

    // Rows set again are laid out again: another grouping's rows are not the last ones.
    page.setGrouping(recap::Grouping::Person);
    QApplication::processEvents();
    // The rows' positions stay the same after regrouping, so geometry kept by position alone would
    // pass for valid. The comparison below checks that it was made again.
    EXPECT_EQ(model->headings(), QStringList{"Ann Lee 40"});
    EXPECT_EQ(sameAsFresh(), -1);
}

// Every text of a row is drawn from a line kept for it: the first paint of rows never painted
// shapes their texts once, and a repaint (a scroll back, Home after End) shapes none again.
TEST_F(InsightsViewsTest, TheRecapsRowsAreDrawnFromKeptLinesSoARepaintShapesNothing)
{
    IssueHistory history = closedInLastPeriod(30);
    // Texts of this test alone, so that no line kept by another stands in for them.
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    // Goes through the history by reference and changes the issues in place. Both texts hold the
    // issue's id as well as the mark, so no two rows can share a line.
    for (IssueRecord &issue : history.issues) {
        issue.title = QStringLiteral("Keep the lines of ") + issue.id + u' ' + mark;
        issue.author = QStringLiteral("author-") + issue.id + u'-' + mark;
    }
    m_issues.setHistory(history);

    claude::ClaudeRunner runner{{}};
    const std::unique_ptr<RecapPage> shown = shownRecap({m_issues, *m_configs, m_orgs, &m_auth, m_preferences}, runner);
    ClosedIssuesList *list = shown->list();
    // Gives the list 200 ms of event loop to finish laying out its rows in batches before lines
    // are counted.
    for (int round = 0; round < 10; ++round)
        QTest::qWait(20);
    ASSERT_GT(shown->model()->rowCount(), 20);
    // Counts the lines made by one repaint. repaint() paints before it returns, so the difference
    // belongs to that paint.
    const auto linesOfAPaint = [list] {
        const std::int64_t before = keptext::linesMade();
        list->viewport()->repaint();
        return keptext::linesMade() - before;
    };
    // Counts the issue rows that are at least partly in view; headings are left out because they
    // have no issue.
    const auto shownIssues = [list] {
        int rows = 0;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->issueAt(r) && list->viewport()->rect().intersects(list->visualRect(list->model()->index(r, 0))))
                ++rows;
        return rows;
    };

    const std::int64_t beforeEnd = keptext::linesMade();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    list->viewport()->repaint();
    const int atTheEnd = shownIssues();
    ASSERT_GT(atTheEnd, 2);
    // Each issue row kept its title and its "opened by" at least.
    EXPECT_GE(keptext::linesMade() - beforeEnd, 2 * atTheEnd) << "the rows at the end are painted from lines made for them";
    // The same rows once more: with each text taken from its kept line, the counter must not move
    // at all.
    EXPECT_EQ(linesOfAPaint(), 0) << "painted again, nothing is shaped";
    list->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    // The number is not used here. This only paints the rows at the top, so that lines made for
    // them have their chance to push out those of the rows at the end.
    linesOfAPaint();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_EQ(linesOfAPaint(), 0) << "End again after Home shapes nothing";
}

TEST_F(InsightsViewsTest, TheMeasurableEditorHidesTheUnitAndCurrencyRowsWholeForABuiltInMetric)
{
    MeasurableEditor editor(*m_configs, m_orgs, acme, std::nullopt, ScorecardCadence::Weekly);
    editor.show();
    // Looks at the labels and not the fields, since hiding a field alone would leave its label
    // standing in the form.
    const auto shownLabels = [&editor] {
        QStringList shown;
        for (const QLabel *label : editor.findChildren<QLabel *>())
            if (label->isVisible() && (label->text() == u"Unit" || label->text() == u"Currency"))
                shown.append(label->text());
        return shown;
    };
    // Only the unit is asked for here: the currency has no meaning while the unit is a number.
    EXPECT_EQ(shownLabels(), QStringList{QStringLiteral("Unit")}) << "entered by hand, as a number";
    editor.chooseMetric(ScorecardMetric::Throughput);
    EXPECT_TRUE(shownLabels().isEmpty()) << "no label left without its field";
    // Back to a value entered by hand, which has to bring the unit's row back.
    editor.chooseMetric(std::nullopt);
    EXPECT_EQ(shownLabels(), QStringList{QStringLiteral("Unit")});
}

TEST_F(InsightsViewsTest, EveryGoalsUnitIsShownWhole)
{
    GoalsSettingsSection section(*m_configs, m_orgs, acme);
    section.show();
    const QList<QLabel *> units = section.findChildren<QLabel *>(QStringLiteral("goalUnit"));
    // The exact count guards the loop below, which would pass without checking anything if the
    // labels were renamed.
    ASSERT_EQ(units.size(), 7);
    bool week = false;
    for (const QLabel *unit : units) {
        // Compares the room inside the label with the width its text needs in its own font; less
        // room would cut the text.
        EXPECT_GE(unit->contentsRect().width(), unit->fontMetrics().horizontalAdvance(unit->text())) << unit->text().toStdString();
        week = week || unit->text() == u"a week";
    }
    EXPECT_TRUE(week) << "the merged PRs' unit";
}
