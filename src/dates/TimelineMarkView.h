#pragma once

#include "dates/TimelineMarks.h"

#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TimelineMark m_mark;
};
