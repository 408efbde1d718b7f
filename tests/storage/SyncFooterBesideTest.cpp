// The footer in a sidebar beside a page, as the main window holds it: what a sync's progress
// lays out and repaints.

#include "platform/Preferences.h"
#include "github/AuthStore.h"
#include "storage/SyncActivity.h"
#include "storage/SyncFooter.h"
#include "storage/SyncPanel.h"
#include "storage/SyncRefresh.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace {

const QString besideOrg = QStringLiteral("acme");

// Counts what reaches each watched widget: layout requests, resizes, and the region painted.
class EventLog final : public QObject
{
public:
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    void clear()
    {
        m_counts.clear();
        m_painted.clear();
    }
    int count(const QObject *widget, QEvent::Type type) const
    {
        const auto found = m_counts.find({widget, type});
        return found == m_counts.end() ? 0 : found->second;
    }
    QRegion painted(const QObject *widget) const
    {
        const auto found = m_painted.find(widget);
        return found == m_painted.end() ? QRegion() : found->second;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        ++m_counts[{watched, event->type()}];
        if (event->type() == QEvent::Paint)
            m_painted[watched] += static_cast<QPaintEvent *>(event)->region();
        return false;
    }

private:
    std::map<std::pair<const QObject *, QEvent::Type>, int> m_counts;
    std::map<const QObject *, QRegion> m_painted;
};

// Whether any of the footer's animations (the bar, the panel, a step's highlight) runs.
bool animating(const QWidget *footer)
{
    const QList<QAbstractAnimation *> animations = footer->findChildren<QAbstractAnimation *>();
    return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation *animation) {
        return animation->state() == QAbstractAnimation::Running;
    });
}

// Runs the event loop until `done` holds and the footer's animations have ended, then a few turns
// more for what the last one posted.
bool settleBeside(const QWidget *footer, const std::function<bool()> &done = [] { return true; })
{
    const bool settled = QTest::qWaitFor([&] { return done() && !animating(footer); }, 5000);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    return settled;
}

class SyncFooterBesideTest : public testing::Test
{
protected:
    SyncFooterBesideTest()
    {
        // The main window's shape: a sidebar of rows above the footer, between its narrowest and
        // widest, and the page taking the rest.
        auto *row = new QHBoxLayout(&m_window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_sidebar = new QWidget(&m_window);
        m_sidebar->setMinimumWidth(220);
        m_sidebar->setMaximumWidth(340);
        m_sidebar->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(m_sidebar);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_list = new QTreeView(m_sidebar);
        m_list->setHeaderHidden(true);
        auto *model = new QStandardItemModel(m_list);
        for (int i = 0; i < 60; ++i)
            model->appendRow(new QStandardItem(QStringLiteral("Row %1").arg(i)));
        m_list->setModel(model);
        // As narrow as its rows: the footer is then the widest thing in the sidebar.
        m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        column->addWidget(m_list, 1);
        m_footer = new SyncFooter(m_activity, m_auth, m_refresh, besideOrg, m_sidebar);
        column->addWidget(m_footer);
        row->addWidget(m_sidebar);

        m_page = new QWidget(&m_window);
        auto *pageColumn = new QVBoxLayout(m_page);
        for (int i = 0; i < 10; ++i)
            pageColumn->addWidget(new QLabel(QStringLiteral("Line %1").arg(i), m_page));
        row->addWidget(m_page, 1);

        m_window.resize(1000, 700);
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        settleBeside(m_footer);
        for (QWidget *widget : {m_sidebar, m_list->viewport(), m_page})
            m_log.watch(widget);
    }

    //! A workload run of `steps` steps, the first running.
    std::shared_ptr<SyncRun> beginRun(int steps)
    {
        std::shared_ptr<SyncRun> run = m_activity.begin(SyncRun::Kind::Workload, besideOrg);
        for (int i = 0; i < steps; ++i)
            run->addStep(QStringLiteral("step%1").arg(i), QStringLiteral("Step %1").arg(i));
        run->startStep(QStringLiteral("step0"));
        return run;
    }

    void expectPageUntouched(const char *after)
    {
        SCOPED_TRACE(after);
        EXPECT_EQ(m_log.count(m_page, QEvent::Resize), 0);
        EXPECT_EQ(m_log.count(m_page, QEvent::LayoutRequest), 0);
        EXPECT_TRUE(m_log.painted(m_page).isEmpty()) << "painted " << m_log.painted(m_page).boundingRect().width()
                                                     << " by " << m_log.painted(m_page).boundingRect().height();
        EXPECT_EQ(m_sidebar->width(), m_sidebarWidth);
    }

    SyncActivity m_activity;
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    ManualRefresh m_refresh;
    QWidget m_window;
    QWidget *m_sidebar = nullptr;
    QTreeView *m_list = nullptr;
    SyncFooter *m_footer = nullptr;
    QWidget *m_page = nullptr;
    EventLog m_log;
    int m_sidebarWidth = 0;
};

} // namespace

