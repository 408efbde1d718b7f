#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

//! A sideways scroll bar for an area that a page scrolls up and down with the rest (a table
//! taller than the window): its own bar lies under its last row, out of sight until the page is
//! scrolled to it. This bar, the area's child, stands in for it at the bottom of the part of the
//! area in sight, moving it and following it, while the area's own bar is out of sight and its
//! rows fill more than the bar's height; otherwise it hides.
class SidewaysBar final : public QScrollBar
{
    Q_OBJECT

public:
    //! Over `area`, which owns it.
    explicit SidewaysBar(QAbstractScrollArea *area);

    //! Shows it where the area's own bar would be seen, or hides it.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    //! Follows the scroll areas around the area, whose scrolling moves the part in sight.
    void followPages();

    QAbstractScrollArea *m_area;
};
