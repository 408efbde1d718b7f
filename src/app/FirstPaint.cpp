/*
 * Application-wide event filters notice a paint before the widget receives it, and a zero-delay
 * timer then runs the follow-up after it. One filter reports the time of the first snapshot paint
 * and exits the program. The other cuts short a time limit by restarting its timer at zero, which
 * serves both the callback and the coroutine way of waiting.
 */
#include "app/FirstPaint.h"

#include "app/MainFrame.h"
#include "foundation/AsyncSignals.h"
#include "foundation/LaunchClock.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

//! Sees every paint of the application and stops at the first one inside a frame that shows its
//! organisation's snapshot.
class FirstPaintWatch final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        // The painted widget is usually a child, so this climbs its parents; the nearest frame
        // alone decides.
        for (auto *widget = static_cast<QWidget *>(watched); widget; widget = widget->parentWidget()) {
            auto *frame = qobject_cast<MainFrame *>(widget);
            if (!frame)
                continue;
            if (frame->showsSnapshot()) {
                m_seen = true;
                launchclock::mark("first paint begins");
                // Noted once this paint has been drawn and flushed: the queued call comes after.
                QTimer::singleShot(0, this, [this, org = frame->org()] { report(org); });
            }
            break;
        }
        return false;
    }

private:
    void report(const QString &org)
    {
        // An unknown launch time is printed as -1.00 ms.
        const double elapsed = launchclock::millisecondsSinceLaunch().value_or(-1);
        std::fprintf(stderr, "first paint after %.2f ms: %s\n", elapsed, qPrintable(org));
        std::fflush(stderr);
        QCoreApplication::exit(0);
    }

    bool m_seen = false;
};

//! Restarts `done` at zero on the first paint of a widget of `window`: its timeout then comes once
//! that paint is over.
class PaintWait final : public QObject
{
public:
    PaintWait(QWidget *window, QTimer &done)
        : m_window(window)
        , m_done(done)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            // Later paints must not restart the timer.
            qApp->removeEventFilter(this);
            m_done.start(0);
        }
        return false;
    }

private:
    // Null once the window is destroyed: no paint matches then, and the time limit ends the wait.
    QPointer<QWidget> m_window;
    QTimer &m_done;
};

} // namespace

namespace firstpaint {

void whenPainted(QWidget *window, std::chrono::milliseconds atMost, QObject *context, std::function<void()> then)
{
    auto *done = new QTimer(context);
    done->setSingleShot(true);
    // The filter holds a reference to the timer, so it is made the timer's child and goes with it.
    if (window)
        (new PaintWait(window, *done))->setParent(done);
    QObject::connect(done, &QTimer::timeout, context, [done, then = std::move(then)] {
        // Deleted later because the timer is still emitting and owns this running lambda.
        done->deleteLater();
        then();
    });
    // Without a window `then` still runs from the event loop, not inside this call.
    done->start(window ? atMost : std::chrono::milliseconds(0));
}

bool isAsked()
{
    return qEnvironmentVariable(variable) == QLatin1String("1");
}

void watchIfAsked()
{
    if (!isAsked() || !qApp)
        return;
    qApp->installEventFilter(new FirstPaintWatch(qApp));
}

QCoro::Task<bool> painted(QWidget *window, std::chrono::milliseconds atMost)
{
    if (!qApp)
        co_return false;
    if (!window)
        co_return true;
    QTimer done;
    done.setSingleShot(true);
    // Declared after `done`, so destroyed before the timer it refers to.
    const PaintWait wait(window, done);
    CancellationToken quitting;
    const QMetaObject::Connection onQuit =
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &done, [quitting] { quitting.cancel(); });
    async::Emission ended(&done, &QTimer::timeout, quitting);
    done.start(atMost);
    co_await ended;
    QObject::disconnect(onQuit);
    // Reaching the time limit also gives true; only quitting gives false here.
    co_return !quitting.isCancelled();
}

} // namespace firstpaint
