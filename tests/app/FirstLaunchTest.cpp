// A new user's first launch through the program's own wiring: the application with its window,
// root view, main frame, sidebar and pages, against the simulated GitHub with nothing cached,
// signed in through the device flow; then the same program started again from its caches alone.
#include "app/Application.h"

#include "GitHubSim.h"
#include "ScopedEnvironment.h"
#include "StubServer.h"
#include "app/MainFrame.h"
#include "app/MainTab.h"
#include "app/MainWindowGroup.h"
#include "app/OrgSidebar.h"
#include "app/PageStack.h"
#include "app/PageTable.h"
#include "issues/IssueLists.h"
#include "app/RootView.h"
#include "app/TabbedMainWindow.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/SignInView.h"
#include "issues/IssueStore.h"
#include "issues/OpenIssuesPage.h"
#include "issuetext/IssueTextIndex.h"
#include "metrics/MetricsStore.h"
#include "overview/OverviewView.h"
#include "workload/WorkloadFrame.h"
#include "overview/StatTileView.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

namespace {

//! Stands in for the browser the sign-in screen opens GitHub's page in.
class Browser final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

//! What the window showed of the organisation: the delivery tiles and the issues listed.
struct Seen
{
    QString org;
    QStringList tiles;
    int issueRows = 0;
    qsizetype indexedTexts = 0;
};

class FirstLaunchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        GitHubSim &sim = GitHubSim::shared();
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        ASSERT_TRUE(sim.reset());
        sim.useForApplication();
        // GitHub's page answers at the first poll, as if the user had entered the code at once.
        ASSERT_TRUE(sim.configureDeviceFlow({{QStringLiteral("approveAfter"), 0}}));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    }

    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 60000); }

    static MainTab *onlyTab(Application &app)
    {
        const QList<TabbedMainWindow *> windows = app.mainWindows().windows();
        return windows.size() == 1 && windows.first()->tabCount() == 1 ? windows.first()->tab(0) : nullptr;
    }

    //! Clicks the sidebar row of `item`, as the user does.
    static void clickSidebar(MainFrame &frame, const SidebarItem &item)
    {
        QTreeView *list = frame.sidebar()->list();
        const QModelIndex index = frame.sidebar()->indexOf(item);
        ASSERT_TRUE(index.isValid());
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        ASSERT_EQ(frame.selection(), item);
    }

    //! Waits until the window shows the Overview's delivery tiles with numbers, then "All issues"
    //! listing the organisation's issues with their texts in the search index; reads what it shows.
    static void expectOrganisationShown(Application &app, MainFrame &frame, Seen &seen)
    {
        AppContext &context = app.context();
        ASSERT_TRUE(waitFor([&] { return !frame.org().isEmpty() && frame.pageStack(); })) << "an organisation is chosen";
        seen.org = frame.org();
        // A first window opens on the Overview; a window the last run kept comes back where it was.
        if (frame.selection() != SidebarItem::forPage(pageids::dashboard))
            clickSidebar(frame, SidebarItem::forPage(pageids::dashboard));

        // The delivery section fills with numbers, without the picker being touched.
        // The overview stands in the frame that waits for the workload.
        const auto overview = [&]() -> OverviewView * {
            auto *framed = qobject_cast<WorkloadFrame *>(frame.pageStack()->currentPage());
            return framed ? qobject_cast<OverviewView *>(framed->page()) : nullptr;
        };
        ASSERT_TRUE(waitFor([&] { return overview() != nullptr; }));
        ASSERT_NE(overview(), nullptr);
        const QRegularExpression number(QStringLiteral("\\d"));
        const auto tilesWithNumbers = [&] {
            const OverviewView *page = overview();
            if (!page || page->deliveryTiles()->tiles().isEmpty() || !page->deliveryTiles()->isVisibleTo(page))
                return false;
            return std::all_of(page->deliveryTiles()->tiles().cbegin(), page->deliveryTiles()->tiles().cend(),
                               [&](const StatTileView *tile) { return tile->valueText().contains(number); });
        };
        ASSERT_TRUE(waitFor(tilesWithNumbers))
            << "the delivery section says: "
            << (overview() ? (overview()->waitingNotice() + overview()->fetchingNotice()).toStdString() : "no page")
            << "; the sync failure: " << context.metrics().error(seen.org).value_or(QString()).toStdString();
        EXPECT_EQ(overview()->waitingNotice(), QString());
        for (const StatTileView *tile : overview()->deliveryTiles()->tiles())
            seen.tiles.append(tile->titleText() + u'=' + tile->valueText());

        // "All issues" lists the organisation's issues, and their texts are searchable.
        clickSidebar(frame, issuelists::item(IssueList::All));
        auto *issues = qobject_cast<OpenIssuesPage *>(frame.pageStack()->currentPage());
        ASSERT_NE(issues, nullptr);
        QAbstractItemModel *rows = issues->list()->model();
        ASSERT_TRUE(waitFor([&] { return rows->rowCount() > 1; })) << issues->emptyText().toStdString();
        const IssueHistory *history = context.issues().history(seen.org);
        ASSERT_NE(history, nullptr);
        IssueTextIndex &index = context.issueText();
        const auto indexed = [&] { return async::runToCompletion(index.ids(seen.org)).size(); };
        ASSERT_TRUE(waitFor([&] {
            return async::runToCompletion(index.syncedAt(seen.org)).has_value() && indexed() == history->issues.size();
        })) << indexed() << " of " << history->issues.size() << " issue texts indexed";
        seen.issueRows = rows->rowCount();
        seen.indexedTexts = indexed();
    }

    Browser m_browser;
};

} // namespace

