// The issue, pull-request and repository columns, offscreen: what each shows of its item, which
// rows its lists hold and what choosing one opens, and the detail load the column starts when it
// is shown and cancels when it leaves.
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "details/DetailColumns.h"

#include "FakeDetailFetch.h"
#include "SnapshotSamples.h"
#include "details/DetailStore.h"
#include "details/ItemRowList.h"
#include "details/SnapshotItems.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "ui/LabelChip.h"
#include "ui/PathLabel.h"
#include "ui/Pill.h"
#include "ui/RelativeDateText.h"
#include "ui/RowList.h"
#include "workload/Workload.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

namespace {

// Each test gets a real store with a faked fetch behind it, and two lists that record what a
// column asked to open. Columns are created inside the test bodies, so they are gone before the
// members they refer to.
class DetailColumnsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_auth.setToken(QStringLiteral("test-token"));
        // Only the fetch is replaced; writing the cache stays with the store's default. The store
        // is made here, after the token is set, and is therefore held by pointer.
        m_store = std::make_unique<DetailStore>(
            m_auth, DetailStore::Dependencies{m_github.fetch(), DetailStore::defaultDependencies().writeCache});
    }

    // The two callbacks tell the ways out of a column apart: a page inside the program goes to
    // m_navigated, a web address to m_opened. openElsewhere stays unset, and a test that needs it
    // fills it in.
    ColumnEnvironment environment()
    {
        return ColumnEnvironment{*m_store, m_avatars, [this](const DetailSelection &s) { m_navigated.append(s); },
                                 [this](const QUrl &url) { m_opened.append(url); }};
    }

    // The fixed size gives the lists room to lay out rows that can be clicked, and the event pass
    // lets work queued by showing run before the test looks at the column.
    template<typename Column>
    static void show(Column &column)
    {
        column.resize(500, 900);
        column.show();
        QCoreApplication::processEvents();
    }

    //! Clicks the row `row` of a section's list.
    template<typename Section>
    static void clickRow(Section *section, int row)
    {
        // visualRect is only useful once the column has been shown and laid out. A failed ASSERT
        // here leaves this helper but not the calling test, whose own checks then fail as well.
        RowListView *view = section->view();
        const QRect rect = view->visualRect(section->model()->index(row));
        ASSERT_TRUE(rect.isValid());
        // Item views take mouse input on their viewport, and visualRect is in viewport
        // coordinates, so the click goes there and not to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        // A row opens its page once the click has returned.
        QCoreApplication::processEvents();
    }

    // Despite the name, this returns the ids of the rows in list order, which lets a test compare
    // both content and sorting.
    static QStringList titles(DetailSection *section)
    {
        QStringList out;
        for (const DetailRow &row : section->model()->rows())
            out.append(row.id);
        return out;
    }

    static QStringList titles(ItemSection *section)
    {
        QStringList out;
        for (const ItemRow &row : section->model()->rows())
            out.append(row.content.id);
        return out;
    }

    // m_items and m_workload are built from this member. Members are initialised in the order they
    // are declared, so it has to stay ahead of them.
    const OrgSnapshot m_snapshot = sampleSnapshot();
    const SnapshotItems m_items{m_snapshot};
    const Workload m_workload{m_snapshot, std::nullopt, WorkloadOptions{}};
    // m_auth is constructed with these preferences, so they must come first. For the same reason
    // m_auth, the avatars and the fake fetch stand ahead of the store that is made from them or
    // beside them.
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    AvatarCache m_avatars;
    FakeDetailFetch m_github;
    std::unique_ptr<DetailStore> m_store;
    QList<DetailSelection> m_navigated;
    QList<QUrl> m_opened;
};

