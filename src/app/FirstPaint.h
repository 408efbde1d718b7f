#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class QObject;
class QWidget;

//! The start-up measurement switch: with DOVRIN_EXIT_AFTER_FIRST_PAINT=1 in the environment the
//! program writes, on standard error, how long after launch a main window first painted its
//! organisation from a snapshot ("first paint after 61.2 ms: acme"), and quits. The start-up
//! benchmark runs the program this way.
namespace firstpaint {

//! The environment variable that turns the measurement on.
inline constexpr char variable[] = "DOVRIN_EXIT_AFTER_FIRST_PAINT";

//! Whether the environment asks for the measurement.
bool isAsked();
//! Watches the paints from now on; needs the application object. Does nothing when not asked.
void watchIfAsked();

//! Ends once `window` (a top-level widget) has painted for the first time and that paint has been
//! drawn and flushed, or after `atMost` when it has not painted by then (a window that opens
//! minimised); at once for no window. What start-up leaves for after the first frame waits here.
//! Also ends, at once, when the program begins to quit first (no later turn of the event loop
//! would end it, and the waiting coroutine would stay for ever): then false, and the caller leaves
//! what it waited to do.
QCoro::Task<bool> painted(QWidget *window, std::chrono::milliseconds atMost);
//! Calls `then` once `window` has painted as painted() ends, unless `context` goes first: nothing
//! is left waiting when the program quits before the first frame.
void whenPainted(QWidget *window, std::chrono::milliseconds atMost, QObject *context, std::function<void()> then);

} // namespace firstpaint
