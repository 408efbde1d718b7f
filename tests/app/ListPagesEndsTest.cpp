// The list pages, each made as the window makes it over the demo world in a window too small for
// its list: with no current row, End brings the list's last row into sight (in the list and in
// the page around it) and Home its first, and nothing becomes current on the way.
#include "SyncedApplication.h"
#include "support/QtPrinters.h"
#include "app/Application.h"
#include "app/AppContext.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/Viewer.h"
#include "issues/IssueLists.h"
#include "org/OrgStore.h"
#include "shell/Registries.h"
#include "storage/SyncActivity.h"
#include "workload/PeopleItems.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

const QString acme = QStringLiteral("acme");

struct Case
{
    friend void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

    const char *name;
    PageId page;
    //! The sidebar item the page is made for; none: the page itself.
    std::function<std::optional<SidebarItem>(AppContext &)> item = [](AppContext &) { return std::nullopt; };
};

//! The last row a reader of `view` can reach: the deepest of the last open branch, hidden rows
//! (those with no place on screen) left out.
QModelIndex lastShownRow(const QAbstractItemView &view)
{
    const QAbstractItemModel *model = view.model();
    const auto *tree = qobject_cast<const QTreeView *>(&view);
    QModelIndex parent = view.rootIndex();
    QModelIndex found;
    for (;;) {
        QModelIndex row;
        for (int at = model->rowCount(parent) - 1; at >= 0 && !row.isValid(); --at)
            if (const QModelIndex index = model->index(at, 0, parent); !view.visualRect(index).isEmpty())
                row = index;
        if (!row.isValid())
            return found;
        found = row;
        if (!tree || !tree->isExpanded(row) || model->rowCount(row) == 0)
            return found;
        parent = row;
    }
}

QModelIndex firstShownRow(const QAbstractItemView &view)
{
    const QAbstractItemModel *model = view.model();
    for (int at = 0; at < model->rowCount(view.rootIndex()); ++at)
        if (const QModelIndex index = model->index(at, 0, view.rootIndex()); !view.visualRect(index).isEmpty())
            return index;
    return {};
}

//! Whether the row of `index` is wholly inside the view's viewport and every widget around it up
//! to `host`: on the screen, not below a viewport's edge.
bool inSight(const QAbstractItemView &view, const QModelIndex &index, const QWidget &host)
{
    const QRect rect = view.visualRect(index);
    if (rect.isEmpty())
        return false;
    for (const QWidget *widget = view.viewport(); widget; widget = widget->parentWidget()) {
        const QPoint top = view.viewport()->mapTo(widget, rect.topLeft());
        if (top.y() < 0 || top.y() + rect.height() > widget->height())
            return false;
        if (widget == &host)
            break;
    }
    return true;
}

class ListPagesEndsTest : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override { startSynced(m_app, acme); }

    void TearDown() override
    {
        m_host.reset();
        m_app.reset();
    }

    //! The page made in a host of its own, as a window's page stack holds it, and settled.
    QWidget *make(const Case &c)
    {
        m_host = std::make_unique<QWidget>();
        // Lower than the window's smallest: the demo world's lists run past it.
        m_host->resize(1100, 340);
        auto *column = new QVBoxLayout(m_host.get());
        column->setContentsMargins(0, 0, 0, 0);
        const TopLevelPage *page = m_app->context().shell().pages().find(c.page);
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        PageEnvironment environment;
        environment.org = acme;
        environment.item = c.item(m_app->context()).value_or(SidebarItem::forPage(c.page));
        QWidget *made = page->make(environment, m_host.get());
        column->addWidget(made);
        m_host->show();
        // What the page started (syncs, workers) ends: its lists hold still for a while.
        int still = 0;
        QList<int> last;
        for (int round = 0; round < 300 && still < 8; ++round) {
            QTest::qWait(50);
            QList<int> rows;
            for (const QAbstractItemView *view : lists())
                rows.append(view->model()->rowCount(view->rootIndex()));
            still = rows == last && !rows.isEmpty() && !m_app->context().activity().isSyncing(acme) ? still + 1 : 0;
            last = rows;
        }
        return made;
    }

    //! The page's shown lists with rows.
    QList<QAbstractItemView *> lists() const
    {
        QList<QAbstractItemView *> found;
        for (QAbstractItemView *view : m_host->findChildren<QAbstractItemView *>())
            if (view->isVisible() && view->model() && view->model()->rowCount(view->rootIndex()) > 0 && view->height() > 0)
                found.append(view);
        return found;
    }

    std::unique_ptr<Application> m_app;
    std::unique_ptr<QWidget> m_host;
};

TEST_P(ListPagesEndsTest, EndReachesTheLastRowAndHomeTheFirstWithNoCurrentRow)
{
    ASSERT_TRUE(make(GetParam()));
    // The lists whose last row the page does not show at first: the ones End is for.
    QList<QAbstractItemView *> long_;
    for (QAbstractItemView *view : lists())
        if (const QModelIndex last = lastShownRow(*view); last.isValid() && !inSight(*view, last, *m_host))
            long_.append(view);
    ASSERT_FALSE(long_.isEmpty()) << "the page has a list longer than the window";

    for (QAbstractItemView *view : std::as_const(long_)) {
        SCOPED_TRACE(view->objectName().isEmpty() ? view->metaObject()->className() : view->objectName().toStdString());
        // No focus either: a list given the focus makes its first row current.
        view->setCurrentIndex({});
        QTest::keyClick(view, Qt::Key_End);
        const QModelIndex last = lastShownRow(*view);
        EXPECT_TRUE(inSight(*view, last, *m_host))
            << "End shows the last row, row " << last.row() << " at " << view->visualRect(last).y() << " in a viewport of "
            << view->viewport()->height() << ", the bar at " << view->verticalScrollBar()->value() << " of "
            << view->verticalScrollBar()->maximum();
        EXPECT_FALSE(view->currentIndex().isValid()) << "End makes no row current";
        QTest::keyClick(view, Qt::Key_Home);
        EXPECT_TRUE(inSight(*view, firstShownRow(*view), *m_host)) << "Home shows the first row";
        EXPECT_FALSE(view->currentIndex().isValid());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ListPagesEndsTest,
    testing::Values(Case{"Inbox", PageId{QStringLiteral("Inbox")}}, Case{"PullRequests", PageId{QStringLiteral("Pull Requests")}},
                    Case{"AllIssues", issuelists::page},
                    Case{"NotOnABoard", issuelists::page,
                         [](AppContext &) { return std::optional(issuelists::item(IssueList::NotOnBoard)); }},
                    Case{"Epics", PageId{QStringLiteral("Epics")}}, Case{"IssueFlow", PageId{QStringLiteral("Issue flow")}},
                    Case{"Person", peopleitems::peoplePage,
                         [](AppContext &context) -> std::optional<SidebarItem> {
                             const OrgSnapshot *snapshot = context.orgs().snapshot(acme);
                             if (!snapshot || snapshot->members.isEmpty())
                                 return std::nullopt;
                             return peopleitems::person(snapshot->members.first().login);
                         }}),
    [](const testing::TestParamInfo<Case> &tested) { return std::string(tested.param.name); });

} // namespace
