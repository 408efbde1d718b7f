/*
 * Drives an OpenIssuesPage offscreen over the stores that IssueListFixture holds and checks what a
 * user would see. Tests fill the issue store with setIssues, build the page with makePage and show
 * it, then send keys and clicks to its list, search field or row menu. Results come back by two
 * routes: callbacks that append to the fixture's lists, and the delegate, which reports the texts
 * a row paints. Preferences that shape the page are written before it is made. The row checks rely
 * on the newest issue standing first, so the highest day given to record() is row 0.
 */
#include "IssueListFixture.h"
#include "issues/IssueFilterBar.h"
#include "issues/ItemSelections.h"
#include "issues/OpenIssuesPage.h"
#include "details/ItemRowList.h"
#include "github/GitHubHosts.h"
#include "metrics/MetricsWindow.h"
#include "platform/WindowState.h"
#include "ui/AvatarCache.h"

#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

namespace {

class OpenIssuesPageTest : public IssueListFixture
{
protected:
    // Both callbacks capture the fixture, so a page must be destroyed before it. The tests keep
    // the returned pointer in a local variable, which ends before the fixture does. Without an
    // argument the page gets no window state of its own.
    std::unique_ptr<OpenIssuesPage> makePage(std::optional<WindowState> window = std::nullopt)
    {
        auto page = std::make_unique<OpenIssuesPage>(
            m_issues, m_configs, m_hidden, m_orgs, m_auth, m_preferences, m_avatars, acme, std::move(window),
            [this](const DetailSelection &selection) { m_opened.append(selection); },
            [this](const QString &org, int days, CancellationToken token) {
                // Joins the organisation and the number of days into one string, so a test can
                // compare the whole request at once: acme and 61 become "acme:61".
                m_syncs.append(org + u':' + QString::number(days));
                // Keeping the token lets a test ask about cancellation after the page that handed
                // it out is gone.
                m_syncTokens.append(token);
            });
        // Fixes the size before the page is shown, since the tests ask the list for row rectangles
        // and click inside them.
        page->resize(900, 600);
        return page;
    }

