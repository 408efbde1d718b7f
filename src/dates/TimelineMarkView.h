#pragma once

#include "dates/TimelineMarks.h"

#include <QWidget>

class QPainter;

//! Draws one mark over the area its parent gives it: a tinted rectangle (the left or right half for
//! a half day, a grey wash for a neutral mark) and the label in small semibold type. It takes no
//! clicks or hovers: they reach whatever lies beneath.
class TimelineMarkView final : public QWidget
{
    Q_OBJECT

public:
    explicit TimelineMarkView(TimelineMark mark, QWidget *parent = nullptr);

    const TimelineMark &mark() const { return m_mark; }
    void setMark(TimelineMark mark);
    //! The area the back layer fills, for the given size.
    static QRect fillRect(const TimelineMark &mark, QSize size);
    //! Draws the mark over `area`, as the view draws itself; for views that paint many cells in one pass.
    static void paint(QPainter &painter, const TimelineMark &mark, const QRect &area);
    //! Where the label stands inside `area`: 5 points in from the sides, 4 from the top.
    static QRect labelRect(const QRect &area);
    //! The label as it is drawn in `width` points: from its start, cut with "…" at its end.
    static QString shownLabel(const TimelineMark &mark, int width);
    //! The whole label for a hover of `area` drawn as `paint` draws it, when its label is cut
    //! there; empty when the label shows whole.
    static QString cutLabelHelp(const TimelineMark &mark, const QRect &area);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TimelineMark m_mark;
};