TEST_F(DetailColumnsTest, AnIssueColumnShowsItsHeaderPeopleLinksAndDescription)
{
    IssueColumn column(*m_items.issue(QStringLiteral("I_1")), m_items, environment());
    // The gate holds the answer back so that the Loading state can be seen. It has to be closed
    // before the column is shown, because showing it is what sends the request.
    m_github.gated = true;
    show(column);
    EXPECT_EQ(column.objectName(), QStringLiteral("detailPage"));
    EXPECT_EQ(column.property("selectionTitle").toString(), QStringLiteral("Issue I_1"));
    EXPECT_EQ(column.header()->referenceLabel()->text(), QStringLiteral("acme/web#1"));
    EXPECT_EQ(column.header()->pill()->text(), QStringLiteral("Open"));
    // labels() is null for an issue without labels, so the pointer is checked before it is used.
    ASSERT_NE(column.labels(), nullptr);
    const QList<LabelChip *> chips = column.labels()->findChildren<LabelChip *>();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->pill()->text(), QStringLiteral("bug"));
    EXPECT_EQ(chips[1]->pill()->text(), QStringLiteral("p1"));
    EXPECT_EQ(column.facts()->titles(),
              (QStringList{QStringLiteral("Assignees"), QStringLiteral("Opened by"), QStringLiteral("Opened"),
                           QStringLiteral("Last activity")}));

    // Loading → loaded: the column asked once, with the issue's own last update.
    EXPECT_EQ(m_github.asked, QStringList{QStringLiteral("I_1")});
    EXPECT_EQ(column.description()->state(), DescriptionSections::State::Loading);
    ItemDetail detail;
    detail.body = QStringLiteral("Steps to reproduce");
    // The detail carries the same update time as the issue. That makes it count as current, and
    // the second showing below sends nothing.
    detail.updatedAt = m_items.issue(QStringLiteral("I_1"))->updatedAt;
    // The answer has to be in place before the gate opens, since the waiting request goes on from
    // there during the next event pass.
    m_github.answer = detail;
    m_github.gate.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(column.description()->state(), DescriptionSections::State::Loaded);

    // Shown again with a detail as new as the issue: nothing is asked.
    column.hide();
    column.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_github.asked.size(), 1);
}

TEST_F(DetailColumnsTest, AnIssueColumnsLinkedPullRequestsOpenTheirColumnOrGitHub)
{
    IssueColumn column(*m_items.issue(QStringLiteral("I_1")), m_items, environment());
    show(column);
    DetailSection *linked = column.linkedPullRequests();
    EXPECT_EQ(linked->header()->title(), QStringLiteral("Linked pull requests"));
    // The count covers all linked items, including PR_X, which the snapshot does not hold.
    EXPECT_EQ(linked->header()->count(), 3);
    EXPECT_EQ(titles(linked), (QStringList{"PR_1", "PR_X", "PR_2"}));

    // Row 0 is PR_1, which the snapshot holds, so it opens a page. Row 1 is PR_X from another
    // repository, and all that can be opened for it is its web address. Each click must reach one
    // list and leave the other alone.
    clickRow(linked, 0);
    EXPECT_EQ(m_navigated, QList<DetailSelection>{PullRequestSelection{QStringLiteral("PR_1")}});
    EXPECT_TRUE(m_opened.isEmpty());
    clickRow(linked, 1);
    EXPECT_EQ(m_navigated.size(), 1) << "an outside item opens no page";
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://github.com/other/repo/pull/99"))});
}

