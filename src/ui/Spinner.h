#pragma once

#include <QBasicTimer>
#include <QWidget>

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
    //! widget does; painted lists draw their spinners with it.
    static void paintSpokes(QPainter &painter, const QRectF &square, int step);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QBasicTimer m_timer;
    int m_step = 0;
};
