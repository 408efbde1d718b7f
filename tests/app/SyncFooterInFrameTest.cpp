// The sync footer in the main window's sidebar, beside the Overview: a sync's steps change the
// footer's words and bar, and lay out nothing of the window around it; its panel opening and
// closing takes room from the sidebar's list and gives it back, moving the rows below it whole.
#include "support/SignedInApp.h"
#include "app/AppContext.h"
#include "app/MainFrame.h"
#include "app/OrgSidebar.h"
#include "app/PageStack.h"
#include "app/SidebarFooter.h"
#include "foundation/Async.h"
#include "org/OrgStore.h"
#include "shell/Navigation.h"
#include "storage/SyncActivity.h"
#include "storage/SyncFooter.h"
#include "storage/SyncRefresh.h"
#include "storage/SyncStatus.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <map>
#include <memory>

namespace {

const QString footerOrg = QStringLiteral("acme");

// Counts the layout requests and resizes that reach each watched widget.
class LayoutLog final : public QObject
{
public:
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    void clear() { m_counts.clear(); }
    int count(const QObject *widget, QEvent::Type type) const
    {
        const auto found = m_counts.find({widget, type});
        return found == m_counts.end() ? 0 : found->second;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
            ++m_counts[{watched, event->type()}];
        return false;
    }

private:
    std::map<std::pair<const QObject *, QEvent::Type>, int> m_counts;
};

// Runs the event loop until the footer's animations have ended, then a few turns more.
bool settleFooter(const QWidget *footer)
{
    const bool settled = QTest::qWaitFor(
        [footer] {
            const QList<QAbstractAnimation *> animations = footer->findChildren<QAbstractAnimation *>();
            return std::none_of(animations.begin(), animations.end(), [](const QAbstractAnimation *animation) {
                return animation->state() == QAbstractAnimation::Running;
            });
        },
        5000);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    return settled;
}

class SyncFooterInFrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        startSignedIn(m_context);
        async::runToCompletion(m_context.refresh().refresh({footerOrg}));
        ASSERT_NE(m_context.orgs().snapshot(footerOrg), nullptr);
    }

    //! The window on the Overview, its own syncs over, so that only what the test does changes
    //! anything.
    void showFrame()
    {
        m_frame = std::make_unique<MainFrame>(m_context, m_navigation);
        m_frame->resize(1200, 800);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        ASSERT_NE(m_frame->footer(), nullptr);
        ASSERT_NE(m_frame->pageStack(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_context.activity().isSyncing(footerOrg); }, 60000));
        ASSERT_TRUE(settleFooter(m_frame->footer()));
    }

    AppContext m_context;
    WindowNavigation m_navigation{footerOrg};
    std::unique_ptr<MainFrame> m_frame;
};

} // namespace

TEST_F(SyncFooterInFrameTest, ASyncsStepsLayOutNothingBesideTheFooter)
{
    ASSERT_NO_FATAL_FAILURE(showFrame());
    MainFrame &frame = *m_frame;
    SyncFooter *footer = frame.footer();
    PageStack *stack = frame.pageStack();

    // A run, with the panel open.
    const std::shared_ptr<SyncRun> run = m_context.activity().begin(SyncRun::Kind::Workload, footerOrg);
    for (int i = 0; i < 40; ++i)
        run->addStep(QStringLiteral("s%1").arg(i), QStringLiteral("Step %1").arg(i));
    run->startStep(QStringLiteral("s0"));
    if (!footer->isExpanded())
        footer->toggleExpanded();
    ASSERT_TRUE(settleFooter(footer));
    ASSERT_GT(footer->panelRegionHeight(), 0);

    LayoutLog log;
    for (QWidget *widget : {static_cast<QWidget *>(&frame), static_cast<QWidget *>(frame.sidebar()),
                            static_cast<QWidget *>(stack)})
        log.watch(widget);
    const QRect pageGeometry = stack->geometry();
    for (int i = 0; i < 12; ++i) {
        run->setStepCount(QStringLiteral("s%1").arg(i), 50, 100);
        run->updateStep(QStringLiteral("s%1").arg(i), [](SyncStep &step) { step.state = SyncStep::State::done(); });
        run->startStep(QStringLiteral("s%1").arg(i + 1));
        ASSERT_TRUE(settleFooter(footer));
    }
    // The window's own loads may have run a short sync of their own meanwhile, which the footer
    // counts as well: it shows the tally of every current run, twelve of ours among them.
    const syncstatus::StepTally shown = syncstatus::tally(syncstatus::currentRuns(m_context.activity().orgRuns(footerOrg)));
    EXPECT_GE(shown.ended, 12);
    EXPECT_GE(shown.all, 40);
    EXPECT_EQ(footer->statusText(), syncstatus::syncingText(shown));
    EXPECT_EQ(stack->geometry(), pageGeometry);
    EXPECT_EQ(log.count(stack, QEvent::Resize), 0);
    EXPECT_EQ(log.count(frame.sidebar(), QEvent::LayoutRequest), 0) << "the sidebar's rows were laid out again";
    EXPECT_EQ(log.count(&frame, QEvent::LayoutRequest), 0) << "the window's frame was laid out again";
    run->finish();
}

TEST_F(SyncFooterInFrameTest, ThePanelOpeningAndClosingMovesTheAccountRowWithoutResizingIt)
{
    ASSERT_NO_FATAL_FAILURE(showFrame());
    MainFrame &frame = *m_frame;
    SyncFooter *footer = frame.footer();
    PageStack *stack = frame.pageStack();
    if (footer->isExpanded())
        footer->toggleExpanded();
    ASSERT_TRUE(settleFooter(footer));

    QWidget *account = frame.sidebar()->footer();
    QWidget *list = frame.sidebar()->list();
    const QSize accountSize = account->size();
    const int listHeight = list->height();
    const int footerHeight = footer->height();
    const QRect pageGeometry = stack->geometry();
    const auto accountBottom = [&] { return account->mapTo(frame.sidebar(), QPoint(0, account->height())).y(); };
    const int bottom = accountBottom();
    LayoutLog log;
    log.watch(account);
    log.watch(stack);

    // A run opens the panel by itself, as opening an issue does.
    const std::shared_ptr<SyncRun> run = m_context.activity().begin(SyncRun::Kind::Issues, footerOrg);
    run->addStep(QStringLiteral("issue"), QStringLiteral("Issue"));
    run->startStep(QStringLiteral("issue"));
    ASSERT_TRUE(settleFooter(footer));
    ASSERT_TRUE(footer->isExpanded());
    ASSERT_GT(footer->panelRegionHeight(), 0);
    EXPECT_GT(footer->height(), footerHeight);
    EXPECT_EQ(listHeight - list->height(), footer->height() - footerHeight) << "the panel takes its room from the list";
    EXPECT_EQ(account->size(), accountSize);
    EXPECT_EQ(accountBottom(), bottom);

    run->finish();
    footer->toggleExpanded();
    ASSERT_TRUE(settleFooter(footer));
    EXPECT_EQ(footer->panelRegionHeight(), 0);
    EXPECT_EQ(footer->height(), footerHeight);
    EXPECT_EQ(list->height(), listHeight) << "the list has its room back";
    EXPECT_EQ(account->size(), accountSize);
    EXPECT_EQ(accountBottom(), bottom);

    EXPECT_EQ(log.count(account, QEvent::Resize), 0) << "the account row was squeezed or stretched on the way";
    EXPECT_EQ(stack->geometry(), pageGeometry);
    EXPECT_EQ(log.count(stack, QEvent::Resize), 0);
}
