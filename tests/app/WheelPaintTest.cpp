// Each page of the main window over the demo world, in the page walk's window, turned by one step
// of the wheel in each of its scrolling parts: what the window paints for the step.
// A part whose content is moved in the window's backing store paints only the strip that comes
// into sight; one that cannot be moved there (content not opaque, or something standing over it)
// paints its whole viewport again, which is most of a scroll step's cost.
#include "SyncedApplication.h"
#include "WindowPages.h"
#include "app/Application.h"
#include "app/AppContext.h"
#include "app/MainFrame.h"
#include "app/OrgSidebar.h"
#include "app/PageStack.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/Viewer.h"
#include "org/OrgStore.h"
#include "platform/WindowState.h"
#include "shell/Navigation.h"
#include "shell/SidebarRow.h"
#include "storage/SyncActivity.h"
#include "storage/SyncRefresh.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <iostream>
#include <map>
#include <set>

namespace {

const QString wheelOrg = QStringLiteral("acme");

//! The area of a region in pixels.
qint64 areaOf(const QRegion &region)
{
    qint64 sum = 0;
    for (const QRect &rect : region)
        sum += qint64(rect.width()) * rect.height();
    return sum;
}

//! Every paint the application delivers, kept as the region it covers in the window.
class PaintLog final : public QObject
{
public:
    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }

    void clear() { m_widgets.clear(); }

    //! What was painted inside `within`, in its points: the union of every paint of it and of
    //! what it holds.
    QRegion paintedIn(const QWidget &within) const
    {
        QRegion region;
        for (const auto &[widget, painted] : m_widgets)
            if (widget && (widget == &within || within.isAncestorOf(widget)))
                region += painted.translated(widget->mapTo(&within, QPoint()));
        return region & within.rect();
    }

    //! The widgets that painted most, in words, for a message.
    std::string largest(int count) const
    {
        std::multimap<qint64, QString, std::greater<>> byArea;
        for (const auto &[widget, painted] : m_widgets)
            if (widget)
                byArea.emplace(areaOf(painted), QStringLiteral("%1 %2 %3x%4")
                                                    .arg(QString::fromLatin1(widget->metaObject()->className()),
                                                         widget->objectName())
                                                    .arg(painted.boundingRect().width())
                                                    .arg(painted.boundingRect().height()));
        std::string out;
        for (const auto &[area, name] : byArea) {
            if (count-- <= 0)
                break;
            out += "  " + name.toStdString() + "\n";
        }
        return out;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            m_widgets[widget] += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }

private:
    std::map<QPointer<QWidget>, QRegion> m_widgets;
};

bool shownInWindow(const QWidget *widget)
{
    return widget->isVisible() && widget->window()->isVisible() && !widget->visibleRegion().isEmpty();
}

//! Runs the event loop until the window has painted nothing for a while (what the page started
//! has settled), at most a few seconds.
void settle(PaintLog &log, const QWidget &window)
{
    int still = 0;
    for (int i = 0; i < 400 && still < 6; ++i) {
        log.clear();
        QTest::qWait(25);
        still = log.paintedIn(window).isEmpty() ? still + 1 : 0;
    }
}

//! The parts of `page` on screen that scroll up and down.
QList<QPointer<QAbstractScrollArea>> scrolling(const QWidget &page)
{
    QList<QPointer<QAbstractScrollArea>> found;
    for (QAbstractScrollArea *child : page.findChildren<QAbstractScrollArea *>())
        if (shownInWindow(child) && child->height() >= 60 && child->verticalScrollBar()->maximum() >= 60)
            found.append(child);
    return found;
}

struct Step
{
    //! Points the content moved.
    int moved = 0;
    //! Pixels painted inside the viewport, and the viewport's.
    qint64 painted = 0;
    qint64 viewport = 0;
    std::string largest;
};

//! One step of the wheel down on `area`'s viewport, with the window's paint that follows.
Step wheelStep(PaintLog &log, QAbstractScrollArea &area, QWidget &window)
{
    QWidget *viewport = area.viewport();
    QScrollBar *bar = area.verticalScrollBar();
    const int before = bar->value();
    settle(log, window);
    log.clear();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    // The posted update request paints the window, as the event loop's next turn does.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    Step step;
    step.moved = bar->value() - before;
    step.painted = areaOf(log.paintedIn(*viewport));
    step.viewport = qint64(viewport->width()) * viewport->height();
    step.largest = log.largest(4);
    if (const QString shots = qEnvironmentVariable("DOVRIN_WHEEL_PAINT_SHOTS"); !shots.isEmpty()) {
        // For a look by eye: what the window shows after the step, and the same drawn afresh.
        static int shot = 0;
        const QRect inWindow(viewport->mapTo(&window, QPoint()), viewport->size());
        window.screen()->grabWindow(window.winId()).copy(inWindow).save(QStringLiteral("%1/%2-shown.png").arg(shots).arg(shot));
        window.grab(inWindow).save(QStringLiteral("%1/%2-drawn.png").arg(shots).arg(shot));
        ++shot;
    }
    bar->setValue(before);
    return step;
}

