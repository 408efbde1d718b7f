#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <tuple>

#include "foundation/Json.h"

//! The stall watchdog: with DOVRIN_STALL_REPORT=<file> in the environment, every turn of the main
//! thread's event loop that takes longer than a frame (16 ms) is written to that file as one JSON
//! line: when it began, how long it took, what was in front and the events that ran in it.
//! When the variable is unset nothing is installed, so it costs nothing. Main thread only.
namespace stallwatch {

//! The environment variable that names the report file.
inline constexpr char variable[] = "DOVRIN_STALL_REPORT";
//! With the watchdog on, DOVRIN_STALL_TRACE=<file> also writes each long turn event by event.
inline constexpr char traceVariable[] = "DOVRIN_STALL_TRACE";
//! Longer turns than this are reported.
inline constexpr std::chrono::milliseconds frame{16};
//! A gap this long between one turn and the next means the loop slept: it had nothing to do.
inline constexpr std::chrono::microseconds idleGap{1000};

//! One reported turn.
struct Stall
{
    //! When the turn began, UTC, to the millisecond ("2026-12-19T16:40:01.250Z").
    QString start;
    double durationMs = 0;
    //! What was in front when it ended (the page or sheet), as the program describes it.
    QString front;
    //! The event that began the turn and, when another, the one after which the turn ran longest
    //! ("MouseButtonRelease → QPushButton; longest after ChildPolished → QWidget").
    QString event;

    static constexpr auto fields = std::tuple{json::field("start", &Stall::start),
                                              json::field("durationMs", &Stall::durationMs),
                                              json::field("front", &Stall::front),
                                              json::field("event", &Stall::event)};
};

//! Starts watching when the environment names a report file; needs the application object.
//! Returns whether it watches.
bool startIfAsked();
//! Starts watching, writing to `path` (appended to; none: nothing is written, the listener still
//! hears). Returns false when the file cannot be opened. Starting again replaces the file.
bool start(const QString &path);
//! Stops watching; the listener and the front description stay.
void stop();
bool isWatching();

//! What is in front, asked only when a turn is reported. The application sets it.
void setFrontDescription(std::function<QString()> describe);
//! Hears every reported turn after it is written (the page walk counts them per page).
void setListener(std::function<void(const Stall &)> listener);
//! The longest turn seen since the last call (reported or not), in milliseconds; 0 when not
//! watching. Starts the count again.
double takeLongestTurn();
//! The longest time input waited since the last call, in milliseconds; 0 when not watching.
//! Starts the count again. Input (a key, a mouse button, the wheel) waits from the start of the
//! turn that delivers it until the end of the first turn after which the loop slept or in which
//! a widget painted after it: turns that run back to back are waited for together.
double takeLongestInputWait();
//! Dates the turn under way, or the first one to come, `ago` back: the program's launch, whose
//! loading and making before the loop first runs answers nobody either.
void beginTurnAgo(std::chrono::nanoseconds ago);
//! The clock turns are read on, in nanoseconds (tests set their own; none: the steady clock).
void setClock(std::function<qint64()> nowNs);

} // namespace stallwatch
