#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QWidget;

//! Lets go of widgets over the event loop's next turns rather than in one: a large page is tens of
//! thousands of widgets, and deleting them in one go holds the window for longer than a frame.
//!
//! A widget handed over is hidden at once; from the next turn (never inside the handler that let it
//! go), a few milliseconds a turn, it and what it holds are deleted one widget at a time, each only
//! once its child widgets have been moved out of it into a hidden holder: a widget goes before its children,
//! with the other objects it owns (its models, timers, helpers), so its own code and what is
//! connected to it go first and never meet a child that is already deleted; the children, still
//! whole, follow. A widget whose parent has gone takes no timers, queued calls, layout or repaint
//! requests any more: they would run the code of a page that is going. Once taken into the holder,
//! a widget's events reach the widget alone, never the event filters others put on it: those may
//! read a widget already deleted (a filter on a table's viewport reads the table, which goes first).
//!
//! What it still holds when it is destroyed goes at once. Main thread only.
class SlicedTeardown final : public QObject
{
public:
    //! How long a turn spends deleting; a single widget that takes longer is deleted whole.
    static constexpr std::chrono::milliseconds budget{4};

    //! The holder is made in `place` (null: a window of its own, never shown). A holder in the
    //! window the widgets come from takes them in cheaply: they keep their window, font and palette.
    explicit SlicedTeardown(QWidget *place = nullptr);
    ~SlicedTeardown() override;

    //! Hides `widget` and deletes it with everything it holds over the next turns.
    void letGo(QWidget *widget);
    //! Whether nothing is waiting to be deleted.
    bool isIdle() const;
    //! How many widgets wait (the handed over and those moved out of them).
    qsizetype waiting() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void slice();
    //! Takes `widget` into the holder, out of reach of the events it would act on.
    void adopt(QWidget *widget);

    QPointer<QWidget> m_place;
    QPointer<QWidget> m_holder;
    // Handed over this turn, still where they were.
    QList<QPointer<QWidget>> m_arriving;
    // In the holder, the next to go first.
    QList<QPointer<QWidget>> m_waiting;
    QTimer m_turns;
    bool m_starting = false;
};