    AvatarCache m_avatars;
    // Selections in the order the page opened them. An empty list is how a test tells that nothing
    // has been opened yet.
    QList<DetailSelection> m_opened;
    QStringList m_syncs;
    QList<CancellationToken> m_syncTokens;
};

TEST_F(OpenIssuesPageTest, ReturnOnTheCurrentRowOpensItsIssueAfterTheKeysTurn)
{
    // The days 1 to 3 put I_3 in row 0, I_2 in row 1 and I_1 in row 2.
    setIssues({record(u"I_1"_qs, 1, 1), record(u"I_2"_qs, 2, 2), record(u"I_3"_qs, 3, 3)});
    auto page = makePage();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    ASSERT_EQ(page->list()->model()->rowCount(), 3);
    page->list()->setFocus();
    // Starts from a known row, so the single Down key below has to end on row 1.
    page->list()->setCurrentIndex(page->list()->model()->index(0, 0));
    QTest::keyClick(page->list(), Qt::Key_Down);
    EXPECT_EQ(page->list()->currentIndex().row(), 1) << "the key moves the current row at once";
    EXPECT_TRUE(m_opened.isEmpty()) << "moving the current row opens nothing";
    QTest::keyClick(page->list(), Qt::Key_Return);
    EXPECT_TRUE(m_opened.isEmpty()) << "the detail is made after the key's turn";
    // Runs the event loop until the deferred opening arrives. Checking the list directly would
    // fail, because the key press returns before the selection is made.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_opened.isEmpty(); }));
    ASSERT_EQ(m_opened.size(), 1);
    const auto *opened = m_opened.first().as<IssueReferenceSelection>();
    ASSERT_NE(opened, nullptr);
    // Compares with the model's own reference for row 1, which shows that Return used the row
    // reached by Down and not the row the test began with.
    EXPECT_EQ(opened->reference.id, page->model().referenceAt(page->list()->model()->index(1, 0)).id);
}

TEST_F(OpenIssuesPageTest, ComingIntoViewAsksForTheSyncOnce)
{
    // No issues are set and the sync callback only records its arguments, so the page stays in its
    // loading state for the whole test.
    auto page = makePage();
    EXPECT_TRUE(m_syncs.isEmpty()) << "not before it is shown";
    page->show();
    // The last 30 days, the 30 before them, and today.
    EXPECT_EQ(m_syncs, QStringList{u"acme:61"_qs});
    // Coming into view a second time must not ask again, so the count stays at 1 after this pair
    // of calls.
    page->hide();
    page->show();
    EXPECT_EQ(m_syncs.size(), 1);
    EXPECT_EQ(page->emptyText(), u"Loading issues."_qs);
    EXPECT_EQ(page->headerText(), u"0 open issues"_qs);
    ASSERT_EQ(m_syncTokens.size(), 1);
    EXPECT_FALSE(m_syncTokens.first().isCancelled());
    // Destroys the page while the test still holds the token. The token turning cancelled shows
    // that the stored one shares its state with the one the page holds.
    page.reset();
    EXPECT_TRUE(m_syncTokens.first().isCancelled()) << "the sync lives as long as the page";
}

TEST_F(OpenIssuesPageTest, TheSyncCoversTheWindowsMetricsWindowAndThePeriodBefore)
{
    // With 90 days chosen, closed issues reach back 90 days and the 90 before them.
    const struct
    {
        // The value stored in the user's preferences, or nothing to leave it unset.
        std::optional<qint64> user;
        // The value stored for the single window. Where both are present this one wins: 90 for the
        // user and 14 for the window ask for 14 + 14 + 1 = 29 days.
        std::optional<qint64> window;
        QString asked;
    } cases[] = {
        {90, std::nullopt, u"acme:181"_qs},
        {std::nullopt, 90, u"acme:181"_qs},
        {90, 14, u"acme:29"_qs},
    };
    for (const auto &c : cases) {
        // An absent value is removed and not merely skipped, because m_preferences outlives each
        // pass and would carry the previous case's 90 into the second case.
        c.user ? m_preferences.setValue(metricsWindowSetting.name(), *c.user) : m_preferences.remove(metricsWindowSetting.name());
        WindowState window(u"main-2"_qs, m_preferences);
        // The window has the same name in every case, so its value is likewise set or removed
        // explicitly. This happens before makePage, which receives the window by value.
        c.window ? window.setValue(metricsWindowSetting.name(), *c.window) : window.remove(metricsWindowSetting.name());
        // The request list belongs to the fixture and keeps growing, so it is emptied for the
        // comparison with exactly one entry.
        m_syncs.clear();
        auto page = makePage(window);
        page->show();
        EXPECT_EQ(m_syncs, QStringList{c.asked});
    }
    m_preferences.remove(metricsWindowSetting.name());
}

TEST_F(OpenIssuesPageTest, TypingNarrowsTheListAndAClickOpensTheIssue)
{
    QList<IssueRecord> records;
    for (int i = 1; i <= 12; ++i) {
        // Numbers 4, 8 and 12 get the bug label and, on the next line, a title starting with
        // "Login fails". The search and the label therefore pick out the same three issues. The
        // day equals the number, so issue 12 comes first.
        IssueRecord r = record(QStringLiteral("I_%1").arg(i), i, i, {}, i % 4 == 0 ? QStringList{u"bug"_qs} : QStringList{});
        r.title = i % 4 == 0 ? QStringLiteral("Login fails %1").arg(i) : QStringLiteral("Export %1").arg(i);
        records.append(r);
    }
    setIssues(records);
    auto page = makePage();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    EXPECT_EQ(page->list()->model()->rowCount(), 12);
    EXPECT_EQ(page->headerText(), u"12 open issues"_qs);
    EXPECT_EQ(page->footerText(), QString());

    // The keys' turns draw the letters; the list follows once they stop.
    FilterSearchField *search = page->filterBar()->searchField();
    QTest::keyClicks(search->field(), u"login"_qs);
    // The field holds the text at once while the row count below is still 12, which separates
    // drawing the letters from filtering the list.
    EXPECT_EQ(search->field()->text(), u"login"_qs);
    EXPECT_EQ(page->list()->model()->rowCount(), 12) << "the list waits for the keys to stop";
    // Waits for the search field's own pending state to end instead of a fixed delay, so the test
    // does not depend on how long the pause is.
    ASSERT_TRUE(QTest::qWaitFor([search] { return !search->editPending(); }));
    EXPECT_EQ(page->list()->model()->rowCount(), 3);
    EXPECT_EQ(page->headerText(), u"3 of 12 open issues"_qs);
    // The count of 3 is taken after the search. No other label appears, since the remaining nine
    // issues carry none.
    EXPECT_EQ(page->filterBar()->menu(IssueFilters::Key::Label)->options().others,
              (QList<FilterOption>{{u"bug"_qs, u"bug"_qs, 3}}))
        << "the menus count what the search lets through";

    // The row paints its title, and what it says beneath it.
    const QModelIndex first = page->list()->model()->index(0, 0);
    const ItemRowContent row = page->delegate()->content(first);
    EXPECT_EQ(row.title, u"Login fails 12"_qs);
    EXPECT_FALSE(row.pill.has_value());
    // Lists the texts in painting order for the rectangle given, so the checks below cover order
    // as well as content.
    const QStringList painted = page->delegate()->texts(page->list()->visualRect(first), first);
    ASSERT_GE(painted.size(), 6) << painted.join(u'|').toStdString();
    // Only the first four texts and the last are compared. What stands between them, after
    // "opened", is left open.
    EXPECT_EQ(painted.mid(0, 4), (QStringList{u"Login fails 12"_qs, u"api#12"_qs, u"\u00b7"_qs, u"opened"_qs}))
        << painted.join(u'|').toStdString();
    EXPECT_EQ(painted.last(), u"\u00b7 bug"_qs) << painted.join(u'|').toStdString();

    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, page->list()->visualRect(first).center());
    // Read straight after the click without waiting, unlike the Return key, whose selection
    // arrives in a later turn of the event loop.
    ASSERT_EQ(m_opened.size(), 1);
    const auto *opened = m_opened.first().as<IssueReferenceSelection>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->reference.id, u"I_12"_qs);
    EXPECT_EQ(opened->reference.org, acme);
    EXPECT_EQ(opened->reference.title, u"Login fails 12"_qs);

    // Appends to the text already typed, giving "login nothing", which no title contains. The
    // empty list then names the filter as the reason and no longer says that issues are loading.
    QTest::keyClicks(search->field(), u" nothing"_qs);
    ASSERT_TRUE(QTest::qWaitFor([search] { return !search->editPending(); }));
    EXPECT_EQ(page->emptyText(), u"No open issues match."_qs);
}

