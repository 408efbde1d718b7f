#include "app/PageStack.h"
#include "details/DetailColumns.h"
#include "details/DetailStore.h"
#include "details/DetailViews.h"
#include "details/SnapshotItems.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "org/OrgSelections.h"
#include "platform/Preferences.h"
#include "ui/AvatarCache.h"
#include "ui/Kit.h"
#include "ui/MarkdownText.h"
#include "harness/HarnessSelections.h"
#include "issues/ItemSelections.h"
#include "issues/IssueViews.h"
#include "shell/Navigation.h"
#include "shell/Registries.h"
#include "stats/MetricDrill.h"
#include "support/PaintCount.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

//! A page stack whose root page is one button, and whose harness documents open in a drawer with
//! a button that follows an issue link into the next drawer, as a plan's Issues section does.
class PageStackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pages.add<HarnessDocumentSelection>(
            [](const HarnessDocumentSelection &, const DetailEnvironment &environment, QWidget *parent) -> QWidget * {
                auto *page = new QWidget(parent);
                auto *column = new QVBoxLayout(page);
                auto *issue = new QPushButton(QStringLiteral("#12 Harden team permissions"), page);
                issue->setObjectName(QStringLiteral("issueLink"));
                QObject::connect(issue, &QPushButton::clicked, page, [navigate = environment.navigate] {
                    navigate(IssueReferenceSelection{IssueReference{QStringLiteral("acme"), QStringLiteral("I_12"), 12,
                                                                    QStringLiteral("Harden team permissions"),
                                                                    QStringLiteral("acme/app"), QUrl()}});
                });
                column->addWidget(issue);
                column->addStretch(1);
                return page;
            });
        m_stack.setDetailPages(&m_pages);
        m_stack.setRoot(SidebarItem::forPage(homePage), QStringLiteral("Overview"),
                        {[this](QWidget *parent) {
                             auto *page = new QWidget(parent);
                             auto *column = new QVBoxLayout(page);
                             m_rootButton = new QPushButton(QStringLiteral("Root"), page);
                             QObject::connect(m_rootButton, &QPushButton::clicked, page, [this] { ++m_rootClicks; });
                             column->addWidget(m_rootButton, 0, Qt::AlignLeft);
                             column->addStretch(1);
                             return page;
                         },
                         true});
        m_stack.resize(1400, 900);
        m_stack.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_stack));
    }

    //! A click through the window, as a user's: it lands on whatever lies on top at that point.
    void clickInWindow(QWidget *widget)
    {
        QTest::mouseClick(m_stack.windowHandle(), Qt::LeftButton, {}, widget->mapTo(&m_stack, widget->rect().center()));
        QCoreApplication::processEvents();
    }

    //! The widget a click at `widget`'s centre reaches.
    QWidget *underClick(QWidget *widget) const
    {
        return m_stack.childAt(widget->mapTo(&m_stack, widget->rect().center()));
    }

    DetailPageRegistry m_pages;
    PageStack m_stack{QStringLiteral("acme")};
    QPushButton *m_rootButton = nullptr;
    int m_rootClicks = 0;
};

} // namespace

TEST_F(PageStackTest, AnIssueFollowedFromADrawerShowsBesideItAndThePageStillAnswers)
{
    m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
    ASSERT_EQ(m_stack.drawerPanels().size(), 1);
    QWidget *documentPanel = m_stack.drawerPanels().first();
    EXPECT_TRUE(documentPanel->isVisible());
    auto *link = documentPanel->findChild<QPushButton *>(QStringLiteral("issueLink"));
    ASSERT_NE(link, nullptr);

    clickInWindow(link);
    ASSERT_EQ(m_stack.model().drawers().size(), 2);
    EXPECT_TRUE(m_stack.model().drawers().last().is<IssueReferenceSelection>());
    const QList<QWidget *> panels = m_stack.drawerPanels();
    ASSERT_EQ(panels.size(), 2);
    // Both drawers are drawn, and what lies beside them is the backdrop, not an empty layer.
    EXPECT_TRUE(panels.at(0)->isVisible());
    EXPECT_TRUE(panels.at(1)->isVisible());
    ASSERT_NE(m_rootButton, nullptr);
    const QWidget *beside = underClick(m_rootButton);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->objectName().toStdString(), "drawerBackdrop");

    // A click beside the drawers closes them; the next one reaches the page.
    clickInWindow(m_rootButton);
    EXPECT_TRUE(m_stack.model().drawers().isEmpty());
    EXPECT_TRUE(m_stack.drawerPanels().isEmpty());
    clickInWindow(m_rootButton);
    EXPECT_EQ(m_rootClicks, 1) << "nothing lies over the page";
}

