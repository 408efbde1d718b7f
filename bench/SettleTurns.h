#pragma once

// How the page benchmarks run what an interaction left behind: the event loop a turn at a time,
// as the application runs it, so that the longest turn (what holds the window) can be told.

#include "FloorRatio.h"
#include "LargeWorld.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

//! Runs the event loop a turn at a time until `done` holds and a few turns in a row found nothing
//! left to do; returns the longest turn in seconds. Only what the turns posted is painted.
inline double turnsUntil(const std::function<bool()> &done = {})
{
    double worst = 0;
    QElapsedTimer waited;
    waited.start();
    int quiet = 0;
    while (quiet < 3) {
        const auto start = std::chrono::steady_clock::now();
        const bool busy = QCoreApplication::instance()->eventDispatcher()->processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        worst = std::max(worst, floorratio::secondsSince(start));
        const bool finished = !done || done();
        quiet = (!busy && finished) ? quiet + 1 : 0;
        if (!finished && !busy)
            QThread::usleep(200);
        if (waited.elapsed() > 120000)
            benchFail(QStringLiteral("the page never settled"));
    }
    return worst;
}

//! Runs the event loop a turn at a time as turnsUntil does, then paints `page`; returns the longest
//! turn in seconds (the paint counted as one).
inline double settleTurns(QWidget &page, const std::function<bool()> &done = {})
{
    const double worst = turnsUntil(done);
    const auto start = std::chrono::steady_clock::now();
    page.repaint();
    return std::max(worst, floorratio::secondsSince(start));
}

//! What the user did (a click, a key) run as the event loop runs it, as one turn, then the turns it
//! left behind until `page` settles; returns the longest of them in seconds.
inline double turnsOf(const std::function<void()> &action, const std::function<QWidget &()> &page,
                      const std::function<bool()> &done = {})
{
    const auto start = std::chrono::steady_clock::now();
    action();
    const double first = floorratio::secondsSince(start);
    return std::max(first, settleTurns(page(), done));
}

//! Times `work`, which returns the longest turn of what it did in seconds, beside `floor`; the
//! median of those longest turns becomes the counter `worst_turn_ms`.
template <typename Work, typename Floor>
void timedTurns(benchmark::State &state, floorratio::Summaries &summaries, const char *what, Floor floor,
                const QString &over, Work work)
{
    std::vector<double> worst;
    floorratio::timedAgainstFloor(state, summaries, [&] { worst.push_back(work()); }, floor, what, over);
    state.counters["worst_turn_ms"] = floorratio::median(worst) * 1e3;
}
