#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

//! Turns the event loop until `done` holds or half a minute has passed; whether it holds. For work
//! that ends on a worker thread or the network, which wakes no loop a test waits in.
template<typename Predicate>
bool waitUntil(Predicate done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}