TEST_F(PageStackTest, ADrawerReplacedByAnotherShowsItsSuccessor)
{
    // Closing the top drawer with its Back link draws the one below again, in a layer on screen.
    m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
    clickInWindow(m_stack.drawerPanels().first()->findChild<QPushButton *>(QStringLiteral("issueLink")));
    ASSERT_EQ(m_stack.model().drawers().size(), 2);
    m_stack.model().keepDrawers(1);
    QCoreApplication::processEvents();
    const QList<QWidget *> panels = m_stack.drawerPanels();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_TRUE(panels.first()->isVisible());
    auto *link = panels.first()->findChild<QPushButton *>(QStringLiteral("issueLink"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(underClick(link), link);
}

// A drawer drawn again (as a scroll or a jump to its end draws it) is drawn alone: the page under
// it is not, whether one drawer or two stand over it; beside them the page is still drawn.
TEST_F(PageStackTest, ADrawerDrawnAgainLeavesThePageUnderItUndrawn)
{
    for (const int drawers : {1, 2}) {
        SCOPED_TRACE(drawers);
        m_stack.model().keepDrawers(0);
        QCoreApplication::processEvents();
        m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
        if (drawers == 2)
            clickInWindow(m_stack.drawerPanels().first()->findChild<QPushButton *>(QStringLiteral("issueLink")));
        QCoreApplication::processEvents();
        const QList<QWidget *> panels = m_stack.drawerPanels();
        ASSERT_EQ(panels.size(), drawers);
        ASSERT_NE(m_rootButton, nullptr);
        QWidget *root = m_rootButton->parentWidget();
        ASSERT_TRUE(root->geometry().width() > panels.last()->width()) << "the page reaches under the drawers";
        auto *paints = new PaintCount(root);
        for (QWidget *panel : panels) {
            panel->repaint();
            EXPECT_EQ(paints->count, 0) << "drawer " << panel->property("drawerIndex").toInt();
        }
        m_stack.repaint();
        EXPECT_GT(paints->count, 0) << "the page beside the drawers";
        delete paints;
    }
}

// A page that carries its own "Open as Page" and "Done" gets a drawer without a row of them, and
// what it is given closes the drawer or shows it as a page; any other page keeps the drawer's row.
TEST_F(PageStackTest, APageWithItsOwnActionsIsGivenTheDrawersCloseAndOpenAsPage)
{
    const auto buttonsTitled = [](QWidget *panel, const QString &title) {
        int count = 0;
        for (const QPushButton *button : panel->findChildren<QPushButton *>())
            count += button->text() == title;
        return count;
    };
    m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
    ASSERT_EQ(m_stack.drawerPanels().size(), 1);
    EXPECT_EQ(buttonsTitled(m_stack.drawerPanels().first(), QStringLiteral("Done")), 1) << "the drawer's own row";
    m_stack.model().keepDrawers(0);
    QCoreApplication::processEvents();

    bool given = false;
    m_pages.add<HarnessDocumentSelection>(
        [&given](const HarnessDocumentSelection &selection, const DetailEnvironment &environment, QWidget *parent) -> QWidget * {
            given = environment.close && environment.openAsPage;
            auto *page = new QWidget(parent);
            auto *column = new QVBoxLayout(page);
            auto *asPage = new QPushButton(QStringLiteral("Open as Page"), page);
            auto *done = new QPushButton(QStringLiteral("Done"), page);
            if (environment.close) {
                QObject::connect(done, &QPushButton::clicked, page, environment.close);
                QObject::connect(asPage, &QPushButton::clicked, page,
                                 [environment, selection] { environment.openAsPage(DetailSelection(selection)); });
            }
            column->addWidget(asPage);
            column->addWidget(done);
            return page;
        },
        DetailPage::Actions::OwnActions);
    m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
    ASSERT_EQ(m_stack.drawerPanels().size(), 1);
    EXPECT_TRUE(given);
    QWidget *panel = m_stack.drawerPanels().first();
    EXPECT_EQ(buttonsTitled(panel, QStringLiteral("Done")), 1) << "only the page's";
    EXPECT_EQ(buttonsTitled(panel, QStringLiteral("Open as Page")), 1);

    QPushButton *done = nullptr;
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Done"))
            done = button;
    ASSERT_NE(done, nullptr);
    clickInWindow(done);
    EXPECT_TRUE(m_stack.model().drawers().isEmpty());

    m_stack.model().navigate(0, HarnessDocumentSelection{QStringLiteral("plans/teams.md")});
    ASSERT_EQ(m_stack.drawerPanels().size(), 1);
    QPushButton *asPage = nullptr;
    for (QPushButton *button : m_stack.drawerPanels().first()->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Open as Page"))
            asPage = button;
    ASSERT_NE(asPage, nullptr);
    clickInWindow(asPage);
    EXPECT_TRUE(m_stack.model().drawers().isEmpty());
    ASSERT_EQ(m_stack.model().path().size(), 1);
    EXPECT_EQ(m_stack.model().path().first(), DetailSelection(HarnessDocumentSelection{QStringLiteral("plans/teams.md")}));
}

TEST_F(PageStackTest, BesideTheShownPageOnlyTheLastKeptPagesShownStayBuilt)
{
    QHash<QString, int> builds;
    const auto item = [](int i) { return SidebarItem::forPage(PageId{QStringLiteral("Page%1").arg(i)}); };
    const auto show = [&](int i) {
        const QString name = QStringLiteral("Page%1").arg(i);
        m_stack.setRoot(item(i), name, {[&builds, name](QWidget *parent) {
                                            ++builds[name];
                                            auto *page = new QWidget(parent);
                                            page->setObjectName(name);
                                            return page;
                                        },
                                        true});
        // The pages let go of are deleted over the event loop's next turns.
        int turns = 0;
        do {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } while (m_stack.isLettingGo() && ++turns < 1000);
        return QPointer<QWidget>(m_stack.currentPage());
    };

    QList<QPointer<QWidget>> pages;
    for (int i = 0; i < 6; ++i)
        pages.append(show(i));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(builds.value(QStringLiteral("Page%1").arg(i)), 1) << i;
    // Page5 is shown; Page2 to Page4 were shown last before it; Page0, Page1 and the first
    // root page are gone with what they made.
    const qsizetype kept = PageStack::keptHidden;
    ASSERT_EQ(kept, 3);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pages[i].isNull(), i < 2) << i;
        EXPECT_EQ(m_stack.keptPage(item(i)) != nullptr, i >= 2) << i;
    }
    EXPECT_EQ(m_stack.keptPage(SidebarItem::forPage(homePage)), nullptr);

    // A kept page shown again is the one built before, and counts as shown last.
    EXPECT_EQ(show(2), pages[2]);
    EXPECT_EQ(builds.value(QStringLiteral("Page2")), 1);
    // A page let go of is built again when shown; the one shown longest ago goes instead.
    const QPointer<QWidget> again = show(0);
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again->objectName(), QStringLiteral("Page0"));
    EXPECT_EQ(builds.value(QStringLiteral("Page0")), 2);
    EXPECT_TRUE(pages[3].isNull()) << "Page3 was shown longest ago";
    for (int i : {2, 4, 5})
        EXPECT_FALSE(pages[i].isNull()) << i;
}

