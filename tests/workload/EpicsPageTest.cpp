// The epics page offscreen: a failed first sync shows its sentence with "Try Again" (which asks for
// the sync again) instead of spinning for ever, and the list unfolds an epic and opens an issue.
#include "workload/EpicsPage.h"

#include "issues/ItemSelections.h"
#include "harness/HarnessIndexSamples.h"
#include "harness/HarnessSettings.h"
#include "metrics/MetricsWindow.h"
#include "platform/WindowState.h"
#include "issues/IssueListFixture.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class EpicsPageTest : public IssueListFixture
{
protected:
    //! The cache file of acme/harness's index of `files` (path, text) at `commit`, which a harness
    //! store made afterwards reads.
    static void writeIndex(const QList<std::pair<QString, QString>> &files, const QString &commit)
    {
        writeHarnessIndex(acme, harnessIndexWith(files, commit));
    }

    // A member of the fixture, so it outlives the pages, which are locals of the test bodies.
    AvatarCache m_avatars;
};

// Follows the page from loading through failure to its content. The error shows as soon as it is
// set, while new issues need `settle()` before the content is read.
TEST_F(EpicsPageTest, AFailedFirstSyncShowsTheErrorAndTryAgainAsksOnceMore)
{
    int syncs = 0;
    // The last argument stands in for the real sync and just counts, so the page stays in Loading
    // until the test sets an error or issues itself.
    EpicsPage page(m_issues, m_configs, nullptr, m_preferences, m_avatars, acme, QString(), nullptr,
                   [&syncs](const QString &org, int, CancellationToken) { syncs += org == u"acme" ? 1 : 0; });
    page.show();
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(page.shownContent(), EpicsModel::Content::Loading);

    m_issues.setError(acme, QStringLiteral("GitHub timed out. Try again in a moment."));
    EXPECT_EQ(page.shownContent(), EpicsModel::Content::Failed);
    EXPECT_EQ(page.errorText(), QStringLiteral("GitHub timed out. Try again in a moment."));
    QTest::mouseClick(page.tryAgainButton(), Qt::LeftButton);
    EXPECT_EQ(syncs, 2);

    // One issue without a parent or sub-issues makes no epic, so a successful load ends in Empty
    // with "0 epics" and the earlier error is gone.
    setIssues({record(QStringLiteral("A"), 1, 1)});
    page.model().settle();
    EXPECT_EQ(page.shownContent(), EpicsModel::Content::Empty);
    EXPECT_EQ(page.countText(), QStringLiteral("0 epics"));
}

TEST_F(EpicsPageTest, UnfoldingAnEpicAndOpeningASubIssue)
{
    IssueRecord parent = record(QStringLiteral("E1"), 10, 1);
    IssueRecord a = record(QStringLiteral("A"), 11, 2);
    // The link from the child is what makes E1 an epic; nothing is set on the parent.
    a.parentID = QStringLiteral("E1");
    setIssues({parent, a});
    // Declared before the page because the page's callback holds a reference to it, and locals are
    // destroyed in reverse order.
    std::optional<DetailSelection> opened;
    EpicsPage page(m_issues, m_configs, nullptr, m_preferences, m_avatars, acme, QString(),
                   [&opened](const DetailSelection &s) { opened = s; }, nullptr);
    page.resize(700, 400);
    page.show();
    page.model().settle();
    ASSERT_EQ(page.shownContent(), EpicsModel::Content::List);
    EXPECT_EQ(page.countText(), QStringLiteral("1 epic"));

    const QModelIndex epic = page.model().index(0);
    // The delegate paints the fold control and has no widget for it, so the test asks for its
    // rectangle within the row. An empty one would mean there is nothing to click.
    const QRect fold = page.delegate()->controlRect(page.list()->visualRect(epic), epic, EpicsModel::ExpandedRole);
    ASSERT_FALSE(fold.isEmpty());
    // The click goes to the viewport because that is the widget which receives an item view's
    // mouse events, and `visualRect` is in its coordinates.
    QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, fold.center());
    ASSERT_EQ(page.model().rowCount(), 2);
    EXPECT_FALSE(opened.has_value()); // folding opens nothing

    const QModelIndex sub = page.model().index(1);
    // The middle of the row lies away from the fold control, so this click opens the issue.
    QTest::mouseClick(page.list()->viewport(), Qt::LeftButton, {}, page.list()->visualRect(sub).center());
    ASSERT_TRUE(opened.has_value());
    // `as` gives a null pointer if the selection is of another kind, hence the check before it is
    // read.
    const auto *issue = opened->as<IssueReferenceSelection>();
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->reference.id, QStringLiteral("A"));
}