TEST_F(FirstLaunchTest, ANewUserSignsInAndSeesDeliveryNumbersAndIssuesThenTheCachesShowThemOffline)
{
    GitHubSim &sim = GitHubSim::shared();
    Seen first;
    {
        Application app;
        async::runToCompletion(app.start());
        MainTab *tab = onlyTab(app);
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(waitFor([&] { return tab->rootView()->signInView() != nullptr; })) << "nobody is signed in";
        const qsizetype from = sim.requestLog().size();

        auto *signIn = tab->rootView()->signInView()->findChild<QPushButton *>(QStringLiteral("signInButton"));
        ASSERT_NE(signIn, nullptr);
        QTest::mouseClick(signIn, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return tab->frame() != nullptr; })) << "the device flow signs in";
        EXPECT_EQ(m_browser.opened, (QList<QUrl>{QUrl(sim.webUrl().toString() + QStringLiteral("/login/device"))}));
        EXPECT_EQ(app.context().auth().viewer()->login, sim.viewerLogin());

        ASSERT_TRUE(waitFor([&] { return !tab->frame()->org().isEmpty(); }));
        EXPECT_EQ(tab->frame()->selection(), SidebarItem::forPage(pageids::dashboard)) << "the Overview comes first";
        expectOrganisationShown(app, *tab->frame(), first);
        if (HasFatalFailure())
            return;

        // Who is signed in was asked once: the sign-in's answer serves the organisation list too.
        int viewerQueries = 0;
        for (const QJsonObject &entry : sim.requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql")))
            viewerQueries += entry.value(QStringLiteral("document")).toString().contains(QStringLiteral("viewer { login name avatarUrl }"));
        EXPECT_EQ(viewerQueries, 1);

        async::runToCompletion(app.context().metrics().cacheWritten(first.org));
        async::runToCompletion(app.context().issues().cacheWritten(first.org));
    }

    // Started again with GitHub out of reach: everything shown comes from the caches.
    auto unreachable = std::make_unique<StubServer>();
    const QByteArray nowhere = unreachable->url().toString().toUtf8();
    unreachable.reset();
    ScopedEnvironment api("DOVRIN_GITHUB_API_URL", nowhere);
    ScopedEnvironment web("DOVRIN_GITHUB_WEB_URL", nowhere);
    const qsizetype logged = sim.requestLog().size();

    Seen again;
    Application app;
    async::runToCompletion(app.start());
    MainTab *tab = onlyTab(app);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(waitFor([&] { return tab->frame() != nullptr; })) << "the keychain still holds the token";
    expectOrganisationShown(app, *tab->frame(), again);
    EXPECT_EQ(again.org, first.org);
    EXPECT_EQ(again.tiles, first.tiles);
    EXPECT_EQ(again.issueRows, first.issueRows);
    EXPECT_EQ(again.indexedTexts, first.indexedTexts);
    EXPECT_EQ(sim.requestLog().size(), logged) << "nothing reached GitHub";
}

// A window that goes while its delivery sync waits on GitHub: the cancelled sync tells the store at
// once, and nothing of the window being taken apart may rebuild itself on that news.
TEST_F(FirstLaunchTest, AWindowClosedWhileItsDeliverySyncWaitsGoesQuietly)
{
    GitHubSim &sim = GitHubSim::shared();
    ASSERT_TRUE(sim.addFault(QJsonObject{{QStringLiteral("delayMs"), 30000}, {QStringLiteral("match"), QStringLiteral("is:merged")}}));
    {
        Application app;
        async::runToCompletion(app.start());
        MainTab *tab = onlyTab(app);
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(waitFor([&] { return tab->rootView()->signInView() != nullptr; }));
        auto *signIn = tab->rootView()->signInView()->findChild<QPushButton *>(QStringLiteral("signInButton"));
        ASSERT_NE(signIn, nullptr);
        QTest::mouseClick(signIn, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return tab->frame() != nullptr && !tab->frame()->org().isEmpty(); }));
        MainFrame &frame = *tab->frame();
        // The overview's frame, which waits for the workload while the delivery sync waits too.
        ASSERT_TRUE(waitFor([&] { return qobject_cast<WorkloadFrame *>(frame.pageStack()->currentPage()) != nullptr; }));
        const QString org = frame.org();
        ASSERT_TRUE(waitFor([&] { return app.context().metrics().syncing().contains(org); })) << "the window's sync waits on GitHub";
    }
    EXPECT_TRUE(sim.clearFaults());
}

#include "FirstLaunchTest.moc"