namespace {

//! A page of many widgets with what a real one holds: a model of its own, a timer and a handler
//! that reach into its rows, and a destructor that reads them.
class ManyRowsPage final : public QWidget
{
public:
    ManyRowsPage(QObject *store, QString *readAtExit, QWidget *parent)
        : QWidget(parent)
        , m_readAtExit(readAtExit)
    {
        setObjectName(QStringLiteral("manyRowsPage"));
        auto *column = new QVBoxLayout(this);
        auto *model = new QStandardItemModel(this);
        for (int i = 0; i < 200; ++i)
            model->appendRow(new QStandardItem(QStringLiteral("Item %1").arg(i)));
        auto *tree = new QTreeView(this);
        tree->setModel(model);
        column->addWidget(tree);
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        for (int i = 0; i < 1500; ++i) {
            auto *row = new QWidget(content);
            auto *line = new QHBoxLayout(row);
            auto *title = new QLabel(QStringLiteral("Row %1").arg(i), row);
            line->addWidget(title);
            line->addWidget(new QLabel(QStringLiteral("open"), row));
            line->addWidget(new QLabel(QStringLiteral("#%1").arg(i), row));
            rows->addWidget(row);
            m_titles.append(title);
            // A row follows the store by itself.
            QObject::connect(store, &QObject::objectNameChanged, title, [title](const QString &name) { title->setToolTip(name); });
        }
        scroll->setWidget(content);
        column->addWidget(scroll, 1);
        // The page's own code reaches into its rows from a timer and from the store.
        auto *timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("rowsTimer"));
        QObject::connect(timer, &QTimer::timeout, this, [this] { m_titles.first()->setText(QStringLiteral("Row 0")); });
        timer->start(0);
        QObject::connect(store, &QObject::objectNameChanged, this, [this](const QString &name) {
            for (QLabel *title : std::as_const(m_titles))
                title->setStatusTip(name);
        });
    }