// The footer's words change with every step of a sync, the budget badge with every reply: none
// of it may widen the sidebar and so lay out and repaint the page beside it.
TEST_F(SyncFooterBesideTest, ASyncsWordsLeaveThePageBesideTheFooterAlone)
{
    m_sidebarWidth = m_sidebar->width();
    m_log.clear();

    const std::shared_ptr<SyncRun> run = beginRun(120);
    ASSERT_TRUE(settleBeside(m_footer, [&] { return m_footer->isExpanded(); }));
    expectPageUntouched("the sync began");

    m_log.clear();
    for (int i = 0; i < 110; ++i) {
        run->updateStep(QStringLiteral("step%1").arg(i), [](SyncStep &step) { step.state = SyncStep::State::done(); });
        run->startStep(QStringLiteral("step%1").arg(i + 1));
    }
    ASSERT_TRUE(settleBeside(m_footer));
    EXPECT_EQ(m_footer->statusText(), QStringLiteral("Syncing 110 of 120"));
    expectPageUntouched("steps were done");
    EXPECT_EQ(m_log.count(m_sidebar, QEvent::LayoutRequest), 0) << "new words, the same height: the sidebar is not laid out";

    m_auth.setToken(QStringLiteral("test-token"));
    const std::optional<GitHubAPI> api = m_auth.api();
    ASSERT_TRUE(api && api->onRateLimit);
    api->onRateLimit(RateLimit{1, 4321, 5000, QDateTime::currentDateTimeUtc().addSecs(59 * 60)});
    ASSERT_TRUE(settleBeside(m_footer, [&] { return m_footer->badge()->isVisible(); }));
    expectPageUntouched("the budget was read");
    m_log.clear();
    api->onRateLimit(RateLimit{1, 321, 5000, QDateTime::currentDateTimeUtc().addSecs(9 * 60)});
    ASSERT_TRUE(settleBeside(m_footer, [&] { return m_footer->badge()->isLow(); }));
    expectPageUntouched("the budget fell low");
    EXPECT_EQ(m_log.count(m_sidebar, QEvent::LayoutRequest), 0);

    run->finish(std::make_exception_ptr(AppError(QStringLiteral("Rate limit exceeded."))));
    ASSERT_TRUE(settleBeside(m_footer, [&] { return m_footer->refreshButton()->isVisible(); }));
    EXPECT_EQ(m_footer->statusText(), QStringLiteral("Retry"));
    expectPageUntouched("the sync ended");
}

// The panel opening and closing lays the sidebar's rows out once each way, not once a frame, and
// a step of the progress bar repaints the bar alone.
TEST_F(SyncFooterBesideTest, TheAnimationsRepaintTheFooterAndLayTheSidebarOutOnceEachWay)
{
    m_sidebarWidth = m_sidebar->width();
    m_log.clear();

    const std::shared_ptr<SyncRun> run = beginRun(3);
    ASSERT_TRUE(m_footer->isExpanded());
    ASSERT_TRUE(settleBeside(m_footer));
    const int region = m_footer->panelRegionHeight();
    EXPECT_GT(region, 0);
    EXPECT_LE(m_log.count(m_list->viewport(), QEvent::Resize), 1);
    expectPageUntouched("the panel opened");
    const int openHeight = m_footer->height();
    EXPECT_EQ(m_list->height() + openHeight, m_sidebar->height());

    // The running step's count moves the bar only.
    m_log.clear();
    run->setStepCount(QStringLiteral("step0"), 40, 100);
    ASSERT_TRUE(settleBeside(m_footer));
    EXPECT_TRUE(m_log.painted(m_sidebar).isEmpty())
        << "the sidebar beneath the bar painted " << m_log.painted(m_sidebar).boundingRect().height() << " rows";
    EXPECT_TRUE(m_log.painted(m_list->viewport()).isEmpty());
    expectPageUntouched("the bar moved");

    m_log.clear();
    m_footer->toggleExpanded();
    ASSERT_TRUE(animating(m_footer));
    ASSERT_TRUE(settleBeside(m_footer));
    EXPECT_EQ(m_footer->panelRegionHeight(), 0);
    EXPECT_LE(m_log.count(m_list->viewport(), QEvent::Resize), 1);
    expectPageUntouched("the panel closed");
    // The rows took back the room the panel had.
    EXPECT_EQ(m_footer->height(), openHeight - region);
    EXPECT_EQ(m_list->height() + m_footer->height(), m_sidebar->height());
}

// The running step's highlight eases towards a new width only: a change elsewhere in the run (the
// next step's count, another step done) leaves a highlight that has arrived still.
TEST_F(SyncFooterBesideTest, AChangeElsewhereInTheRunLeavesAnArrivedHighlightStill)
{
    const std::shared_ptr<SyncRun> run = beginRun(3);
    run->setStepCount(QStringLiteral("step0"), 40, 100);
    ASSERT_TRUE(settleBeside(m_footer));

    run->setStepCount(QStringLiteral("step2"), 0, 500);
    QApplication::processEvents();
    EXPECT_FALSE(animating(m_footer->panel())) << "a pending step's count";

    run->setStepCount(QStringLiteral("step0"), 60, 100);
    QApplication::processEvents();
    EXPECT_TRUE(animating(m_footer->panel())) << "the running step moved on: its highlight eases";
    ASSERT_TRUE(settleBeside(m_footer));
    run->updateStep(QStringLiteral("step1"), [](SyncStep &step) { step.title = QStringLiteral("Renamed"); });
    QApplication::processEvents();
    EXPECT_FALSE(animating(m_footer->panel())) << "another step's title";
}