// Linked items the snapshot holds show as the shared row of issues and pull requests (pill,
// title, reference, author, people); an outside item keeps its own row with the GitHub arrow.
TEST_F(DetailColumnsTest, LinkedItemsTheSnapshotHoldsShowAsTheSharedRows)
{
    // A fixed time keeps everything that depends on the current date the same on each run. The
    // override lasts until the end of the test.
    const relative::ScopedNowOverride now(sampleTime(20));
    IssueColumn issueColumn(*m_items.issue(QStringLiteral("I_1")), m_items, environment());
    PullRequestColumn pullColumn(*m_items.pullRequest(QStringLiteral("PR_1")), m_items, environment());
    show(issueColumn);
    show(pullColumn);
    // An empty starts list does double duty: it says that no shared text is expected and that the
    // row must be an outside one.
    struct Case
    {
        const char *name;
        DetailSection *section;
        int row;
        QStringList starts; // the first painted texts of the shared row; empty: an outside row
    };
    const QList<Case> cases{
        {"linked pull request", issueColumn.linkedPullRequests(), 0, {"In review", "Pull PR_1", "web#10", "by ada"}},
        {"outside pull request", issueColumn.linkedPullRequests(), 1, {}},
        {"linked issue", pullColumn.linkedIssues(), 0, {"Issue I_1", "web#1", "by bo"}},
        {"outside issue", pullColumn.linkedIssues(), 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QModelIndex index = c.section->model()->index(c.row);
        const QRect rect = c.section->view()->visualRect(index);
        ASSERT_TRUE(rect.isValid());
        const QStringList texts = c.section->delegate()->sharedTexts(rect, index);
        // For an outside row this compares two empty lists and so proves nothing; the next check
        // is the one that requires such a row to have no shared texts.
        EXPECT_EQ(texts.mid(0, c.starts.size()), c.starts);
        EXPECT_EQ(texts.isEmpty(), c.starts.isEmpty());
        // The section must agree with its delegate: a row has a shared row behind it exactly when
        // shared texts are painted for it.
        EXPECT_EQ(c.section->sharedRow(index) != nullptr, !c.starts.isEmpty());
        // The shared row has the shared row's height.
        if (!c.starts.isEmpty()) {
            EXPECT_EQ(rect.height(), ItemRowDelegate::rowHeight());
        }
    }
    // The people of the shared row: the pull request's author's picture at the trailing edge.
    const QModelIndex first = issueColumn.linkedPullRequests()->model()->index(0);
    // The author's picture is painted last and appears among the texts as the login in brackets,
    // so the last entry stands for the trailing edge.
    EXPECT_EQ(issueColumn.linkedPullRequests()->delegate()->sharedTexts(
                  issueColumn.linkedPullRequests()->view()->visualRect(first), first).last(),
              QStringLiteral(" [ada]"));
}

TEST_F(DetailColumnsTest, ALinkedRowsMenuOpensItElsewhereOrOnGitHub)
{
    ColumnEnvironment env = environment();
    QList<DetailSelection> offered;
    // The callback receives the menu while it is being built and adds its own actions. The column
    // puts Open on GitHub after them, as the expected order below shows.
    env.openElsewhere = [&offered](QMenu &menu, const DetailSelection &destination) {
        offered.append(destination);
        menu.addAction(QStringLiteral("Open in New Tab"));
        menu.addAction(QStringLiteral("Open in New Window"));
    };
    IssueColumn column(*m_items.issue(QStringLiteral("I_1")), m_items, env);
    show(column);
    DetailSection *linked = column.linkedPullRequests();
    // Separators are skipped, so the comparison covers only entries that can be chosen.
    const auto texts = [](QMenu *menu) {
        QStringList out;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                out.append(action->text());
        return out;
    };
    // A pull request of the snapshot, then one outside it.
    std::unique_ptr<QMenu> inside = linked->view()->menuFor(linked->model()->index(0));
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(texts(inside.get()), (QStringList{"Open in New Tab", "Open in New Window", "Open on GitHub"}));
    // The destination is offered when the menu is built, before anything is chosen. This is
    // checked before the second menu is made, so the single entry can only come from the first.
    EXPECT_EQ(offered, QList<DetailSelection>{PullRequestSelection{QStringLiteral("PR_1")}});
    std::unique_ptr<QMenu> outside = linked->view()->menuFor(linked->model()->index(1));
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(texts(outside.get()), QStringList{"Open on GitHub"}) << "an outside item opens nowhere else";
    // Triggering the action directly has the same effect as choosing it from an open menu.
    for (QAction *action : outside->actions())
        if (action->text() == QStringLiteral("Open on GitHub"))
            action->trigger();
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://github.com/other/repo/pull/99"))});
}

TEST_F(DetailColumnsTest, ALinkedRowOpensItsPageOnlyAfterItsClickHasReturned)
{
    // The page stack puts the new page in the column's place: here the column goes as soon as
    // anything is opened, as it does beside a page.
    QPointer<IssueColumn> alive;
    // The lambda captures alive by reference, so it sees the column that is assigned further down,
    // after this environment has been built. The URL callback is left empty because the row
    // clicked is one that opens a page.
    ColumnEnvironment replacing{*m_store, m_avatars,
                                [&](const DetailSelection &s) {
                                    m_navigated.append(s);
                                    // Deleting through the QPointer also clears it, which is how
                                    // the last check knows that the column has gone.
                                    delete alive.data();
                                },
                                {}};
    // The column is on the heap because the callback deletes it; one on the stack would be
    // destroyed a second time at the end of the test.
    auto *column = new IssueColumn(*m_items.issue(QStringLiteral("I_1")), m_items, replacing);
    alive = column;
    show(*column);
    RowListView *view = column->linkedPullRequests()->view();
    // This pointer turns null if the view is destroyed, so it shows whether the list survived its
    // own mouse handling.
    QPointer<RowListView> list(view);
    const QRect rect = view->visualRect(column->linkedPullRequests()->model()->index(0));
    ASSERT_TRUE(rect.isValid());
    // clickRow is not used here, because it runs the event loop straight after the click and would
    // hide the moment this test looks at.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(m_navigated.isEmpty()) << "nothing opens while the list still handles its click";
    EXPECT_TRUE(list) << "the clicked list outlives its click";
    // The opening was queued, so it runs now, with the list's mouse handler no longer on the
    // stack. Opening directly from the click would destroy the view inside its own event handler.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_navigated, QList<DetailSelection>{PullRequestSelection{QStringLiteral("PR_1")}});
    EXPECT_FALSE(alive);
}

TEST_F(DetailColumnsTest, AnUnassignedIssueWithoutAuthorLabelsOrLinks)
{
    Issue issue = *m_items.issue(QStringLiteral("I_2"));
    IssueColumn column(issue, m_items, environment());
    show(column);
    // The same pill that reads Open for the assigned I_1 reads Unassigned here.
    EXPECT_EQ(column.header()->pill()->text(), QStringLiteral("Unassigned"));
    // Without labels there is no label row at all, rather than an empty one, so callers have to
    // expect null.
    EXPECT_EQ(column.labels(), nullptr);
    // The author row goes when there is no author, but Assignees stays and shows a label that says
    // there are none.
    EXPECT_EQ(column.facts()->titles(),
              (QStringList{QStringLiteral("Assignees"), QStringLiteral("Opened"), QStringLiteral("Last activity")}));
    auto *assignees = qobject_cast<PeopleGridRow *>(column.facts()->value(QStringLiteral("Assignees")));
    ASSERT_NE(assignees, nullptr);
    EXPECT_NE(assignees->noneLabel(), nullptr);
    EXPECT_EQ(column.linkedPullRequests()->header()->count(), 0);
    EXPECT_EQ(column.linkedPullRequests()->model()->rowCount(), 0);
}

TEST_F(DetailColumnsTest, LeavingTheColumnWhileItLoadsCancelsTheLoad)
{
    m_github.gated = true;
    auto column = std::make_unique<IssueColumn>(*m_items.issue(QStringLiteral("I_1")), m_items, environment());
    show(*column);
    // This makes sure a load is really under way. Without it the checks at the end would pass even
    // if nothing had been requested.
    ASSERT_TRUE(m_store->isLoading(QStringLiteral("I_1")));
    column->hide();
    // The answer arrives only after the column has been hidden. It must leave no trace in the
    // store: no detail, and no error either, since a cancelled load is not a failure.
    m_github.answer = ItemDetail{};
    m_github.gate.open();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_store->isLoading(QStringLiteral("I_1")));
    EXPECT_EQ(m_store->detail(QStringLiteral("I_1")), nullptr);
    EXPECT_FALSE(m_store->error(QStringLiteral("I_1")));
}