TEST_F(OpenIssuesPageTest, TheStateSwitchShowsClosedIssuesWithTheirPillAndFooter)
{
    // One open and one closed issue, so a single row after the switch can only be the closed one.
    setIssues({record(u"I_1"_qs, 1, 1), closed(record(u"I_2"_qs, 2, 2), 3, u"NOT_PLANNED"_qs)});
    auto page = makePage();
    page->show();
    QTest::mouseClick(page->filterBar()->stateButton(IssueFilters::State::Closed), Qt::LeftButton);
    ASSERT_EQ(page->list()->model()->rowCount(), 1);
    EXPECT_EQ(page->headerText(), u"1 closed issues"_qs);
    const QModelIndex only = page->list()->model()->index(0, 0);
    const ItemRowContent row = page->delegate()->content(only);
    // The pill is optional, and an empty optional is unequal to any text, so this also checks that
    // there is one.
    EXPECT_EQ(row.pill, u"Not planned"_qs);
    EXPECT_EQ(row.pillColor, ThemeColor::TextSecondary);
    const QStringList painted = page->delegate()->texts(page->list()->visualRect(only), only);
    // The pill is painted ahead of the title, which moves the title to second place compared with
    // the row of an open issue.
    EXPECT_EQ(painted.mid(0, 5), (QStringList{u"Not planned"_qs, u"Issue 2"_qs, u"api#2"_qs, u"\u00b7"_qs, u"closed"_qs}))
        << painted.join(u'|').toStdString();
    EXPECT_TRUE(page->footerText().startsWith(u"Closed issues since "_qs));
}