    ~ManyRowsPage() override { *m_readAtExit = m_titles.first()->text(); }

private:
    QString *m_readAtExit;
    QList<QLabel *> m_titles;
};

} // namespace

TEST_F(PageStackTest, APageLetGoOfGoesAFewWidgetsATurnEachBeforeItsChildrenWhileTheShownPageAnswers)
{
    QObject store;
    QString readAtExit;
    int clicks = 0;
    QPointer<QLineEdit> field;
    QPointer<QPushButton> button;
    const auto item = [](int i) { return SidebarItem::forPage(PageId{QStringLiteral("Page%1").arg(i)}); };
    m_stack.setRoot(item(0), QStringLiteral("Page0"),
                    {[&](QWidget *parent) { return new ManyRowsPage(&store, &readAtExit, parent); }, true});
    QPointer<QWidget> big = m_stack.currentPage();
    ASSERT_EQ(big->objectName(), QStringLiteral("manyRowsPage"));
    QCoreApplication::processEvents();

    // Every widget of the page, with its parent, and what the page owns beside them.
    QList<QPointer<QWidget>> widgets{big};
    QHash<QObject *, QObject *> parentOf;
    QList<QObject *> gone;
    for (QWidget *widget : big->findChildren<QWidget *>())
        widgets.append(widget);
    for (const QPointer<QWidget> &widget : std::as_const(widgets)) {
        parentOf.insert(widget.data(), widget->parent());
        QObject::connect(widget.data(), &QObject::destroyed, [&gone](QObject *object) { gone.append(object); });
    }
    ASSERT_GT(widgets.size(), 6000);
    const QPointer<QObject> model = big->findChild<QStandardItemModel *>();
    const QPointer<QObject> timer = big->findChild<QTimer *>(QStringLiteral("rowsTimer"));

    for (int i = 1; i <= 4; ++i)
        m_stack.setRoot(item(i), QStringLiteral("Page%1").arg(i), {[&, i](QWidget *parent) {
                            auto *page = new QWidget(parent);
                            auto *column = new QVBoxLayout(page);
                            if (i == 4) {
                                button = new QPushButton(QStringLiteral("Count"), page);
                                QObject::connect(button.data(), &QPushButton::clicked, page, [&clicks] { ++clicks; });
                                column->addWidget(button);
                                field = new QLineEdit(page);
                                column->addWidget(field);
                            }
                            column->addStretch(1);
                            return page;
                        },
                        true});
    // Page0 was let go of: hidden at once, whole until the turn after.
    ASSERT_EQ(m_stack.keptPage(item(0)), nullptr);
    ASSERT_FALSE(big.isNull());
    EXPECT_FALSE(big->isVisible());
    EXPECT_TRUE(m_stack.isLettingGo());
    const auto turn = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (int i = 0; i < 100 && !big.isNull(); ++i)
        turn();
    // The page went first, with its model and timer; its rows wait, out of sight.
    EXPECT_TRUE(big.isNull());
    EXPECT_TRUE(model.isNull());
    EXPECT_TRUE(timer.isNull());
    EXPECT_EQ(readAtExit, QStringLiteral("Row 0")) << "the page's rows outlive it";
    const auto alive = [&widgets] {
        return std::count_if(widgets.cbegin(), widgets.cend(), [](const QPointer<QWidget> &widget) { return !widget.isNull(); });
    };
    EXPECT_GT(alive(), 0) << "not all in one turn";
    EXPECT_TRUE(m_stack.isLettingGo());
    for (const QPointer<QWidget> &widget : std::as_const(widgets))
        if (widget) {
            EXPECT_FALSE(widget->isVisible());
            EXPECT_FALSE(m_stack.currentPage()->parentWidget()->isAncestorOf(widget)) << "out of the pages";
        }

    // Meanwhile the page shown takes clicks and keys, and the store's changes meet only what is whole.
    ASSERT_FALSE(button.isNull());
    clickInWindow(button);
    EXPECT_EQ(clicks, 1);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("ok"));
    EXPECT_EQ(field->text(), QStringLiteral("ok"));
    store.setObjectName(QStringLiteral("changed"));
    EXPECT_TRUE(m_stack.isLettingGo());

    for (int i = 0; i < 100000 && m_stack.isLettingGo(); ++i)
        turn();
    EXPECT_FALSE(m_stack.isLettingGo());
    EXPECT_EQ(alive(), 0) << "every widget of the page is freed";
    ASSERT_EQ(gone.size(), widgets.size());
    // Each widget went before its children.
    QHash<QObject *, qsizetype> at;
    for (qsizetype i = 0; i < gone.size(); ++i)
        at.insert(gone.at(i), i);
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it)
        if (at.contains(it.value())) {
            EXPECT_LT(at.value(it.value()), at.value(it.key()));
        }
    store.setObjectName(QStringLiteral("after"));
}