// Each issue shown asks for its own detail; an issue shown again while its detail is fresh sends
// nothing, however often its column comes and goes.
TEST_F(DetailColumnsTest, AnotherIssueLoadsItsOwnDetailAndAFreshOneIsNotAskedForAgain)
{
    m_github.answer = ItemDetail{};
    // Each call makes a new column and destroys it at the end, so whatever keeps the third call
    // from asking again must live in the store and not in the column.
    const auto showIssue = [this](const char *id) {
        IssueColumn column(*m_items.issue(QString::fromLatin1(id)), m_items, environment());
        show(column);
        QCoreApplication::processEvents();
        // Hiding and showing the same column covers the second way of coming back, besides making
        // a new column.
        column.hide();
        column.show();
        QCoreApplication::processEvents();
    };
    showIssue("I_1");
    EXPECT_EQ(m_github.asked, QStringList{QStringLiteral("I_1")});
    ASSERT_NE(m_store->detail(QStringLiteral("I_1")), nullptr);
    showIssue("I_2");
    EXPECT_EQ(m_github.asked, (QStringList{QStringLiteral("I_1"), QStringLiteral("I_2")}));
    // The list of requests has to stay at two entries, although another issue was shown in
    // between.
    showIssue("I_1");
    EXPECT_EQ(m_github.asked, (QStringList{QStringLiteral("I_1"), QStringLiteral("I_2")})) << "a fresh detail is not asked for";
}