TEST_F(EpicsPageTest, TheSyncCoversTheWindowsMetricsWindowAndThePeriodBefore)
{
    // The key of the window's own value. Its name has to match the "main-3" given to the page
    // below, or the page would not find the value.
    const QString windowKey = WindowState::storedKey(u"main-3"_qs, metricsWindowSetting.name());
    const struct
    {
        std::optional<qint64> user;
        std::optional<qint64> window;
        // Twice the window and one day for today: 2 * 30 + 1 = 61, 2 * 90 + 1 = 181 and 2 * 7 + 1
        // = 15. The last case shows that the window's 7 goes before the user's 90.
        qint64 days;
    } cases[] = {
        {std::nullopt, std::nullopt, 61}, // the last 30 days and the 30 before, and today
        {90, std::nullopt, 181},          // the user's choice where the window has none
        {90, 7, 15},                      // the window's own
    };
    for (const auto &c : cases) {
        // A missing value is removed and not just skipped, since the preferences are shared by the
        // cases and would otherwise keep what the case before had set.
        c.user ? m_preferences.setValue(metricsWindowSetting.name(), *c.user) : m_preferences.remove(metricsWindowSetting.name());
        c.window ? m_preferences.setValue(windowKey, *c.window) : m_preferences.remove(windowKey);
        QList<int> days;
        EpicsPage page(m_issues, m_configs, nullptr, m_preferences, m_avatars, acme, u"main-3"_qs, nullptr,
                       [&days](const QString &, int asked, CancellationToken) { days.append(asked); });
        page.show();
        // Comparing the whole list also proves that showing the page asks for one sync, not
        // several.
        EXPECT_EQ(days, QList<int>{int(c.days)}) << c.days;
    }
}

TEST_F(EpicsPageTest, PlansAreCountedFromTheHarnessIndexAndFollowIt)
{
    IssueRecord parent = record(QStringLiteral("E1"), 10, 1);
    // The documents name their subject as acme/api#10, so both the repository and the number of
    // the epic have to match for them to count.
    parent.repo = u"acme/api"_qs;
    IssueRecord child = record(QStringLiteral("A"), 11, 2);
    child.parentID = QStringLiteral("E1");
    setIssues({parent, child});
    harnesssettings::addHarness(m_configs, acme, u"acme/harness"_qs);
    // Two documents make acme/api#10 their subject with a summary; one has no summary, one only
    // mentions it.
    writeIndex({{u"plans/search.md"_qs, u"---\nsummary: Search for all\nissue: acme/api#10\n---\n# Search"_qs},
                {u"requirements/search.md"_qs, u"---\nsummary: What search needs\nissue: acme/api#10\n---\n# Needs"_qs},
                {u"plans/bare.md"_qs, u"---\nissue: acme/api#10\n---\n# Bare"_qs},
                {u"plans/other.md"_qs, u"---\nsummary: Other\n---\n# Other\nSee acme/api#10."_qs}},
               u"c1"_qs);
    // Made after `writeIndex`, because the store reads the cache file that is there when it is
    // made.
    HarnessStore harnesses(m_auth);
    EpicsPage page(m_issues, m_configs, &harnesses, m_preferences, m_avatars, acme, QString(), nullptr, nullptr);
    page.show();
    page.model().settle();
    ASSERT_EQ(page.model().rowCount(), 1);
    // plans/search.md and requirements/search.md count. plans/bare.md lacks a summary, and
    // plans/other.md names the issue in its text but not in its `issue` field.
    EXPECT_EQ(page.model().rowAt(page.model().index(0))->plans, 2);
    // The plans are known when the page is made: the history is worked out once, not once without
    // them and again with them.
    EXPECT_EQ(page.model().startedComputations(), 1);

    // A harness read afresh without them: the count follows, and no plans hides the label.
    writeIndex({{u"plans/other.md"_qs, u"---\nsummary: Other\n---\n# Other"_qs}}, u"c2"_qs);
    // A second store and a second page, so that the index written as "c2" is the one read. This
    // page is never shown; its model works out the rows all the same.
    HarnessStore emptier(m_auth);
    EpicsPage without(m_issues, m_configs, &emptier, m_preferences, m_avatars, acme, QString(), nullptr, nullptr);
    without.model().settle();
    EXPECT_EQ(without.model().rowAt(without.model().index(0))->plans, 0);
}