namespace {

//! A snapshot of two open pull requests, the first linked to an open issue.
OrgSnapshot twoPullRequests()
{
    OrgSnapshot snapshot;
    snapshot.orgLogin = QStringLiteral("acme");
    Issue issue;
    issue.id = QStringLiteral("I_7");
    issue.number = 7;
    issue.title = QStringLiteral("Export stops halfway");
    issue.repo = QStringLiteral("acme/app");
    snapshot.issues = {issue};
    for (int i = 1; i <= 2; ++i) {
        PullRequest pull;
        pull.id = QStringLiteral("PR_%1").arg(i);
        pull.number = i;
        pull.title = QStringLiteral("Pull request %1").arg(i);
        pull.repo = QStringLiteral("acme/app");
        pull.state = QStringLiteral("OPEN");
        pull.createdAt = pull.updatedAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
        if (i == 1)
            pull.linkedIssues = {LinkedItem{issue.id, issue.number, issue.title, {}, issue.repo, QStringLiteral("OPEN")}};
        snapshot.openPullRequests.append(pull);
    }
    return snapshot;
}

//! The pull-request column in the stack's top drawer, or null.
PullRequestColumn *drawnColumn(const PageStack &stack)
{
    const QList<QWidget *> panels = stack.drawerPanels();
    return panels.isEmpty() ? nullptr : panels.last()->findChild<PullRequestColumn *>();
}

//! A detail of pull request `id`: its body and comments say whose they are.
ItemDetail detailOf(const QString &id)
{
    ItemDetail detail;
    detail.body = QStringLiteral("Body of ") + id;
    detail.commentCount = 7;
    for (int i = 0; i < 7; ++i)
        detail.recentComments.append(Comment{QUrl(QStringLiteral("https://example.invalid/%1/%2").arg(id).arg(i)), std::nullopt,
                                             QStringLiteral("Comment on ") + id,
                                             QDateTime(QDate(2026, 12, 2), QTime(9, i), QTimeZone::utc())});
    return detail;
}

//! The Markdown sources anywhere in the stack's drawers that are on screen.
QStringList shownMarkdown(const PageStack &stack)
{
    QStringList sources;
    for (const QWidget *panel : stack.drawerPanels())
        for (const MarkdownText *text : panel->findChildren<MarkdownText *>())
            if (text->isVisible())
                sources.append(text->source());
    return sources;
}


//! A page stack over the stores its item drawers draw with, shown. Each detail asked for is
//! answered with detailOf(), or with none.
struct ItemsStack
{
    explicit ItemsStack(bool answers)
        : details(auth, DetailStore::Dependencies{
                            [answers](GitHubAPI, QString id, CancellationToken) -> QCoro::Task<std::optional<ItemDetail>> {
                                co_return answers ? std::optional<ItemDetail>(detailOf(id)) : std::nullopt;
                            },
                            [](const QString &, const QByteArray &) {}})
    {
        auth.setToken(QStringLiteral("test-token"));
        stack.setItemStores(&details, &avatars, &preferences);
        stack.setRoot(SidebarItem::forPage(homePage), QStringLiteral("Overview"),
                      {[](QWidget *parent) { return new QWidget(parent); }, true});
        stack.resize(1400, 900);
        stack.show();
    }