TEST_F(DetailColumnsTest, APullRequestColumnGrowsItsBranchAndChecksRowsWithTheDetail)
{
    const relative::ScopedNowOverride now(sampleTime(20));
    PullRequestColumn column(*m_items.pullRequest(QStringLiteral("PR_1")), m_items, environment());
    // With the answer held back, the column first shows only what the snapshot knows, and the rows
    // that need the detail are absent.
    m_github.gated = true;
    show(column);
    EXPECT_EQ(column.header()->pill()->text(), QStringLiteral("In review"));
    const QStringList before{QStringLiteral("Author"), QStringLiteral("Assignees"), QStringLiteral("Review requested"),
                             QStringLiteral("Reviewed by"), QStringLiteral("Size"), QStringLiteral("Opened"),
                             QStringLiteral("Last activity")};
    EXPECT_EQ(column.facts()->titles(), before);
    QWidget *size = column.facts()->value(QStringLiteral("Size"));
    // The two halves of the size are found by object name, so renaming those labels breaks this
    // lookup.
    EXPECT_EQ(size->findChild<kit::Label *>(QStringLiteral("additions"))->text(), QStringLiteral("+12"));
    EXPECT_EQ(size->findChild<kit::Label *>(QStringLiteral("deletions"))->text(), QStringLiteral("-3"));
    EXPECT_NE(column.facts()->value(QStringLiteral("Last activity"))->findChild<Pill *>(QStringLiteral("stale")), nullptr)
        << "last updated long before today";
    // The row widgets are remembered so that the test can see whether the detail's arrival
    // replaces them. A QPointer turns null when its widget is deleted, which a plain pointer would
    // not reveal.
    const QPointer<QWidget> author = column.facts()->value(QStringLiteral("Author"));
    const QPointer<QWidget> opened = column.facts()->value(QStringLiteral("Opened"));

    ItemDetail detail;
    detail.headRef = QStringLiteral("feature/login");
    detail.baseRef = QStringLiteral("main");
    detail.checks = ItemDetail::CheckState::Failure;
    m_github.answer = detail;
    m_github.gate.open();
    QCoreApplication::processEvents();
    // Branch and Checks go in between Reviewed by and Size. They are not appended at the end, so
    // the order of the whole list is compared.
    EXPECT_EQ(column.facts()->titles(),
              (QStringList{QStringLiteral("Author"), QStringLiteral("Assignees"), QStringLiteral("Review requested"),
                           QStringLiteral("Reviewed by"), QStringLiteral("Branch"), QStringLiteral("Checks"),
                           QStringLiteral("Size"), QStringLiteral("Opened"), QStringLiteral("Last activity")}));
    auto *branch = qobject_cast<PathLabel *>(column.facts()->value(QStringLiteral("Branch")));
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->path(), QStringLiteral("feature/login \u2192 main"));
    EXPECT_EQ(branch->text(), branch->path()) << "room enough: shown whole";
    EXPECT_EQ(branch->font().pixelSize(), theme::textSize(TextStyle::Callout));
    EXPECT_TRUE(theme::isMonospaced(branch->font()));
    EXPECT_TRUE(branch->textInteractionFlags() & Qt::TextSelectableByMouse);
    auto *checks = qobject_cast<ChecksLabel *>(column.facts()->value(QStringLiteral("Checks")));
    ASSERT_NE(checks, nullptr);
    EXPECT_EQ(checks->textLabel()->text(), QStringLiteral("Failing"));
    EXPECT_EQ(column.description()->state(), DescriptionSections::State::Loaded);
    // The rows the detail does not fill are the same ones, not made again.
    EXPECT_EQ(column.facts()->value(QStringLiteral("Author")), author.data());
    EXPECT_EQ(column.facts()->value(QStringLiteral("Opened")), opened.data());
    QCoreApplication::processEvents();
    EXPECT_FALSE(author.isNull());
    // Positions are mapped into the column because a row's own coordinates are relative to its
    // parent. The order of titles alone would not prove that the new rows also stand higher on
    // screen.
    const int branchTop = branch->mapTo(&column, QPoint()).y();
    const int sizeTop = column.facts()->value(QStringLiteral("Size"))->mapTo(&column, QPoint()).y();
    EXPECT_GT(sizeTop, branchTop) << "the detail's rows stand above Size";

    // A later detail without checks takes its row away; the branch row stays as it was.
    m_github.gated = false;
    detail.checks.reset();
    m_github.answer = detail;
    // The load goes to the store directly while the column just stays on show. The column
    // therefore has to notice the changed detail by itself and update its rows.
    async::runToCompletion(m_store->load(QStringLiteral("PR_1"), std::nullopt, true));
    EXPECT_EQ(column.facts()->titles(),
              (QStringList{QStringLiteral("Author"), QStringLiteral("Assignees"), QStringLiteral("Review requested"),
                           QStringLiteral("Reviewed by"), QStringLiteral("Branch"), QStringLiteral("Size"),
                           QStringLiteral("Opened"), QStringLiteral("Last activity")}));
    // The pointer is the one taken before the second detail, so the branch row was kept and not
    // rebuilt with the same text.
    EXPECT_EQ(column.facts()->value(QStringLiteral("Branch")), branch);
    EXPECT_EQ(column.facts()->value(QStringLiteral("Checks")), nullptr);

    // The people rows open the person.
    auto *reviewers = qobject_cast<PeopleGridRow *>(column.facts()->value(QStringLiteral("Review requested")));
    // The size is asserted because the next line indexes the first button, which would be invalid
    // on an empty list.
    ASSERT_EQ(reviewers->buttons().size(), 1);
    QTest::mouseClick(reviewers->buttons()[0], Qt::LeftButton);
    EXPECT_EQ(m_navigated, QList<DetailSelection>{PersonSelection{QStringLiteral("bo")}});
}

