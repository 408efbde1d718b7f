#include "app/PageWalk.h"

#include "app/AppDelegate.h"
#include "app/Application.h"
#include "app/MainFrame.h"
#include "app/MainTab.h"
#include "app/MainWindowGroup.h"
#include "app/OrgSidebar.h"
#include "app/PageStack.h"
#include "app/TabbedMainWindow.h"
#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "foundation/Memory.h"
#include "foundation/StallWatch.h"
#include "metrics/MetricsWindowPicker.h"
#include "shell/Navigation.h"
#include "shell/SidebarRow.h"
#include "storage/SyncActivity.h"
#include "storage/SyncFooter.h"
#include "ui/FilterChip.h"
#include "ui/PageScrollArea.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>

using namespace std::chrono_literals;

namespace pagewalk {
namespace {

constexpr QSize smallWindow{1280, 800};
constexpr QSize largeWindow{1600, 1000};
//! The word typed into each search field.
const QString word = QStringLiteral("fix");
//! The people and repository rows visited beside the people views and the repositories page: a
//! large organisation has hundreds, each of them the same page over other numbers.
constexpr int peopleVisited = 3;
constexpr int repositoriesVisited = 5;
//! Toggles clicked per page, search fields typed into per page.
constexpr int togglesPerPage = 10;
constexpr int fieldsPerPage = 2;
//! Filter chips whose menus are opened per page.
constexpr int chipsPerPage = 4;

bool shown(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

template<typename T>
QList<QPointer<T>> visibleChildren(QWidget *root)
{
    QList<QPointer<T>> found;
    if (!root)
        return found;
    for (T *child : root->findChildren<T *>())
        if (shown(child) && child->window() == root->window())
            found.append(child);
    return found;
}

void postKey(QWidget *target, int key, const QString &text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

void postClick(QWidget *target, QPoint at)
{
    const QPointF local(at);
    const QPointF scene(target->mapTo(target->window(), at));
    const QPointF global(target->mapToGlobal(at));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, local, scene, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, scene, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

void postWheel(QWidget *target)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QCoreApplication::postEvent(target, new QWheelEvent(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                                        Qt::NoModifier, Qt::NoScrollPhase, false));
}

struct Row
{
    QString page;
    double worstMs = 0;
    double inputWaitMs = 0;
    int over16 = 0;
    int over50 = 0;
    bool lastRowReached = true;
    double rssMb = 0;
    double peakMb = 0;
};

class Walk final : public QObject
{
public:
    Walk(Application &application, QString folder)
        : m_application(application)
        , m_folder(std::move(folder))
    {
        m_clock.start();
        stallwatch::setListener([this](const stallwatch::Stall &stall) {
            m_lastStall = m_clock.elapsed();
            if (!m_row)
                return;
            ++m_row->over16;
            if (stall.durationMs > 50)
                ++m_row->over50;
        });
        // Whatever a click opens that waits for an answer (a dialog, a menu) is closed again, so
        // the walk never waits on a question nobody is there to answer.
        m_closer.setInterval(700);
        connect(&m_closer, &QTimer::timeout, this, [this] {
            if (m_choosing)
                return;
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        m_closer.start();
        m_quietMs = qEnvironmentVariableIntValue("DOVRIN_PAGE_WALK_QUIET_MS");
        if (m_quietMs <= 0)
            m_quietMs = 500;
        // Start-up and the first sync, measured as one row from before the loop first runs: the
        // turns before the first window are the user's wait too.
        beginRow(QStringLiteral("Start-up and first sync"));
    }

    // The watchdog outlives the walk: the turns of the program's shutdown, after the walk has
    // gone, must not reach it.
    ~Walk() override { stallwatch::setListener({}); }

    QCoro::Task<> run()
    {
        const async::Guard guard(this);
        MainFrame *frame = co_await firstFrame();
        if (!guard.ownerAlive() || !frame)
            co_return;
        QPointer<MainFrame> frameGuard = frame;
        QWidget *window = frame->window();
        window->resize(smallWindow);
        // The walk begins once start-up and the first sync are over.
        co_await firstSync(frameGuard);
        if (!guard.ownerAlive() || !frameGuard)
            co_return;
        endRow(true);

        m_knownWindows = QApplication::topLevelWidgets();
        QList<SidebarRow> rows;
        const std::function<void(const QList<SidebarRow> &)> flatten = [&](const QList<SidebarRow> &level) {
            for (const SidebarRow &row : level) {
                rows.append(row);
                flatten(row.children);
            }
        };
        flatten(frame->sidebar()->rows());
        int people = 0;
        int repositories = 0;
        // A walk narrowed to some pages, for measuring them again without the hour the whole walk
        // takes: a pattern on the sidebar's titles ("Platform Sprint") or on the pages' names as
        // the walk's rows give them after the organisation ("Board 2", "Page Inbox").
        const QRegularExpression only(qEnvironmentVariable("DOVRIN_PAGE_WALK_ONLY"));
        for (const SidebarRow &row : rows) {
            if (!only.pattern().isEmpty() && !only.match(row.title).hasMatch()
                && !(row.tag && only.match(navigation::describe(*row.tag)).hasMatch()))
                continue;
            // Rows with an action of their own are chosen, not shown (the agents' rows).
            if (!row.tag || !row.action.isEmpty() || row.kind == SidebarRow::Kind::Section || row.kind == SidebarRow::Kind::TeamLabel
                || row.kind == SidebarRow::Kind::Error)
                continue;
            if (row.kind == SidebarRow::Kind::Person && ++people > peopleVisited)
                continue;
            if (row.menu == SidebarRow::Menu::Repository && ++repositories > repositoriesVisited)
                continue;
            if (!frameGuard)
                co_return;
            co_await visit(frameGuard, *row.tag);
            if (!guard.ownerAlive())
                co_return;
        }
        // Every page has loaded its data: a Refresh and its sync at the larger size (the peak of a
        // whole day's use is read here, before the window reaches further back than 90 days).
        if (!frameGuard)
            co_return;
        co_await refreshAndSync(frameGuard);
        if (!guard.ownerAlive())
            co_return;
        // What reaching further back and a Refresh ask of GitHub, each a row of its own: the
        // points they spend are read from the simulator's log by the rows' times.
        for (const SidebarRow &row : rows) {
            if (!frameGuard || !row.tag || row.kind != SidebarRow::Kind::Page)
                continue;
            frameGuard->setSelection(*row.tag);
            co_await settle();
            if (!guard.ownerAlive())
                co_return;
            if (frameGuard && shown(frameGuard->windowPicker())) {
                co_await reachFurther(frameGuard);
                break;
            }
        }
        write();
        m_application.delegate().quitWithoutAsking();
    }

private:
    QCoro::Task<MainFrame *> firstFrame()
    {
        const async::Guard guard(this);
        for (;;) {
            // The window group is made by the start-up, which may not have begun yet.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *window = qobject_cast<TabbedMainWindow *>(top);
                MainTab *tab = window ? window->currentTab() : nullptr;
                MainFrame *frame = tab ? tab->frame() : nullptr;
                if (frame && frame->showsSnapshot() && frame->pageStack())
                    co_return frame;
            }
            co_await async::sleepFor(200ms);
            if (!guard.ownerAlive())
                co_return nullptr;
        }
    }

    QCoro::Task<> firstSync(QPointer<MainFrame> frame)
    {
        const async::Guard guard(this);
        // The first sync's runs are listed once they begin: a moment is left for them to start.
        co_await async::sleepFor(2s);
        while (guard.ownerAlive() && frame && m_application.context().activity().isSyncing(frame->org()))
            co_await async::sleepFor(500ms);
        if (guard.ownerAlive())
            co_await settle(std::chrono::milliseconds(m_quietMs * 4), 120s);
    }

    //! Widens the metrics window twice on the page in front (to 90 days, then to last quarter,
    //! whose comparison period reaches further still) and presses Refresh, each a row ended once
    //! the organisation's syncs are over.
    QCoro::Task<> reachFurther(QPointer<MainFrame> frame)
    {
        const async::Guard guard(this);
        const auto untilSynced = [this, frame]() -> QCoro::Task<> {
            const async::Guard alive(this);
            co_await async::sleepFor(2s);
            for (int waited = 0; alive.ownerAlive() && frame && waited < 600
                 && m_application.context().activity().isSyncing(frame->org());
                 ++waited)
                co_await async::sleepFor(500ms);
            if (alive.ownerAlive())
                co_await settle();
        };
        for (const qint64 code : {qint64(90), qint64(-4)}) {
            if (!frame || !frame->windowPicker())
                co_return;
            beginRow(frame->pageText() + QStringLiteral(" › window ") + MetricsWindow{code}.title());
            for (QAction *entry : frame->windowPicker()->entries())
                if (entry->data().toLongLong() == code) {
                    entry->trigger();
                    break;
                }
            co_await untilSynced();
            if (!guard.ownerAlive())
                co_return;
            endRow(true);
        }
        SyncFooter *footer = frame ? frame->footer() : nullptr;
        QAbstractButton *refresh = footer ? footer->refreshButton() : nullptr;
        if (!refresh)
            co_return;
        beginRow(frame->pageText() + QStringLiteral(" › Refresh"));
        refresh->click();
        co_await untilSynced();
        if (guard.ownerAlive())
            endRow(true);
    }

    //! Waits until no turn has been long for `quiet`, at most `atMost`.
    QCoro::Task<> settle(std::chrono::milliseconds quiet, std::chrono::milliseconds atMost = 60s)
    {
        const async::Guard guard(this);
        const qint64 began = m_clock.elapsed();
        m_lastStall = std::max(m_lastStall, began);
        do {
            co_await async::sleepFor(50ms);
            if (!guard.ownerAlive())
                co_return;
        } while (m_clock.elapsed() - m_lastStall < quiet.count() && m_clock.elapsed() - began < atMost.count());
    }

    QCoro::Task<> settle() { return settle(std::chrono::milliseconds(m_quietMs)); }

    void beginRow(QString page)
    {
        stallwatch::takeLongestTurn();
        stallwatch::takeLongestInputWait();
        m_row = Row{std::move(page)};
    }

    //! The watchdog's figures since they were last taken, into the row under way.
    void takeFigures()
    {
        m_row->worstMs = std::max(m_row->worstMs, stallwatch::takeLongestTurn());
        m_row->inputWaitMs = std::max(m_row->inputWaitMs, stallwatch::takeLongestInputWait());
    }

    void endRow(bool reached)
    {
        if (!m_row)
            return;
        takeFigures();
        m_row->lastRowReached = reached;
        m_row->rssMb = memory::residentMegabytes();
        m_row->peakMb = memory::peakResidentMegabytes();
        m_rows.append(*m_row);
        qCInfo(lcApp).noquote() << "page walk:" << m_row->page << "worst" << m_row->worstMs << "ms";
        m_row.reset();
        m_rows.append(m_partRows);
        m_partRows.clear();
    }

    //! A row of its own for one part of the page (a chip's pick), after the page's row; the
    //! page's row goes on once it ends.
    void beginPartRow(QString part)
    {
        if (!m_row)
            return;
        takeFigures();
        m_pageRow = std::exchange(m_row, Row{m_row->page + QStringLiteral(" › ") + part});
    }

    void endPartRow()
    {
        if (!m_pageRow)
            return;
        takeFigures();
        m_row->rssMb = memory::residentMegabytes();
        m_row->peakMb = memory::peakResidentMegabytes();
        qCInfo(lcApp).noquote() << "page walk:" << m_row->page << "worst" << m_row->worstMs << "ms";
        m_partRows.append(*m_row);
        m_row = std::exchange(m_pageRow, std::nullopt);
    }

    //! A Refresh from the footer's button at the larger size, and the sync it starts, as the last
    //! row: after every page has loaded its data, the most the program holds at once.
    QCoro::Task<> refreshAndSync(QPointer<MainFrame> frame)
    {
        const async::Guard guard(this);
        QPointer<QWidget> window = frame->window();
        window->resize(largeWindow);
        beginRow(QStringLiteral("Refresh and sync at %1×%2").arg(largeWindow.width()).arg(largeWindow.height()));
        co_await settle();
        // The button shows once no run of the organisation is open (a timed sync may be under way).
        while (guard.ownerAlive() && frame && m_application.context().activity().isSyncing(frame->org()))
            co_await async::sleepFor(500ms);
        if (!guard.ownerAlive() || !frame)
            co_return;
        QAbstractButton *button = frame->footer() ? frame->footer()->refreshButton() : nullptr;
        if (!shown(button)) {
            qCWarning(lcApp) << "page walk: no refresh button to click";
            m_row.reset();
            co_return;
        }
        postClick(button, button->rect().center());
        // The refresh's runs are listed once they begin.
        for (int i = 0; i < 100 && frame && !m_application.context().activity().isSyncing(frame->org()); ++i) {
            co_await async::sleepFor(50ms);
            if (!guard.ownerAlive())
                co_return;
        }
        while (guard.ownerAlive() && frame && m_application.context().activity().isSyncing(frame->org()))
            co_await async::sleepFor(500ms);
        if (!guard.ownerAlive() || !frame)
            co_return;
        co_await settle(std::chrono::milliseconds(m_quietMs * 4), 120s);
        if (!guard.ownerAlive())
            co_return;
        endRow(true);
    }

    QCoro::Task<> visit(QPointer<MainFrame> frame, SidebarItem item)
    {
        const async::Guard guard(this);
        frame->setSelection(item);
        beginRow(frame->pageText());
        // The row is the page's own: a drawer left open over it would take its keys and clicks.
        if (frame->pageStack() && !frame->pageStack()->model().drawers().isEmpty())
            qCWarning(lcApp).noquote() << "page walk: a drawer is still open over" << frame->pageText();
        co_await settle();
        if (!guard.ownerAlive() || !frame)
            co_return;
        bool reached = co_await actOnPage(frame, true, true);
        if (!guard.ownerAlive() || !frame)
            co_return;
        endRow(reached);

        // The first row of the page's list, where it opens a detail page or drawer.
        PageStack *stack = frame->pageStack();
        QWidget *page = stack ? stack->currentPage() : nullptr;
        for (const QPointer<QAbstractItemView> &view : visibleChildren<QAbstractItemView>(page)) {
            if (!view || !view->model() || view->model()->rowCount() == 0)
                continue;
            QModelIndex first = view->model()->index(0, 0);
            // A list of sections opens its first item.
            if (view->model()->hasChildren(first) && view->model()->rowCount(first) > 0)
                first = view->model()->index(0, 0, first);
            const QRect rect = view->visualRect(first);
            if (!rect.isValid() || !view->viewport()->rect().intersects(rect))
                continue;
            beginRow(frame->pageText() + QStringLiteral(" › first row"));
            view->setCurrentIndex(first);
            postClick(view->viewport(), rect.center());
            co_await settle();
            if (!guard.ownerAlive() || !frame)
                co_return;
            if (stack->model().path().isEmpty() && stack->model().drawers().isEmpty()) {
                postKey(view, Qt::Key_Return);
                co_await settle();
                if (!guard.ownerAlive() || !frame)
                    co_return;
            }
            closeNewWindows();
            if (!stack->model().path().isEmpty() || !stack->model().drawers().isEmpty()) {
                m_row->page = stack->model().path().isEmpty()
                    ? frame->pageText() + QStringLiteral(" › drawer ") + stack->model().drawers().last().describe()
                    : frame->pageText();
                reached = co_await actOnPage(frame, false, false);
                if (!guard.ownerAlive() || !frame)
                    co_return;
                endRow(reached);
                // Drawers stay open over the next page the sidebar picks, and its row would be
                // walked inside them.
                stack->model().keepDrawers(0);
                stack->model().setPath({});
                co_await settle();
            } else {
                m_row.reset();
            }
            break;
        }
        closeNewWindows();
    }

    //! Scrolls, types, clicks, changes the metrics window when asked, resizes; says whether every
    //! scrolling part of the page reached its end.
    QCoro::Task<bool> actOnPage(QPointer<MainFrame> frame, bool changeWindow, bool chips)
    {
        const async::Guard guard(this);
        QPointer<QWidget> window = frame->window();
        const auto page = [frame]() -> QWidget * {
            if (!frame || !frame->pageStack())
                return nullptr;
            const QList<QWidget *> drawers = frame->pageStack()->drawerPanels();
            return drawers.isEmpty() ? frame->pageStack()->currentPage() : drawers.last();
        };
        bool reached = co_await scrollToEnd(page());
        if (!guard.ownerAlive() || !frame)
            co_return reached;
        // A page that asks for more room than the window has grows the window instead of scrolling.
        if (window && window->height() > smallWindow.height() + 2)
            reached = false;

        for (const QPointer<QLineEdit> &field : visibleChildren<QLineEdit>(page()).mid(0, fieldsPerPage)) {
            if (!field || field->isReadOnly() || !field->isEnabled())
                continue;
            field->setFocus(Qt::OtherFocusReason);
            for (const QChar letter : word) {
                if (!field)
                    break;
                postKey(field, Qt::Key_A + (letter.toLatin1() - 'a'), QString(letter));
                co_await async::sleepFor(120ms);
                if (!guard.ownerAlive())
                    co_return reached;
            }
            co_await settle();
            for (qsizetype i = 0; i < word.size() && field; ++i) {
                postKey(field, Qt::Key_Backspace);
                co_await async::sleepFor(120ms);
                if (!guard.ownerAlive())
                    co_return reached;
            }
            co_await settle();
            if (!guard.ownerAlive() || !frame)
                co_return reached;
        }

        // Toggles: the filter chips and layout switches. Each is clicked once; those that stand
        // alone are clicked again, and the switches go back to the choice they had.
        QList<QPointer<QAbstractButton>> toggles;
        for (const QPointer<QAbstractButton> &button : visibleChildren<QAbstractButton>(page()))
            if (button && button->isCheckable() && button->isEnabled())
                toggles.append(button);
        toggles = toggles.mid(0, togglesPerPage);
        QList<QPointer<QAbstractButton>> restore;
        for (const QPointer<QAbstractButton> &button : std::as_const(toggles))
            if (button && button->isChecked() && (button->autoExclusive() || button->group()))
                restore.append(button);
        for (const QPointer<QAbstractButton> &button : std::as_const(toggles)) {
            if (!shown(button) || !button->isEnabled())
                continue;
            const bool alone = !button->autoExclusive() && !button->group();
            postClick(button, button->rect().center());
            co_await settle();
            if (!guard.ownerAlive() || !frame)
                co_return reached;
            if (alone && shown(button)) {
                postClick(button, button->rect().center());
                co_await settle();
                if (!guard.ownerAlive() || !frame)
                    co_return reached;
            }
            closeNewWindows();
        }
        for (const QPointer<QAbstractButton> &button : std::as_const(restore)) {
            if (!shown(button) || button->isChecked())
                continue;
            postClick(button, button->rect().center());
            co_await settle();
            if (!guard.ownerAlive() || !frame)
                co_return reached;
        }

        // The chips are looked for in the whole frame: a page may stand in a holder of its own
        // beside the page stack's, and only the page in front shows its chips. A page under a
        // drawer keeps its chips for its own row.
        if (chips)
            co_await pickChips(frame);
        if (!guard.ownerAlive() || !frame)
            co_return reached;

        // The widest rolling window the picker offers, which makes the histories reach furthest
        // back; a window already that wide goes to another.
        MetricsWindowPicker *picker = frame->windowPicker();
        if (changeWindow && shown(picker)) {
            const qint64 before = picker->code();
            const QList<QAction *> entries = picker->entries();
            auto other = entries.cend();
            for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
                if (!(*entry)->data().isValid() || (*entry)->data().toLongLong() == before)
                    continue;
                const qint64 code = (*entry)->data().toLongLong();
                if (other == entries.cend() || code > (*other)->data().toLongLong())
                    other = entry;
            }
            if (other != entries.cend()) {
                (*other)->trigger();
                co_await settle();
                if (!guard.ownerAlive() || !frame)
                    co_return reached;
                for (QAction *entry : frame->windowPicker()->entries())
                    if (entry->data().toLongLong() == before) {
                        entry->trigger();
                        break;
                    }
                co_await settle();
            }
        }

        // The page again at the larger size, as a row of its own: the resize, then its end.
        if (window) {
            beginPartRow(QStringLiteral("at %1×%2").arg(largeWindow.width()).arg(largeWindow.height()));
            window->resize(largeWindow);
            co_await settle();
            if (!guard.ownerAlive() || !frame)
                co_return reached;
            bool reachedLarge = co_await scrollToEnd(page());
            if (!guard.ownerAlive())
                co_return reached;
            if (window && window->height() > largeWindow.height() + 2)
                reachedLarge = false;
            if (m_row)
                m_row->lastRowReached = reachedLarge;
            if (window) {
                window->resize(smallWindow);
                co_await settle();
                if (!guard.ownerAlive())
                    co_return reached;
            }
            endPartRow();
        }
        co_return reached;
    }

    //! Scrolls every scrolling part of `page` to its end: End first, then the wheel while it moves.
    //! False when one stops short, or shows a part cut off that it cannot scroll to.
    QCoro::Task<bool> scrollToEnd(QPointer<QWidget> page)
    {
        const async::Guard guard(this);
        bool reached = true;
        for (const QPointer<QAbstractScrollArea> &area : visibleChildren<QAbstractScrollArea>(page)) {
            if (!area || area->height() < 60)
                continue;
            // Content cut to the viewport's size, with nothing to scroll: its end is out of reach.
            if (auto *scroll = qobject_cast<QScrollArea *>(area.data());
                scroll && pagescroll::contentCutWithoutScrolling(*scroll)) {
                reached = false;
                unreached(*area);
                continue;
            }
            QScrollBar *bar = area->verticalScrollBar();
            if (bar->maximum() <= bar->minimum()) {
                // A list cut to a height of its own with nothing to scroll: its end is out of reach.
                if (auto *view = qobject_cast<QAbstractItemView *>(area.data()))
                    if (const QModelIndex last = pagescroll::edgeRow(*view, true);
                        last.isValid() && view->visualRect(last).bottom() > view->viewport()->height() + 1) {
                        reached = false;
                        unreached(*area);
                    }
                continue;
            }
            postKey(qobject_cast<QAbstractItemView *>(area.data()) ? static_cast<QWidget *>(area.data()) : area->viewport(),
                    Qt::Key_End);
            co_await settle(std::chrono::milliseconds(m_quietMs / 2));
            if (!guard.ownerAlive())
                co_return reached;
            int last = -1;
            for (int i = 0; i < 400 && area && area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum()
                            && area->verticalScrollBar()->value() != last;
                 ++i) {
                last = area->verticalScrollBar()->value();
                for (int k = 0; k < 5 && area; ++k)
                    postWheel(area->viewport());
                co_await async::sleepFor(30ms);
                if (!guard.ownerAlive())
                    co_return reached;
            }
            // The end is reached when the last row is in sight, not when the bar is at its end: a
            // list whose bar stops short of its rows, or a page whose rows are cut off below the
            // window, has a bar at its end and an unseen last row.
            if (area && !endInSight(*area)) {
                reached = false;
                unreached(*area);
            }
            if (area) {
                postKey(area->viewport(), Qt::Key_Home);
                // Home's turn is measured alone: what the walk does next (a resize, a click) would
                // otherwise land in the same turn and be counted as the key's.
                co_await settle(std::chrono::milliseconds(m_quietMs / 2));
                if (!guard.ownerAlive())
                    co_return reached;
            }
            if (area && area->verticalScrollBar()->value() != area->verticalScrollBar()->minimum()) {
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->minimum());
                co_await settle(std::chrono::milliseconds(m_quietMs / 2));
                if (!guard.ownerAlive())
                    co_return reached;
            }
        }
        co_return reached;
    }

    //! Says in the log which part of the page kept its end out of sight, and where it stood.
    static void unreached(QAbstractScrollArea &area)
    {
        QString where;
        if (auto *view = qobject_cast<QAbstractItemView *>(&area)) {
            const QModelIndex last = pagescroll::edgeRow(*view, true);
            const QRect rect = view->visualRect(last);
            where = QStringLiteral("last row %1 at %2..%3").arg(last.row()).arg(rect.top()).arg(rect.bottom());
        } else if (auto *scroll = qobject_cast<QScrollArea *>(&area); scroll && scroll->widget()) {
            where = QStringLiteral("content bottom at %1")
                        .arg(scroll->widget()->mapTo(area.viewport(), QPoint(0, scroll->widget()->height())).y());
        }
        qCInfo(lcApp).noquote() << "page walk: end not in sight:" << area.metaObject()->className() << area.objectName() << where
                                << "in a viewport of" << area.viewport()->height() << "bar" << area.verticalScrollBar()->value()
                                << "of" << area.verticalScrollBar()->maximum();
    }

    //! Whether what `area` scrolls is in sight to its end: an item view's last row, a scroll
    //! area's content to its bottom, inside every viewport and holder around them.
    static bool endInSight(QAbstractScrollArea &area)
    {
        if (auto *view = qobject_cast<QAbstractItemView *>(&area))
            return pagescroll::lastRowInSight(*view);
        QWidget *content = nullptr;
        if (auto *scroll = qobject_cast<QScrollArea *>(&area))
            content = scroll->widget();
        if (!content)
            return area.verticalScrollBar()->value() >= area.verticalScrollBar()->maximum();
        const int bottom = content->mapTo(area.viewport(), QPoint(0, content->height())).y();
        return bottom <= area.viewport()->height() + 1;
    }

    //! The page's filter chips, in their order.
    static QList<QPointer<QAbstractButton>> chipsOf(QWidget *page)
    {
        QList<QPointer<QAbstractButton>> chips;
        for (const QPointer<QAbstractButton> &button : visibleChildren<QAbstractButton>(page))
            if (button && kit::isFilterChip(button) && button->isEnabled())
                chips.append(button);
        return chips;
    }

    //! An entry's text without the count after it: "bug (12)" reads "bug".
    static QString entryName(const QAction *entry)
    {
        QString text = entry->text();
        if (const qsizetype open = text.lastIndexOf(QStringLiteral(" (")); open > 0 && text.endsWith(u')'))
            text.truncate(open);
        return text;
    }

    //! Clicks the chip and waits for its menu; none when it did not open.
    QCoro::Task<QPointer<QMenu>> openChip(QPointer<QAbstractButton> chip)
    {
        const async::Guard guard(this);
        if (!shown(chip))
            co_return QPointer<QMenu>();
        postClick(chip, chip->rect().center());
        for (int i = 0; i < 60; ++i) {
            co_await async::sleepFor(50ms);
            if (!guard.ownerAlive())
                co_return QPointer<QMenu>();
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
                co_return QPointer<QMenu>(menu);
        }
        co_return QPointer<QMenu>();
    }

    //! Chooses `entry` in the open `menu` as the keyboard does (the menu closes), or closes the
    //! menu when there is none; then waits for the page to settle.
    QCoro::Task<> choose(QPointer<QMenu> menu, QAction *entry)
    {
        const async::Guard guard(this);
        if (!menu)
            co_return;
        if (entry) {
            menu->setActiveAction(entry);
            postKey(menu, Qt::Key_Return);
        } else {
            postKey(menu, Qt::Key_Escape);
        }
        for (int i = 0; i < 40 && menu && menu->isVisible(); ++i) {
            co_await async::sleepFor(50ms);
            if (!guard.ownerAlive())
                co_return;
        }
        if (menu && menu->isVisible())
            menu->close();
        co_await settle();
    }

    //! Each filter chip, as a row of its own: its menu opened and an entry not yet ticked picked,
    //! then the same entry picked again, so that the page is left as it was found.
    QCoro::Task<> pickChips(QPointer<MainFrame> frame)
    {
        // No temporary callable in the co_await that calls this: the compiler destroys such a
        // temporary twice.
        const auto page = [&frame]() -> QWidget * { return frame.data(); };
        const async::Guard guard(this);
        const qsizetype count = std::min<qsizetype>(chipsOf(page()).size(), chipsPerPage);
        m_choosing = true;
        for (qsizetype at = 0; at < count; ++at) {
            // A pick may make the chips anew: each is found again by its place.
            const QList<QPointer<QAbstractButton>> chips = chipsOf(page());
            if (at >= chips.size() || !chips.at(at))
                break;
            beginPartRow(QStringLiteral("chip ") + chips.at(at)->text());
            QPointer<QMenu> menu = co_await openChip(chips.at(at));
            if (!guard.ownerAlive())
                co_return;
            QAction *entry = nullptr;
            if (menu)
                for (QAction *action : menu->actions())
                    if (!entry && action->isCheckable() && action->isEnabled() && action->isVisible() && !action->isChecked())
                        entry = action;
            const QString name = entry ? entryName(entry) : QString();
            co_await choose(menu, entry);
            if (!guard.ownerAlive())
                co_return;
            const QList<QPointer<QAbstractButton>> again = chipsOf(page());
            if (name.isEmpty() || at >= again.size()) {
                endPartRow();
                continue;
            }
            menu = co_await openChip(again.at(at));
            if (!guard.ownerAlive())
                co_return;
            QAction *same = nullptr;
            if (menu)
                for (QAction *action : menu->actions())
                    if (!same && action->isCheckable() && action->isChecked() && entryName(action) == name)
                        same = action;
            co_await choose(menu, same);
            if (!guard.ownerAlive())
                co_return;
            endPartRow();
        }
        m_choosing = false;
    }

    void closeNewWindows()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && !m_knownWindows.contains(window) && !qobject_cast<TabbedMainWindow *>(window))
                window->close();
    }