    Preferences preferences;
    AuthStore auth{preferences};
    DetailStore details;
    AvatarCache avatars;
    PageStack stack{QStringLiteral("acme")};
};

} // namespace

// A drawer looks its pull request and the linked issues up in an index of the whole snapshot (tens
// of thousands of items on a large organisation): made once per snapshot, on a worker, as the
// snapshot is set, rather than by every drawer in the click or key that opens it. A new snapshot
// is indexed anew, and its drawers show its items.
// A window closed while the worker still indexes its snapshot: the worker's index has nowhere to
// go and is dropped, and nothing runs for the page stack that is gone.
TEST(PageStackItemsTest, APageStackClosedWhileItsSnapshotIsIndexedHearsNothingOfIt)
{
    const OrgSnapshot snapshot = twoPullRequests();
    const std::int64_t before = SnapshotItems::made();
    auto made = std::make_unique<ItemsStack>(false);
    made->stack.setData(&snapshot, {});
    made.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SnapshotItems::made(), before + 1) << "the worker made its index all the same";
}

TEST(PageStackItemsTest, DrawersShareOneIndexOfTheSnapshotMadeAsItIsSet)
{
    ItemsStack made(false);
    PageStack &stack = made.stack;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));

    const OrgSnapshot first = twoPullRequests();
    const std::int64_t before = SnapshotItems::made();
    stack.setData(&first, {});
    // The worker's index is made, then handed to the stack in a later turn: the drawers wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stack.itemsIndexed(); })) << "indexed as the snapshot is set";
    EXPECT_EQ(SnapshotItems::made(), before + 1);

    for (const QString &id : {QStringLiteral("PR_1"), QStringLiteral("PR_2"), QStringLiteral("PR_1")}) {
        SCOPED_TRACE(id.toStdString());
        stack.model().navigate(0, PullRequestSelection{id});
        const PullRequestColumn *column = drawnColumn(stack);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->header()->titleLabel()->text(), QStringLiteral("Pull request ") + id.back());
        stack.model().keepDrawers(0);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(SnapshotItems::made(), before + 1) << "no drawer indexed the snapshot again";

    // The linked issue is found through the index; a new snapshot's drawer shows the new items.
    stack.model().navigate(0, PullRequestSelection{QStringLiteral("PR_1")});
    ASSERT_NE(drawnColumn(stack), nullptr);
    DetailSection *linked = drawnColumn(stack)->linkedIssues();
    ASSERT_EQ(linked->model()->rowCount(), 1);
    EXPECT_NE(linked->sharedRow(linked->model()->index(0, 0)), nullptr);
    OrgSnapshot second = twoPullRequests();
    second.openPullRequests[0].title = QStringLiteral("Renamed");
    stack.setData(&second, {});
    ASSERT_NE(drawnColumn(stack), nullptr);
    EXPECT_EQ(drawnColumn(stack)->header()->titleLabel()->text(), QStringLiteral("Renamed"));
    EXPECT_GT(SnapshotItems::made(), before + 1);
    stack.model().keepDrawers(0);
    QCoreApplication::processEvents();
}