TEST_F(DetailColumnsTest, ALongBranchIsCutInTheMiddleAndNeverWidensTheColumn)
{
    ItemDetail detail;
    // The head name comes to 132 characters: 8 for the prefix, 120 times x and 4 for the ending.
    // That cannot fit the 360 pixel column, so the label has to shorten it.
    detail.headRef = QStringLiteral("feature/") + QString(120, QLatin1Char('x')) + QStringLiteral("-end");
    detail.baseRef = QStringLiteral("release/2026");
    m_github.answer = detail;
    // The detail is loaded before the column exists, so the Branch row has to be there as soon as
    // the column is shown, without a later change in the store.
    async::runToCompletion(m_store->load(QStringLiteral("PR_1"), std::nullopt, true));
    PullRequestColumn column(*m_items.pullRequest(QStringLiteral("PR_1")), m_items, environment());
    column.resize(360, 900);
    column.show();
    QCoreApplication::processEvents();

    auto *branch = qobject_cast<PathLabel *>(column.facts()->value(QStringLiteral("Branch")));
    ASSERT_NE(branch, nullptr);
    // The full path stays within reach as the tooltip when the text is cut.
    EXPECT_EQ(branch->toolTip(), branch->path());
    // Cutting in the middle keeps the beginning of the head branch and the end of the base branch,
    // so both remain recognisable. An ellipsis at either end would lose one of them.
    EXPECT_TRUE(branch->text().startsWith(QStringLiteral("feature/"))) << branch->text().toStdString();
    EXPECT_TRUE(branch->text().endsWith(QStringLiteral("release/2026"))) << branch->text().toStdString();
    EXPECT_TRUE(branch->text().contains(QStringLiteral("\u2026")));
    // The content must not be wider than the viewport. A label that insisted on its full text
    // would push the whole column wider, not just its own row.
    EXPECT_LE(column.widget()->width(), column.viewport()->width());
    EXPECT_LE(branch->mapTo(&column, QPoint(branch->width(), 0)).x(), column.viewport()->width());
}

TEST_F(DetailColumnsTest, AnOpenPullRequestIsStaleOnlyAfterAWeekWithoutActivity)
{
    const PullRequest &pull = *m_items.pullRequest(QStringLiteral("PR_2"));
    // The clock is set relative to the pull request's own last update: six days later it is still
    // fresh, and eight days later, below, it is stale.
    relative::ScopedNowOverride now(pull.updatedAt.addDays(6));
    PullRequestColumn fresh(pull, m_items, environment());
    EXPECT_EQ(fresh.facts()->value(QStringLiteral("Last activity"))->findChild<Pill *>(QStringLiteral("stale")), nullptr);
    now.set(pull.updatedAt.addDays(8));
    // A second column is built after the clock has moved, so the check does not depend on an
    // existing column noticing that time has passed.
    PullRequestColumn stale(pull, m_items, environment());
    EXPECT_NE(stale.facts()->value(QStringLiteral("Last activity"))->findChild<Pill *>(QStringLiteral("stale")), nullptr);
}