    void write() const
    {
        QDir().mkpath(m_folder);
        QFile file(QDir(m_folder).filePath(QStringLiteral("pages.tsv")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            qCWarning(lcApp) << "page walk: cannot write" << file.fileName();
            return;
        }
        file.write("page\tworst_ms\tinput_wait_ms\tover_16\tover_50\tlast_row_reached\trss_mb\tpeak_mb\n");
        for (const Row &row : m_rows) {
            QString page = row.page;
            page.replace(u'\t', u' ');
            file.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\n")
                           .arg(page)
                           .arg(row.worstMs, 0, 'f', 1)
                           .arg(row.inputWaitMs, 0, 'f', 1)
                           .arg(row.over16)
                           .arg(row.over50)
                           .arg(row.lastRowReached ? QStringLiteral("yes") : QStringLiteral("no"))
                           .arg(row.rssMb, 0, 'f', 0)
                           .arg(row.peakMb, 0, 'f', 0)
                           .toUtf8());
        }
    }

    Application &m_application;
    QString m_folder;
    QElapsedTimer m_clock;
    qint64 m_lastStall = 0;
    int m_quietMs = 500;
    QTimer m_closer;
    std::optional<Row> m_row;
    //! The page's row while a part of it has a row of its own; the parts' rows, written after it.
    std::optional<Row> m_pageRow;
    QList<Row> m_partRows;
    //! While the walk chooses in a menu of its own opening, the closer leaves it.
    bool m_choosing = false;
    QList<Row> m_rows;
    QList<QWidget *> m_knownWindows;
};

} // namespace