TEST_F(EpicsPageTest, AnEpicRowShowsItsProgressBarQuietLabelAndTheirHelp)
{
    // An open epic untouched since 2025 whose three sub-issues are all closed, and a closed epic
    // with one open sub-issue of two.
    IssueRecord done = record(QStringLiteral("E1"), 10, 1);
    // A closed epic is left out of the list by default, so the test has to turn on the closed
    // toggle before it can expect two rows.
    IssueRecord shut = closed(record(QStringLiteral("E2"), 20, 2), 3);
    QList<IssueRecord> issues{done, shut};
    // The children get the numbers 11 to 13 and are all closed, which gives "3 of 3" while the
    // epic itself stays open.
    for (int i = 0; i < 3; ++i) {
        IssueRecord child = closed(record(QStringLiteral("A%1").arg(i), 11 + i, 2), 4);
        child.parentID = QStringLiteral("E1");
        issues.push_back(child);
    }
    IssueRecord open = record(QStringLiteral("B1"), 21, 2);
    open.parentID = QStringLiteral("E2");
    IssueRecord finished = closed(record(QStringLiteral("B2"), 22, 2), 5);
    finished.parentID = QStringLiteral("E2");
    // One open and one closed child give "1 of 2" and a bar half full, although the epic they
    // belong to is closed.
    issues.append({open, finished});
    setIssues(issues);
    EpicsPage page(m_issues, m_configs, nullptr, m_preferences, m_avatars, acme, QString(), nullptr, nullptr);
    page.resize(900, 400);
    page.show();
    page.closedToggle()->setChecked(true);
    page.model().settle();
    ASSERT_EQ(page.model().rowCount(), 2);

    using Kind = EpicRowDelegate::Part::Kind;
    struct Case
    {
        // The open epic comes first and the closed one second, so the row numbers follow from the
        // state of the epics.
        int row;
        QList<Kind> kinds;
        QString count;
        double value;
        // The bar is green once all sub-issues are closed and has the accent colour before that,
        // whatever the state of the epic.
        QColor bar;
    };
    const QList<Case> cases{
        {0, {Kind::Quiet, Kind::Count, Kind::Progress}, QStringLiteral("3 of 3"), 1.0, Palette::green()},
        {1, {Kind::Closed, Kind::Count, Kind::Progress}, QStringLiteral("1 of 2"), 0.5, theme::color(ThemeColor::Accent)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        const QModelIndex index = page.model().index(c.row);
        const QRect rowRect = page.list()->visualRect(index);
        const QList<EpicRowDelegate::Part> parts = page.delegate()->parts(rowRect, index);
        QList<Kind> kinds;
        for (const EpicRowDelegate::Part &part : parts)
            kinds.push_back(part.kind);
        EXPECT_EQ(kinds, c.kinds);
        // Stops the test here if the number is wrong, since the checks below read the parts by
        // position: the label, then the count, then the bar.
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts.at(1).text, c.count);
        EXPECT_DOUBLE_EQ(parts.at(2).value, c.value);
        EXPECT_EQ(parts.at(2).color, c.bar);
        EXPECT_EQ(parts.at(2).rect.width(), 120);
        // The count stands over its bar; the label follows the title, clear of both.
        EXPECT_LT(parts.at(1).rect.bottom(), parts.at(2).rect.top());
        EXPECT_LT(parts.at(0).rect.right(), parts.at(2).rect.left());
        // The title's right edge comes from the delegate too, so the check holds for whatever
        // width the font gives the title.
        EXPECT_GT(parts.at(0).rect.left(), page.delegate()->partRect(rowRect, index, RowDelegate::Part::Title).right());
        // The detail line keeps to the repository, number and time.
        EXPECT_FALSE(page.delegate()->content(index).detail.contains(QStringLiteral("Quiet")));
    }

    const QModelIndex quietIndex = page.model().index(0);
    // Taken as the first part, which the table above has shown to be the quiet label for row 0.
    const EpicRowDelegate::Part quiet = page.delegate()->parts(page.list()->visualRect(quietIndex), quietIndex).first();
    EXPECT_EQ(quiet.text, QStringLiteral("Quiet"));
    EXPECT_EQ(quiet.symbol, QStringLiteral("moon.zzz"));
    EXPECT_EQ(quiet.color, theme::color(ThemeColor::Orange));
    // Its help shows where the label is.
    QHelpEvent help(QEvent::ToolTip, quiet.rect.center(), page.list()->viewport()->mapToGlobal(quiet.rect.center()));
    // `sendEvent` delivers the event before it returns, so the tooltip's text can be read at once
    // without waiting for a hover delay.
    QApplication::sendEvent(page.list()->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Nothing has moved for two weeks"));
}

TEST_F(EpicsPageTest, TheSearchTakesItsWholeWidthWhileThereIsRoomAndEpicTitlesAreMedium)
{
    IssueRecord epic = record(QStringLiteral("E1"), 10, 1);
    IssueRecord child = record(QStringLiteral("A1"), 11, 1);
    child.parentID = QStringLiteral("E1");
    setIssues({epic, child});
    EpicsPage page(m_issues, m_configs, nullptr, m_preferences, m_avatars, acme, QString(), nullptr, nullptr);
    page.resize(900, 400);
    page.show();
    page.model().settle();
    // Lets pending layout work run before the width is read. The same is needed after the resize
    // below, or the old width might still be seen.
    QCoreApplication::processEvents();
    // At a page width of 900 the field has its full 280; at 360 it has to give way to what stands
    // beside it.
    EXPECT_EQ(page.searchField()->width(), 280);
    page.resize(360, 400);
    QCoreApplication::processEvents();
    EXPECT_LT(page.searchField()->width(), 280) << "a narrow page narrows the search";

    ASSERT_EQ(page.model().rowCount(), 1);
    EXPECT_EQ(page.delegate()->content(page.model().index(0)).titleWeight, QFont::Medium);
    // Unfolds the epic through the model, with no click, since the weight of the titles is what
    // matters here.
    page.model().setData(page.model().index(0), true, EpicsModel::ExpandedRole);
    page.model().settle();
    ASSERT_EQ(page.model().rowCount(), 2);
    EXPECT_EQ(page.delegate()->content(page.model().index(1)).titleWeight, QFont::Normal) << "a sub-issue's title is plain";
}

TEST_F(EpicsPageTest, ASubIssueRowShowsItsStateInColourAndItsStatusAndNumberAtTheEnd)
{
    // The epic is closed to show that its own state doesn't colour the rows below it: two of its
    // sub-issues are still open.
    IssueRecord parent = closed(record(QStringLiteral("E1"), 10, 1), 6);
    IssueRecord open = record(QStringLiteral("A"), 58, 2);
    open.parentID = parent.id;
    open.statusChanges = {IssueStatusChange{utc(2025, 3, 4, 9), QStringLiteral("New"), 1, std::nullopt}};
    IssueRecord done = closed(record(QStringLiteral("B"), 12, 2), 5);
    done.parentID = parent.id;
    done.statusChanges = {IssueStatusChange{utc(2025, 3, 4, 9), QStringLiteral("Done"), 1, std::nullopt}};
    // Has no status changes, so its row shows just the number, with no empty status before it.
    IssueRecord unmoved = record(QStringLiteral("C"), 7, 2);
    unmoved.parentID = parent.id;
    setIssues({parent, open, done, unmoved});
    EpicsPage page(m_issues, m_configs, nullptr, m_preferences, m_avatars, acme, QString(), nullptr, nullptr);
    page.resize(900, 400);
    page.show();
    page.closedToggle()->setChecked(true);
    page.model().settle();
    // A single row although there are three sub-issues, as the epic is folded at first.
    ASSERT_EQ(page.model().rowCount(), 1);

    // A closed epic says so once: the word after its title, no capsule before it.
    const QModelIndex epic = page.model().index(0);
    const RowContent epicRow = page.delegate()->content(epic);
    EXPECT_TRUE(epicRow.pill.isEmpty());
    ASSERT_TRUE(epicRow.leading.has_value());
    EXPECT_EQ(epicRow.leading->symbol, QStringLiteral("chevron.right"));
    // Counts the parts with this text instead of looking for one, so that a second "Closed" would
    // fail the test as well.
    int closedWords = 0;
    for (const EpicRowDelegate::Part &part : page.delegate()->parts(page.list()->visualRect(epic), epic))
        closedWords += part.text == u"Closed" ? 1 : 0;
    EXPECT_EQ(closedWords, 1);

    page.model().setData(epic, true, EpicsModel::ExpandedRole);
    // The epic and its three sub-issues. The rows are there as soon as `setData` returns, without
    // `settle()`.
    ASSERT_EQ(page.model().rowCount(), 4);
    // The index is asked for anew, because a QModelIndex isn't meant to be kept across changes to
    // its model.
    EXPECT_EQ(page.delegate()->content(page.model().index(0)).leading->symbol, QStringLiteral("chevron.down"));
    using Kind = EpicRowDelegate::Part::Kind;
    // Sorting by number alone would give 7, 12, 58. The expected order 7, 58, 12 shows that being
    // open goes before the number.
    const struct
    {
        QString title;
        QString symbol;
        QColor color;
        QList<Kind> kinds;
        QStringList texts;
    } cases[] = {
        // Open ones first, by number; then the closed one, which keeps its last status.
        {u"Issue 7"_qs, u"circle"_qs, theme::color(ThemeColor::Green), {Kind::Number}, {u"#7"_qs}},
        {u"Issue 58"_qs, u"circle"_qs, theme::color(ThemeColor::Green), {Kind::Status, Kind::Number}, {u"New"_qs, u"#58"_qs}},
        {u"Issue 12"_qs, u"checkmark.circle.fill"_qs, theme::color(ThemeColor::Purple), {Kind::Status, Kind::Number},
         {u"Done"_qs, u"#12"_qs}},
    };
    for (int i = 0; i < 3; ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.title.toStdString());
        // Row 0 is the epic, so the sub-issues begin at row 1.
        const QModelIndex index = page.model().index(i + 1);
        const RowContent row = page.delegate()->content(index);
        EXPECT_EQ(row.title, c.title);
        EXPECT_TRUE(row.detail.isEmpty()) << "one line";
        EXPECT_EQ(row.symbol, c.symbol);
        EXPECT_EQ(row.symbolColor, c.color);
        const QRect rowRect = page.list()->visualRect(index);
        const QList<EpicRowDelegate::Part> parts = page.delegate()->parts(rowRect, index);
        QList<Kind> kinds;
        QStringList texts;
        for (const EpicRowDelegate::Part &part : parts) {
            kinds.append(part.kind);
            texts.append(part.text);
            // The status and number stay in the secondary text colour; the symbol checked above is
            // what carries the colour of the state.
            EXPECT_EQ(part.color, theme::color(ThemeColor::TextSecondary));
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(texts, c.texts);
        // At the trailing side, the number last.
        ASSERT_FALSE(parts.isEmpty());
        // The first part already starts right of the row's middle, and the last one ends within 20
        // pixels of its right edge.
        EXPECT_GT(parts.constFirst().rect.left(), rowRect.center().x());
        EXPECT_GE(parts.constLast().rect.right(), rowRect.right() - 20);
        if (parts.size() == 2) {
            EXPECT_LT(parts.at(0).rect.right(), parts.at(1).rect.left());
        }
    }
}

// The delegate keeps a running count of measurements, and the test compares differences in it. A
// row may be hidden and shown again, or the page resized, without being measured anew; a change to
// what the row shows must cause exactly one measurement.
TEST_F(EpicsPageTest, ARowIsMeasuredOnceWhileWhatSizesItStaysTheSame)
{
    // Thirty epics with a sub-issue each; every third is closed.
    QList<IssueRecord> issues;
    for (int e = 0; e < 30; ++e) {
        IssueRecord epic = record(QStringLiteral("E%1").arg(e), 100 + e, 1 + e % 20);
        // True for 0, 3, up to 27, so 10 epics are closed and 20 stay open. Their sub-issues are
        // all open at first.
        if (e % 3 == 0)
            epic = closed(epic, 25);
        IssueRecord child = record(QStringLiteral("C%1").arg(e), 200 + e, 2);
        child.parentID = epic.id;
        issues.append({epic, child});
    }
    setIssues(issues);
    EpicsPage page(m_issues, m_configs, nullptr, m_preferences, m_avatars, acme, QString(), nullptr, nullptr);
    page.resize(900, 400);
    page.show();
    page.model().settle();
    QApplication::processEvents();
    ASSERT_EQ(page.model().rowCount(), 20) << "the open epics";
    EpicRowDelegate *delegate = page.delegate();
    // At least 20 and not exactly 20, as the first layout may measure a row more than once; what
    // matters is that the count stands still afterwards.
    const int first = delegate->measured();
    EXPECT_GE(first, 20) << "each row was measured for the list's layout";

    // Narrowing, widening, a resize and the toggle's way back measure none of those rows again.
    const auto measuredAfter = [&](const std::function<void()> &act) {
        const int before = delegate->measured();
        act();
        QApplication::processEvents();
        page.list()->viewport()->repaint();
        return delegate->measured() - before;
    };
    // 110 is the number of the open epic E10. Filtering takes rows away and clearing the field
    // brings them back, and neither may cost a measurement.
    EXPECT_EQ(measuredAfter([&] { page.searchField()->setText(QStringLiteral("110")); }), 0);
    EXPECT_EQ(measuredAfter([&] { page.searchField()->clear(); }), 0);
    EXPECT_EQ(measuredAfter([&] { page.resize(700, 500); }), 0);
    // The 20 open epics keep their measurements and the 10 closed ones get their first. Hiding
    // those again costs nothing.
    EXPECT_EQ(measuredAfter([&] { page.closedToggle()->setChecked(true); }), 10) << "only the closed epics are new";
    EXPECT_EQ(measuredAfter([&] { page.closedToggle()->setChecked(false); }), 0);
    EXPECT_EQ(page.model().rowCount(), 20);

    // A row whose parts change is measured again, the others are not: a sub-issue's close adds to
    // its epic's count.
    const EpicRow before = *page.model().rowAt(page.model().index(0));
    const int height = page.list()->visualRect(page.model().index(0)).height();
    // An epic has one sub-issue here, so this closes exactly one issue and changes the parts of
    // one row.
    for (IssueRecord &issue : issues)
        if (issue.parentID == before.rowKey)
            issue = closed(issue, 26);
    const int measuredBefore = delegate->measured();
    setIssues(issues);
    page.model().settle();
    QApplication::processEvents();
    page.list()->viewport()->repaint();
    // Found by its key and not by its position, so the check still holds if the newer activity
    // moves the row.
    const QModelIndex again = page.model().indexOf(before.rowKey);
    ASSERT_TRUE(again.isValid());
    EXPECT_EQ(page.model().rowAt(again)->closedCount, before.closedCount + 1);
    // One measurement for the changed row. None of the others is measured again, although the
    // model was given the full list of issues anew.
    EXPECT_EQ(delegate->measured() - measuredBefore, 1);
    EXPECT_EQ(page.list()->visualRect(again).height(), height);
}

} // namespace