TEST_F(DetailColumnsTest, AMergedPullRequestSaysMergedAndItsLinkedIssuesOpenTheirColumn)
{
    // This is a copy, changed to cover the edge cases: no author, no changed lines, and the linked
    // issues of another pull request. The snapshot itself stays as it was.
    PullRequest merged = *m_items.pullRequest(QStringLiteral("PR_M"));
    merged.author.reset();
    merged.additions = 0;
    merged.deletions = 0;
    merged.linkedIssues = m_items.pullRequest(QStringLiteral("PR_1"))->linkedIssues;
    PullRequestColumn column(merged, m_items, environment());
    show(column);
    EXPECT_EQ(column.header()->pill()->text(), QStringLiteral("Merged"));
    EXPECT_EQ(column.facts()->titles().first(), QStringLiteral("Assignees")) << "no author, no author row";
    // A merged pull request ends with Merged where an open one ends with Last activity, and it
    // carries no stale pill however old it is.
    EXPECT_EQ(column.facts()->titles().last(), QStringLiteral("Merged"));
    EXPECT_EQ(column.facts()->value(QStringLiteral("Merged"))->findChild<Pill *>(QStringLiteral("stale")), nullptr);
    QWidget *size = column.facts()->value(QStringLiteral("Size"));
    // Zero is still written with its sign, so the size row keeps both parts.
    EXPECT_EQ(size->findChild<kit::Label *>(QStringLiteral("additions"))->text(), QStringLiteral("+0"));
    EXPECT_EQ(size->findChild<kit::Label *>(QStringLiteral("deletions"))->text(), QStringLiteral("-0"));

    DetailSection *issues = column.linkedIssues();
    EXPECT_EQ(issues->header()->title(), QStringLiteral("Linked issues"));
    // I_1 is in the snapshot and I_9 is not, so the two clicks below lead to a page and to a web
    // address in turn.
    EXPECT_EQ(titles(issues), (QStringList{"I_1", "I_9"}));
    clickRow(issues, 0);
    EXPECT_EQ(m_navigated, QList<DetailSelection>{IssueSelection{QStringLiteral("I_1")}});
    clickRow(issues, 1);
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/web/issues/9"))});
}

TEST_F(DetailColumnsTest, ARepositoryColumnListsItsWorkInOrderAndSendsNothing)
{
    // The lookup returns an optional, so a name the workload does not know must be caught here
    // before it is dereferenced.
    const std::optional<RepositoryItems> web = m_workload.repository(QStringLiteral("acme/web"));
    ASSERT_TRUE(web);
    RepositoryColumn column(*web, m_workload, environment());
    show(column);
    EXPECT_EQ(column.property("selectionTitle").toString(), QStringLiteral("web"));
    EXPECT_EQ(column.shortName()->text(), QStringLiteral("web"));
    EXPECT_EQ(column.fullName()->text(), QStringLiteral("acme/web"));
    ASSERT_NE(column.openButton(), nullptr);
    QTest::mouseClick(column.openButton(), Qt::LeftButton);
    ASSERT_EQ(m_opened.size(), 1);
    // Only the end of the address is compared, which leaves the host out of this check.
    EXPECT_TRUE(m_opened[0].toString().endsWith(QStringLiteral("/acme/web")));

    EXPECT_EQ(column.openPullRequests()->header()->title(), QStringLiteral("Open pull requests"));
    EXPECT_EQ(titles(column.openPullRequests()), (QStringList{"PR_1", "PR_2"}));
    EXPECT_EQ(column.openPullRequests()->header()->count(), 2);
    // The order is not by id: I_2, which has no assignee, comes after I_3.
    EXPECT_EQ(titles(column.issues()), (QStringList{"I_1", "I_3", "I_2"})) << "assigned issues first";
    EXPECT_EQ(column.mergedPullRequests()->header()->title(), QStringLiteral("Merged in the last 14 days"));
    EXPECT_EQ(titles(column.mergedPullRequests()), QStringList{"PR_M"});

    // Row 2 is the unassigned I_2. Clicking the last row of one list and the first of another
    // shows that each section opens its own kind of selection.
    clickRow(column.issues(), 2);
    clickRow(column.mergedPullRequests(), 0);
    EXPECT_EQ(m_navigated, (QList<DetailSelection>{IssueSelection{QStringLiteral("I_2")},
                                                   PullRequestSelection{QStringLiteral("PR_M")}}));
    // The column works from the workload alone: neither showing it nor clicking its rows requests
    // a detail.
    EXPECT_TRUE(m_github.asked.isEmpty());
}