// A row shows every assignee's picture (people outside the snapshot at the default address) and
// its linked pull requests counted beside their symbol, with their help text.
TEST_F(OpenIssuesPageTest, ARowShowsEveryAssigneeAndItsLinkedPullRequestsAsAMark)
{
    Person mara;
    mara.login = u"mara"_qs;
    mara.avatarUrl = QUrl(u"https://avatars.example/mara.png"_qs);
    // Only mara is a member. The other two assignees, ode and lin, are outside the snapshot and
    // have no picture address of their own.
    setMembers({mara});
    // Opened on day 2 against day 1 for the other issue, which makes this one row 0 although its
    // number is lower.
    IssueRecord linked = record(u"I_1"_qs, 1, 2, {u"mara"_qs, u"ode"_qs, u"lin"_qs});
    // Two default entries are enough, because the row shows how many pull requests are linked and
    // nothing about them.
    linked.linkedPullRequests = {IssueLinkedPullRequest{}, IssueLinkedPullRequest{}};
    setIssues({linked, record(u"I_2"_qs, 2, 1)});
    auto page = makePage();
    page->show();
    ASSERT_EQ(page->list()->model()->rowCount(), 2);

    const QModelIndex first = page->list()->model()->index(0, 0);
    const ItemRowContent row = page->delegate()->content(first);
    EXPECT_EQ(row.people, (QStringList{u"mara"_qs, u"ode"_qs, u"lin"_qs}));
    ASSERT_EQ(row.pictures.size(), 3);
    EXPECT_EQ(row.pictures[0], mara.avatarUrl.value());
    EXPECT_EQ(row.pictures[1], github::loginAvatarUrl(m_preferences, u"ode"_qs).value_or(QUrl()));
    const QStringList painted = page->delegate()->texts(page->list()->visualRect(first), first);
    // A painted symbol is reported as its name, then its text, then its tooltip in brackets. The 2
    // here is the number of linked pull requests.
    EXPECT_TRUE(painted.contains(u"arrow.triangle.pull 2 [Linked pull requests]"_qs)) << painted.join(u'|').toStdString();
    // A picture has no text of its own, so only a space and the bracketed login remain. Taking the
    // last three entries also checks that nothing is painted after the pictures.
    EXPECT_EQ(painted.mid(painted.size() - 3), (QStringList{u" [mara]"_qs, u" [ode]"_qs, u" [lin]"_qs}))
        << "every assignee's picture, at the trailing edge";

    // Nobody on it and nothing linked: no pictures, no mark.
    const QModelIndex second = page->list()->model()->index(1, 0);
    const QStringList bare = page->delegate()->texts(page->list()->visualRect(second), second);
    EXPECT_FALSE(bare.join(u'|').contains(u"arrow.triangle.pull"_qs)) << bare.join(u'|').toStdString();
    EXPECT_FALSE(bare.last().startsWith(u" ["_qs)) << bare.join(u'|').toStdString();
}

TEST_F(OpenIssuesPageTest, RowMenuHidesAndOpensOnGitHub)
{
    setIssues({record(u"I_1"_qs, 1, 1), record(u"I_2"_qs, 2, 2)});
    auto page = makePage();
    QList<QUrl> opened;
    // Records addresses in place of opening a browser. It has to be set before the menu action is
    // triggered.
    page->setUrlOpener([&opened](const QUrl &url) { opened.append(url); });
    page->show();
    const QModelIndex first = page->list()->model()->index(0, 0);
    std::unique_ptr<QMenu> menu = page->menuFor(first);
    ASSERT_NE(menu, nullptr);
    // Two actions only, because no setOpenElsewhere callback is given. With one, its entries come
    // before these.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), u"Hide"_qs);
    EXPECT_EQ(menu->actions().at(1)->text(), u"Open on GitHub"_qs);
    // Triggered before Hide, while the row that the menu was made for is still in the list.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://github.com/acme/api/issues/2"_qs)});

    menu->actions().at(0)->trigger();
    EXPECT_TRUE(m_hidden.isHidden(u"I_2"_qs));
    EXPECT_EQ(page->list()->model()->rowCount(), 1) << "a hidden issue leaves the list";
    // An invalid index, as for a place without a row, gives no menu at all.
    EXPECT_EQ(page->menuFor(QModelIndex()), nullptr);
    m_hidden.toggle(u"I_2"_qs);
}