void startIfAsked(Application &application)
{
    const QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    if (!stallwatch::isWatching())
        stallwatch::start(QDir(folder).filePath(QStringLiteral("stalls.jsonl")));
    auto *walk = new Walk(application, folder);
    walk->setParent(&application);
    async::detach(walk->run(), lcApp(), QStringLiteral("walking the pages"));
}

QString describeFront()
{
    QString text;
    // The main window in front, else the first one (the window group may not exist yet).
    auto *window = qobject_cast<TabbedMainWindow *>(QApplication::activeWindow());
    for (QWidget *top : QApplication::topLevelWidgets())
        if (!window && top->isVisible())
            window = qobject_cast<TabbedMainWindow *>(top);
    if (window) {
        MainTab *tab = window->currentTab();
        if (MainFrame *frame = tab ? tab->frame() : nullptr)
            text = frame->pageText();
    }
    QWidget *sheet = QApplication::activeModalWidget();
    if (!sheet) {
        QWidget *active = QApplication::activeWindow();
        if (active && !qobject_cast<TabbedMainWindow *>(active))
            sheet = active;
    }
    if (sheet) {
        const QString title = sheet->windowTitle().isEmpty() ? QString::fromLatin1(sheet->metaObject()->className())
                                                             : sheet->windowTitle();
        text += (text.isEmpty() ? QString() : QStringLiteral(" › ")) + QStringLiteral("sheet ") + title;
    }
    return text;
}

} // namespace pagewalk
