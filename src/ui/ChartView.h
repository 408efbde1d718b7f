#pragma once

#include "ui/ChartModel.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QTimer;

#include <functional>
#include <optional>

//! Paints a chart::Chart and reports the pointer over it as a time: while it moves (none where the
//! chart has no time to give, before any data or without room to draw), when it leaves (none), and
//! where a click lands. What a time means (the nearest week, a drill-down) is the owner's to say.
class ChartView final : public QWidget
{
    Q_OBJECT
public:
    //! How long after a show, a resize or a change a chart out of sight is drawn ahead.
    static constexpr int aheadDelay = 100;

    explicit ChartView(QWidget *parent = nullptr);

    void setChart(chart::Chart chart);
    const chart::Chart &chart() const { return m_chart; }

    //! Where the chart's parts land in the widget as it is now sized.
    chart::ChartLayout chartLayout() const;

    void setPointerHandler(std::function<void(std::optional<double> at)> handler);
    void setClickHandler(std::function<void(std::optional<double> at)> handler);
    //! The same with the pointer's place in the widget (none when it leaves), for charts whose marks
    //! are hit by place (a scatter's dots).
    void setPositionHandler(std::function<void(std::optional<QPointF> position)> handler);
    void setPositionClickHandler(std::function<void(QPointF position)> handler);

    //! How many times the chart has been drawn afresh rather than shown as last drawn (for tests):
    //! once per change of its chart, size, palette or font while shown, not per repaint nor per
    //! chart set again equal to the one shown.
    int drawings() const { return m_drawings; }

    //! Whether the picture at hand is of the chart as it now stands, at the widget's size and
    //! pixel ratio: a paint copies it rather than draw.
    bool pictureCurrent() const;

    //! The whole name of the category row whose label, cut in the middle to the room beside the
    //! plot, stands at `position`; empty elsewhere and for a label that shows whole.
    QString cutRowLabelAt(QPointF position) const;

protected:
    //! A row label cut to the room beside the plot shows whole under the pointer.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    //! Reports what lies under the pointer at `position` (none when it is off the chart).
    void reportPointer(std::optional<QPointF> position);
    //! Watches the widgets the chart sits in for moves (a page scrolled under a still pointer)
    //! while the pointer is over it, and stops when it leaves.
    void watchAncestors(bool watch);
    std::optional<double> timeAt(const QPointF &position) const;
    void draw(QPainter &painter) const;
    void drawPicture();
    //! Draws the picture in a later turn if the chart is shown and its picture is not current by
    //! then: a chart out of sight (below a page's fold) is ready when a key or the wheel brings it
    //! in, and that turn only copies it.
    void drawAheadLater();

    chart::Chart m_chart;
    std::function<void(std::optional<double>)> m_onPointer;
    std::function<void(std::optional<double>)> m_onClick;
    std::function<void(std::optional<QPointF>)> m_onPosition;
    std::function<void(QPointF)> m_onPositionClick;
    bool m_pressed = false;
    //! Where the pointer last moved over the chart, on the screen; none once it has left.
    std::optional<QPointF> m_pointer;
    QList<QPointer<QWidget>> m_watched;
    //! The chart as last drawn, at the widget's size and pixel ratio: a page scrolled over it, or
    //! an overlay moved across it, repaints it with a copy instead of its paths and texts.
    QPixmap m_drawn;
    int m_drawings = 0;
    QTimer *m_ahead = nullptr;
};