// Without epics the page says so in its empty state: the epics symbol over "No epics" and what
// would show.
TEST_F(EpicsPageTest, NoEpicsShowsTheEmptyStateWithItsSymbol)
{
    // The sync does nothing, so the content depends on the issues set below alone.
    EpicsPage page(m_issues, m_configs, nullptr, m_preferences, m_avatars, acme, QString(), nullptr,
                   [](const QString &, int, CancellationToken) {});
    // An issue with no sub-issues counts as loaded data without epics, so the page shows Empty and
    // not Loading.
    setIssues({record(QStringLiteral("A"), 1, 1)});
    page.show();
    page.model().settle();
    ASSERT_EQ(page.shownContent(), EpicsModel::Content::Empty);
    // Asks whether the widget is hidden anywhere between itself and the page. `findChildren` also
    // returns the widgets of states that aren't showing, and this filters them out.
    const auto shown = [&page](auto *widget) { return widget->isVisibleTo(&page); };
    QStringList symbols;
    for (const kit::SymbolView *symbol : page.findChildren<kit::SymbolView *>())
        if (shown(symbol))
            symbols.append(symbol->symbol());
    // The whole list is compared, so a symbol left over from another state would fail the test.
    EXPECT_EQ(symbols, QStringList{QStringLiteral("square.stack.3d.up")});
    QStringList texts;
    for (const QLabel *label : page.findChildren<QLabel *>())
        if (shown(label) && !label->text().isEmpty())
            texts.append(label->text());
    // Looks for the two texts among the visible labels instead of comparing the list, since the
    // page may show other labels as well.
    EXPECT_TRUE(texts.contains(QStringLiteral("No epics"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Issues with sub-issues show here.")));
}