TEST_F(OpenIssuesPageTest, WhileHiddenIssuesShowAHiddenOneIsMarkedAndOffersUnhide)
{
    // Written before the page is made, so the page starts with hidden issues shown.
    m_preferences.setValue(OpenIssuesModel::showHiddenKey, true);
    setIssues({record(u"I_1"_qs, 1, 1), record(u"I_2"_qs, 2, 2)});
    auto page = makePage();
    page->show();
    // Asks the delegate afresh on each call, so the same check works before and after an issue is
    // hidden.
    const auto marked = [&](int row) {
        const QModelIndex index = page->list()->model()->index(row, 0);
        return page->delegate()->texts(page->list()->visualRect(index), index).contains(u"eye.slash [Hidden]"_qs);
    };
    ASSERT_EQ(page->list()->model()->rowCount(), 2);
    EXPECT_FALSE(marked(0));
    EXPECT_FALSE(marked(1));

    std::unique_ptr<QMenu> menu = page->menuFor(page->list()->model()->index(0, 0));
    ASSERT_NE(menu, nullptr);
    menu->actions().at(0)->trigger();
    ASSERT_TRUE(m_hidden.isHidden(u"I_2"_qs));
    ASSERT_EQ(page->list()->model()->rowCount(), 2) << "shown, since hidden issues are shown";
    EXPECT_TRUE(marked(0)) << "the hidden issue carries the mark";
    EXPECT_FALSE(marked(1));

    // The first menu was built while the issue was visible, so a new one is needed to see the
    // changed wording.
    menu = page->menuFor(page->list()->model()->index(0, 0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().at(0)->text(), u"Unhide"_qs);
    menu->actions().at(0)->trigger();
    EXPECT_FALSE(m_hidden.isHidden(u"I_2"_qs));
    EXPECT_FALSE(marked(0));
}

TEST_F(OpenIssuesPageTest, RowMenuOpensTheIssueElsewhereWhereTheWindowOffersIt)
{
    setIssues({record(u"I_1"_qs, 1, 1)});
    auto page = makePage();
    QList<DetailSelection> offered;
    // The callback receives the unfinished menu and adds its own entries to it. The page puts Hide
    // and Open on GitHub after them.
    page->setOpenElsewhere([&offered](QMenu &menu, const DetailSelection &destination) {
        offered.append(destination);
        menu.addAction(u"Open in New Tab"_qs);
        menu.addAction(u"Open in New Window"_qs);
        menu.addSeparator();
    });
    page->show();
    std::unique_ptr<QMenu> menu = page->menuFor(page->list()->model()->index(0, 0));
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    // QMenu lists separators among its actions, so they are left out before the texts are
    // compared.
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            texts.append(action->text());
    EXPECT_EQ(texts, (QStringList{u"Open in New Tab"_qs, u"Open in New Window"_qs, u"Hide"_qs, u"Open on GitHub"_qs}));
    ASSERT_EQ(offered.size(), 1);
    const auto *issue = offered.first().as<IssueReferenceSelection>();
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->reference.id, u"I_1"_qs);
}

} // namespace

// More issues than fit: the scroll bar that shows once they are laid out takes room from the rows,
// which stay as wide as the list, their pictures in view, and the list never scrolls sideways.
TEST_F(OpenIssuesPageTest, RowsStayAsWideAsTheListBesideItsScrollBar)
{
    QList<IssueRecord> records;
    for (int i = 1; i <= 60; ++i)
        records.append(record(QStringLiteral("I_%1").arg(i), i, i, {u"mara"_qs}));
    setIssues(records);
    auto page = makePage();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // The second, smaller width tests rows that have already been laid out once at 900.
    for (const int width : {900, 640}) {
        page->resize(width, 600);
        QCoreApplication::processEvents();
        QListView *list = page->list();
        ASSERT_TRUE(list->verticalScrollBar()->isVisible());
        // A maximum of 0 means there is nothing to scroll to sideways.
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << width;
        const QRect first = list->visualRect(list->model()->index(0, 0));
        // QRect::right() is the last column inside the rectangle, hence the minus one: a row
        // starting at 0 and 880 wide ends at 879.
        EXPECT_LE(first.right(), list->viewport()->width() - 1) << width;
    }
}
