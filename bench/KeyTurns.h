#pragma once

// A key as a reader presses it on a page's list, timed as the turn of the event loop that holds
// the window: the key delivered, what it posted (layouts, queued calls) run, and the page painted.

#include "FloorRatio.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>

namespace keyturns {

//! Presses `key` on `target` and paints `page`; returns the seconds it took.
inline double pressed(QWidget &target, QWidget &page, int key)
{
    const auto start = std::chrono::steady_clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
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

//! The same on `list` with no current row, its rows a counter.
inline void endAndHome(benchmark::State &state, floorratio::Summaries &summaries, QAbstractItemView &list, QWidget &page,
                       const char *what, const QString &over)
{
    list.setCurrentIndex({});
    endAndHomeOn(state, summaries, list, list, page, what, over);
    state.counters["rows"] = double(list.model() ? list.model()->rowCount(list.rootIndex()) : 0);
}

} // namespace keyturns