// A repository name longer than the column has room for is cut with "…", shown whole on hover,
// and leaves the link to GitHub in view.
TEST_F(DetailColumnsTest, ALongRepositoryNameIsCutAndKeepsItsLinkInView)
{
    const QString owner = QStringLiteral("acme");
    const QString name = QStringLiteral("a-repository-whose-name-runs-on-") + QString(60, QLatin1Char('x'));
    // The items are made by hand with nothing but a name, and the repository need not be in the
    // workload. The short name is the part after the slash.
    RepositoryItems items;
    items.name = owner + u'/' + name;
    RepositoryColumn column(items, m_workload, environment());
    column.resize(420, 600);
    column.show();
    QCoreApplication::processEvents();

    // Both names are too long for 420 pixels, and each has to be cut by itself without reaching
    // past the visible width.
    for (kit::Label *label : {column.shortName(), column.fullName()}) {
        EXPECT_TRUE(label->text().endsWith(QStringLiteral("\u2026"))) << label->text().toStdString();
        EXPECT_LE(label->mapTo(&column, QPoint(label->width(), 0)).x(), column.viewport()->width());
    }
    EXPECT_EQ(column.shortName()->toolTip(), name);
    EXPECT_EQ(column.fullName()->toolTip(), items.name);
    ASSERT_NE(column.openButton(), nullptr);
    EXPECT_TRUE(column.openButton()->isVisible());
    // The right edge of the button must lie inside the viewport, and the next check puts its left
    // edge beyond the end of the name. Together they rule out a button pushed out of view or
    // covered by the name.
    EXPECT_LE(column.openButton()->mapTo(&column, QPoint(column.openButton()->width(), 0)).x(),
              column.viewport()->width());
    EXPECT_GT(column.openButton()->mapTo(&column, QPoint()).x(),
              column.shortName()->mapTo(&column, QPoint(column.shortName()->width(), 0)).x());

    // With the room, the names stand whole and carry no tooltip.
    column.resize(1600, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(column.shortName()->text(), name);
    EXPECT_EQ(column.shortName()->toolTip(), QString());
}

// A column taller than the window reads like a page: End to its end, Home back to the top.
TEST_F(DetailColumnsTest, HomeAndEndScrollAColumnTallerThanTheWindow)
{
    const std::optional<RepositoryItems> web = m_workload.repository(QStringLiteral("acme/web"));
    ASSERT_TRUE(web);
    RepositoryColumn column(*web, m_workload, environment());
    // A height of 160 pixels forces the content to overflow. Without overflow the scroll bar's
    // maximum would be 0, and the End and Home checks would pass without any scrolling.
    column.resize(500, 160);
    column.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = column.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the column is taller than its window";
    // The key goes to the column itself, not to one of the lists inside it, so the column has to
    // handle it.
    QTest::keyClick(&column, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(&column, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    // End together with Control must behave as End does alone. The bar is back at 0 before this,
    // so the move is a real one.
    QTest::keyClick(&column, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(DetailColumnsTest, AnEmptyRepositoryShowsItsThreeHeadingsWithZero)
{
    // The fixture's snapshot is const and shared by its other members, so the shorter lookback is
    // set on a copy and a separate workload is built from that.
    OrgSnapshot snapshot = m_snapshot;
    snapshot.lookbackDays = 1;
    const Workload workload(snapshot, std::nullopt, WorkloadOptions{});
    // The name has no slash, so there is no owner to split off, and the short and the full name
    // are the same text.
    RepositoryColumn column(RepositoryItems{QStringLiteral("lonely"), {}, {}, {}}, workload, environment());
    show(column);
    EXPECT_EQ(column.shortName()->text(), QStringLiteral("lonely"));
    EXPECT_EQ(column.fullName()->text(), QStringLiteral("lonely"));
    // Empty sections stay in place with a count of 0 instead of disappearing, so their headers and
    // models can still be used.
    for (ItemSection *section : {column.openPullRequests(), column.issues(), column.mergedPullRequests()}) {
        EXPECT_EQ(section->header()->count(), 0);
        EXPECT_EQ(section->model()->rowCount(), 0);
    }
    // The 1 comes from the lookbackDays set above; with the fixture's own snapshot the same
    // heading says 14.
    EXPECT_EQ(column.mergedPullRequests()->header()->title(), QStringLiteral("Merged in the last 1 days"));
}

} // namespace
