#pragma once

// A key as a reader presses it on a page's list, timed as the turn of the event loop that holds
// the window: the key delivered, what it posted (layouts, queued calls) run, and the page painted.

#include "FloorRatio.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QApplication>
#include <QScrollBar>

#include <functional>
#include <vector>

namespace keyturns {

//! Presses `key` on `target` and paints `page`; returns the seconds it took. A key that types
//! carries its `text`.
inline double pressed(QWidget &target, QWidget &page, int key, const QString &text = {})
{
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&target, &release);
    QCoreApplication::sendPostedEvents();
    page.repaint();
    return floorratio::secondsSince(start);
}

//! Presses Home or End on `area`'s viewport, takes its bar to that end as a reader's drag would
//! where the area leaves the key unused, then runs what that posted: the window's paint of what was
//! left to draw, as the event loop does. Returns the seconds it took.
inline double jumpedAndDrawn(QAbstractScrollArea &area, int key)
{
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(area.viewport(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(area.viewport(), &release);
    QScrollBar *bar = area.verticalScrollBar();
    bar->setValue(key == Qt::Key_End ? bar->maximum() : bar->minimum());
    QCoreApplication::sendPostedEvents();
    return floorratio::secondsSince(start);
}

//! End, then Home, each jumped and drawn as jumpedAndDrawn does on `area`, beside the floor of one
//! repaint of `floor`: the median of the pair. Returns how far End took the bar at most.
inline int endAndHomeJumped(benchmark::State &state, floorratio::Summaries &summaries, QAbstractScrollArea &area,
                            QWidget &floor, const char *what, const QString &over)
{
    int reached = 0;
    floorratio::timedAgainstFloor(
        state, summaries,
        [&] {
            const double end = jumpedAndDrawn(area, Qt::Key_End);
            reached = std::max(reached, area.verticalScrollBar()->value());
            const double home = jumpedAndDrawn(area, Qt::Key_Home);
            benchmark::DoNotOptimize(std::max(end, home));
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            floor.repaint();
            return floorratio::secondsSince(start);
        },
        what, over);
    return reached;
}

//! End, then Home, pressed on `target` (a list, or the viewport of a page that scrolls) with
//! `area` scrolling, beside the floor of one repaint of `page` as it stands: the median of the
//! slower of the two keys, and the bar's reach as a check that End moved it.
inline void endAndHomeOn(benchmark::State &state, floorratio::Summaries &summaries, QAbstractScrollArea &area,
                         QWidget &target, QWidget &page, const char *what, const QString &over)
{
    QCoreApplication::sendPostedEvents();
    page.repaint();
    int reached = 0;
    floorratio::timedAgainstFloor(
        state, summaries,
        [&] {
            const double end = pressed(target, page, Qt::Key_End);
            reached = std::max(reached, area.verticalScrollBar()->value());
            const double home = pressed(target, page, Qt::Key_Home);
            benchmark::DoNotOptimize(std::max(end, home));
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            page.repaint();
            return floorratio::secondsSince(start);
        },
        what, over);
    if (reached == 0)
        state.SkipWithError("End did not move the list or page");
}

//! End posted to `view` itself and Home to its viewport with its bar then set to the top, as the
//! page walk sends them, each run as the event loop runs its turn: the keys, then the paint of what
//! they left to draw (never a repaint of the whole page). Counts, per key, the paints of widgets of
//! `window` other than the view's viewport and its bar (`others_painted_per_key`) and the widgets
//! resized (`resized_per_key`): a key that scrolls a list should draw the list alone.
inline void walkedEndAndHome(benchmark::State &state, floorratio::Summaries &summaries, QAbstractItemView &view,
                             QWidget &window, const char *what, const QString &over)
{
    struct Watch final : QObject
    {
        QWidget *window = nullptr;
        QAbstractItemView *view = nullptr;
        qint64 others = 0;
        qint64 resized = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (!widget || widget->window() != window)
                return false;
            if (event->type() == QEvent::Resize)
                ++resized;
            else if (event->type() == QEvent::Paint && widget != view->viewport() && widget != view->verticalScrollBar()
                     && widget != view)
                ++others;
            return false;
        }
    } watch;
    watch.window = &window;
    watch.view = &view;
    view.setCurrentIndex({});
    QCoreApplication::sendPostedEvents();
    window.repaint();
    qApp->installEventFilter(&watch);
    int reached = 0;
    qint64 keys = 0;
    std::vector<double> ends, homes;
    const auto turn = [](const std::function<void()> &send) {
        const auto start = std::chrono::steady_clock::now();
        send();
        QCoreApplication::sendPostedEvents();
        return floorratio::secondsSince(start);
    };
    const auto press = [](QWidget *target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &up);
    };
    floorratio::timedAgainstFloor(
        state, summaries,
        [&] {
            ends.push_back(turn([&] { press(&view, Qt::Key_End); }));
            reached = std::max(reached, view.verticalScrollBar()->value());
            homes.push_back(turn([&] {
                press(view.viewport(), Qt::Key_Home);
                view.verticalScrollBar()->setValue(view.verticalScrollBar()->minimum());
            }));
            keys += 2;
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            view.viewport()->repaint();
            return floorratio::secondsSince(start);
        },
        what, over);
    qApp->removeEventFilter(&watch);
    if (reached == 0)
        state.SkipWithError("End did not move the list");
    state.counters["end_ms"] = floorratio::median(ends) * 1e3;
    state.counters["home_ms"] = floorratio::median(homes) * 1e3;
    state.counters["others_painted_per_key"] = double(watch.others) / double(std::max<qint64>(1, keys));
    state.counters["resized_per_key"] = double(watch.resized) / double(std::max<qint64>(1, keys));
}

//! The same on `list` with no current row, its rows a counter.
inline void endAndHome(benchmark::State &state, floorratio::Summaries &summaries, QAbstractItemView &list, QWidget &page,
                       const char *what, const QString &over)
{
    list.setCurrentIndex({});
    endAndHomeOn(state, summaries, list, list, page, what, over);
    state.counters["rows"] = double(list.model() ? list.model()->rowCount(list.rootIndex()) : 0);
}

} // namespace keyturns