//! Set, the pages are those of the large organisation (minutes to sync): for measuring.
const bool large = qEnvironmentVariableIsSet("DOVRIN_WHEEL_PAINT_LARGE");

class WheelPaintTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        if (!large) {
            startSynced(m_app, wheelOrg);
            return;
        }
        static std::unique_ptr<GitHubSim> large = GitHubSim::startWithPreset(QStringLiteral("large"));
        ASSERT_NE(large, nullptr);
        large->useForApplication();
        m_app = std::make_unique<Application>();
        async::runToCompletion(m_app->start());
        AppContext &context = m_app->context();
        context.auth().setToken(large->issueToken());
        context.auth().saveViewer(Viewer{large->viewerLogin(), std::nullopt, std::nullopt});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return context.orgs().snapshot(wheelOrg) && !context.activity().isSyncing(wheelOrg); }, 120000));
    }

    void TearDown() override { m_app.reset(); }

    std::unique_ptr<Application> m_app;
};

} // namespace

TEST_F(WheelPaintTest, AWheelStepPaintsWhatComesIntoSight)
{
    AppContext &context = m_app->context();
    WindowNavigation navigation(wheelOrg);
    // A window id, as every window of the application has: pages keep their choices under it.
    MainFrame frame(context, navigation, nullptr, WindowState::newWindowId(context.preferences()));
    ASSERT_NO_FATAL_FAILURE(showAsWalkWindow(frame, context, wheelOrg));
    PaintLog log;
    settle(log, frame);

    std::set<QString> measured;
    std::set<QString> seen;
    for (const SidebarRow &row : pageRows(frame)) {
        frame.setSelection(*row.tag);
        // Pages that wait for the organisation's workload show their content once it is worked out.
        (void)QTest::qWaitFor([&] { return !scrolling(*frame.pageStack()).isEmpty(); }, large ? 20000 : 1500);
        settle(log, frame);
        const QString page = frame.pageText();
        if (!seen.insert(page).second)
            continue;
        QWidget *shown = frame.pageStack();
        ASSERT_NE(shown, nullptr);
        for (const QPointer<QAbstractScrollArea> &area : scrolling(*shown)) {
            // From the top and from the middle: what stands over a part can come with its scrolling.
            for (const bool middle : {false, true}) {
                if (!area)
                    break;
                QScrollBar *bar = area->verticalScrollBar();
                const int from = bar->value();
                if (middle)
                    bar->setValue(bar->maximum() / 2);
                if (bar->maximum() - bar->value() < 60) {
                    bar->setValue(from);
                    continue;
                }
                const Step step = wheelStep(log, *area, frame);
                bar->setValue(from);
                if (step.moved == 0)
                    continue;
                const QWidget *viewport = area->viewport();
                const QString part
                    = QStringLiteral("%1 | %2").arg(page, QString::fromLatin1(area->metaObject()->className()));
                measured.insert(part);
                std::cout << part.toStdString() << (middle ? " (middle) " : " (top) ") << viewport->width() << "x"
                          << viewport->height() << " moved " << step.moved << ": painted "
                          << (100 * step.painted / std::max<qint64>(1, step.viewport)) << "% of its viewport\n";
                // A step moves a few rows or some 60 points, far less than half of these viewports;
                // a part drawn again whole paints all of it.
                EXPECT_LT(2 * step.painted, step.viewport)
                    << part.toStdString() << (middle ? " from the middle" : " from the top")
                    << " was drawn again whole for a step of the wheel; the largest paints:\n"
                    << step.largest;
            }
        }
    }
    // The demo world's parts that scroll in this window, among them those that had to be made to
    // fill their viewports: the check above must have reached them.
    for (const char *part : {"acme › Page Recap | ClosedIssuesList", "acme › Repository acme/api | RepositoryColumn"})
        EXPECT_TRUE(measured.count(QString::fromUtf8(part))) << part << " was not scrolled";
}