// The turn that opens a drawer on an item whose detail is held makes the drawer with its header
// and none of the description or comments; the turns after make them below it, without moving
// the header. A drawer replaced before its body is made makes nothing more: the one after it shows
// only its own.
TEST(PageStackItemsTest, ADrawersBodyFollowsItsHeaderInTheTurnsAfterAndOnlyForTheDrawerShown)
{
    ItemsStack made(true);
    DetailStore &details = made.details;
    PageStack &stack = made.stack;
    for (const QString &id : {QStringLiteral("PR_1"), QStringLiteral("PR_2")})
        async::runToCompletion(details.load(id));
    ASSERT_NE(details.detail(QStringLiteral("PR_1")), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
    const OrgSnapshot snapshot = twoPullRequests();
    stack.setData(&snapshot, {});
    QCoreApplication::processEvents();

    // The opening turn, its layout and paint included.
    stack.model().navigate(0, PullRequestSelection{QStringLiteral("PR_1")});
    QCoreApplication::sendPostedEvents();
    PullRequestColumn *first = drawnColumn(stack);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->header()->titleLabel()->text(), QStringLiteral("Pull request 1"));
    EXPECT_TRUE(first->header()->isVisible());
    EXPECT_EQ(first->description()->state(), DescriptionSections::State::Loaded);
    EXPECT_FALSE(first->description()->isComplete());
    EXPECT_TRUE(shownMarkdown(stack).isEmpty()) << "no description or comment in the opening turn";
    EXPECT_TRUE(first->findChildren<CommentView *>().isEmpty());
    const QPointer<DescriptionSections> replaced = first->description();

    // Replaced by the other pull request's drawer before a turn ran.
    stack.model().keepDrawers(0);
    stack.model().navigate(0, PullRequestSelection{QStringLiteral("PR_2")});
    QCoreApplication::sendPostedEvents();
    PullRequestColumn *second = drawnColumn(stack);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->header()->titleLabel()->text(), QStringLiteral("Pull request 2"));
    const QWidget *panel = stack.drawerPanels().last();
    const QPoint headerAt = second->header()->mapTo(panel, QPoint());

    DescriptionSections *body = second->description();
    for (int turn = 0; turn < 100 && !body->isComplete(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_TRUE(body->isComplete());
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->comments().last()->isVisible(); }));
    EXPECT_EQ(second->header()->mapTo(panel, QPoint()), headerAt) << "the body came below the header";
    QStringList expected{QStringLiteral("Body of PR_2")};
    for (int i = 0; i < 7; ++i)
        expected.append(QStringLiteral("Comment on PR_2"));
    EXPECT_EQ(shownMarkdown(stack), expected);
    EXPECT_GT(body->comments().first()->mapTo(panel, QPoint()).y(), headerAt.y());
    if (replaced) {
        EXPECT_EQ(replaced->description(), nullptr) << "the replaced drawer made nothing more";
        EXPECT_TRUE(replaced->comments().isEmpty());
    }
    stack.model().keepDrawers(0);
    QCoreApplication::processEvents();
}

TEST_F(PageStackTest, APersonsCurrentWorkOpenedFromTheirNumbersIsNotNamedTwice)
{
    PageTitles titles;
    titles.hasWorkload = true;
    titles.personNames = {{QStringLiteral("olga"), QStringLiteral("Olga Martin")}, {QStringLiteral("bo"), QStringLiteral("Bo")}};
    m_stack.setData(nullptr, titles);
    const DetailSelection numbers = MetricDrillSelection{MetricDrill::personStats(QStringLiteral("olga"))};
    struct Case
    {
        const char *what;
        QList<DetailSelection> path;
        QStringList crumbs;
    };
    const Case cases[] = {
        {"their numbers", {numbers}, {"Overview", "Olga Martin"}},
        {"their current work from their numbers", {numbers, PersonSelection{QStringLiteral("olga")}},
         {"Overview", "Olga Martin", "Current work"}},
        {"someone else after their numbers", {numbers, PersonSelection{QStringLiteral("bo")}}, {"Overview", "Olga Martin", "Bo"}},
        {"the person on their own", {PersonSelection{QStringLiteral("olga")}}, {"Overview", "Olga Martin"}},
    };
    for (const Case &c : cases) {
        m_stack.model().setPath(c.path);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_stack.breadcrumbs(), c.crumbs) << c.what;
    }
    m_stack.model().setPath({numbers, PersonSelection{QStringLiteral("olga")}});
    EXPECT_EQ(m_stack.backTitle(), QStringLiteral("Olga Martin"));
}

