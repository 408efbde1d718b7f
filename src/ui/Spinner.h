#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

class QPainter;

//! The small indeterminate progress spinner: twelve spokes, the brightest going round. It only
//! ticks while it is visible, and lets clicks through.
class Spinner final : public QWidget
{
public:
    //! `size` is the side of the square it draws in, in points (16 for a small control, 10 for a
    //! mini one).
    explicit Spinner(int size, QWidget *parent = nullptr);

    static constexpr int spokes = 12;
    //! How often the brightest spoke moves on.
    static constexpr int tickMs = 80;
    //! Draws the spinner in `square` with spoke `step` (0 to spokes - 1) the brightest, as the
    //! widget does; painted lists draw their spinners with it. Each step is drawn once per size,
    //! colour and pixel ratio and kept.
    static void paintSpokes(QPainter &painter, const QRectF &square, int step);

    //! Connects `tick` to the one clock every spinner turns by, so that the spinners in sight
    //! move in the same turn and the window is painted once per step rather than once per spinner.
    //! The connection ends with `receiver`, or when the returned connection is disconnected; the
    //! clock runs only while it has a listener.
    static QMetaObject::Connection followClock(QObject *receiver, std::function<void(int step)> tick);
    //! The brightest spoke now, by the clock.
    static int clockStep();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QMetaObject::Connection m_ticks;
};
