#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

//! Held by a launch from before its stores are made until its first window has drawn. The large
//! cached histories wait for it before they are read: their decoding, on workers, took the memory
//! and the cores the first frame was being made with, and no first frame shows their figures (the
//! pages work those out afterwards). Open unless a launch holds it, so that a store made anywhere
//! else (tests, benchmarks, tools) reads at once. Main thread only.
namespace firstframegate {

//! Closes the gate until release().
void hold();
//! Opens it; what waits goes on from the event loop. Opening an open gate does nothing.
void release();
bool isHeld();
//! Ends once the gate is open: at once when it is.
QCoro::Task<> opened();

} // namespace firstframegate