// An issue opened beside a page by its id is shown in its sheet, made for the synced record's
// reference when the issue history holds it and otherwise for the snapshot's open issue; an id
// that neither knows falls through to the issue's page under the drawer's own buttons.
TEST(PageStackItemsTest, AnIssueOpenedByItsIdBesideThePageShowsItsSheet)
{
    ItemsStack made(false);
    PageStack &stack = made.stack;
    const OrgSnapshot snapshot = twoPullRequests();
    stack.setData(&snapshot, {});

    IssueViews views;
    const IssueReference synced{QStringLiteral("acme"), QStringLiteral("I_8"), 8, QStringLiteral("Closed last week"),
                                QStringLiteral("acme/app"), QUrl(QStringLiteral("https://github.com/acme/app/issues/8"))};
    views.reference = [&](const QString &org, const QString &id) -> std::optional<IssueReference> {
        return org == synced.org && id == synced.id ? std::optional(synced) : std::nullopt;
    };
    // The workflow's word on the issue comes only for a synced record.
    views.signalsOf = [&](const QString &org, const QString &id) -> std::optional<IssueSignals> {
        if (org != synced.org || id != synced.id)
            return std::nullopt;
        IssueSignals said;
        said.status = QStringLiteral("Done");
        return said;
    };
    std::optional<IssueReference> shown;
    std::optional<IssueSignals> shownSignals;
    views.makeSheet = [&](const IssueReference &reference, const IssueViews::SheetActions &actions, QWidget *parent) {
        shown = reference;
        shownSignals = actions.signals;
        auto *sheet = new QLabel(reference.title, parent);
        sheet->setObjectName(QStringLiteral("issueSheet"));
        return sheet;
    };
    stack.setIssueViews(&views);

    struct Case
    {
        const char *name;
        QString id;
        std::optional<IssueReference> sheet;
    };
    const Case cases[] = {
        {"an open issue of the snapshot", QStringLiteral("I_7"),
         IssueReference{QStringLiteral("acme"), QStringLiteral("I_7"), 7, QStringLiteral("Export stops halfway"),
                        QStringLiteral("acme/app"), QUrl()}},
        {"a record of the issue history", QStringLiteral("I_8"), synced},
        {"an issue neither holds", QStringLiteral("I_404"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown.reset();
        shownSignals.reset();
        stack.model().navigate(0, IssueSelection{c.id});
        const QList<QWidget *> panels = stack.drawerPanels();
        ASSERT_EQ(panels.size(), 1);
        EXPECT_EQ(shown, c.sheet);
        EXPECT_EQ(shownSignals.has_value(), c.sheet && c.sheet->id == synced.id);
        EXPECT_EQ(panels.first()->findChild<QLabel *>(QStringLiteral("issueSheet")) != nullptr, c.sheet.has_value());
        // The sheet carries its own buttons; the fallback gets the drawer's row of them.
        bool asPage = false;
        for (const QPushButton *button : panels.first()->findChildren<QPushButton *>())
            asPage = asPage || button->text() == QStringLiteral("Open as Page");
        EXPECT_EQ(asPage, !c.sheet.has_value());
        stack.model().keepDrawers(0);
        QCoreApplication::processEvents();
    }
}

// A drawer showing an open pull request offers its review beside the drawer's buttons; a merged
// one does not, and a reference is offered as it stands.
TEST(PageStackItemsTest, ADrawerOffersTheReviewOfAnOpenPullRequestOnly)
{
    ItemsStack made(false);
    PageStack &stack = made.stack;
    OrgSnapshot snapshot = twoPullRequests();
    PullRequest merged = snapshot.openPullRequests.first();
    merged.id = QStringLiteral("PR_9");
    merged.state = QStringLiteral("MERGED");
    snapshot.mergedPullRequests = {merged};
    stack.setData(&snapshot, {});

    std::optional<PullRequestReference> offered;
    openelsewhere::ReviewItem review;
    review.makeButton = [&](const PullRequestReference &reference, QWidget *parent) -> QWidget * {
        offered = reference;
        auto *button = new QPushButton(QStringLiteral("Review with Claude"), parent);
        button->setObjectName(QStringLiteral("review"));
        return button;
    };
    stack.setReviewItem(review);

    const PullRequestReference elsewhere{QStringLiteral("beta"), QStringLiteral("PR_b"), 3, QStringLiteral("Elsewhere"),
                                         QStringLiteral("beta/site"), QUrl()};
    struct Case
    {
        const char *name;
        DetailSelection selection;
        std::optional<qint64> number; // none: no review offered
    };
    const Case cases[] = {
        {"an open pull request by id", PullRequestSelection{QStringLiteral("PR_2")}, 2},
        {"a merged pull request by id", PullRequestSelection{QStringLiteral("PR_9")}, std::nullopt},
        {"a reference", PullRequestReferenceSelection{elsewhere}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        offered.reset();
        stack.model().navigate(0, c.selection);
        const QList<QWidget *> panels = stack.drawerPanels();
        ASSERT_EQ(panels.size(), 1);
        EXPECT_EQ(panels.first()->findChild<QPushButton *>(QStringLiteral("review")) != nullptr, c.number.has_value());
        EXPECT_EQ(offered ? std::optional(offered->number) : std::nullopt, c.number);
        stack.model().keepDrawers(0);
        QCoreApplication::processEvents();
    }
}
