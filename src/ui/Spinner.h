#pragma once

#include <QBasicTimer>
#include <QWidget>

//! The small indeterminate progress spinner: twelve spokes, the brightest going round. It only
//! ticks while it is visible, and lets clicks through.
class Spinner final : public QWidget
{
public:
    //! `size` is the side of the square it draws in, in points (16 for a small control, 10 for a
    //! mini one).
    explicit Spinner(int size, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int spokes = 12;
    QBasicTimer m_timer;
    int m_step = 0;
};
