#pragma once

#include <QModelIndex>
#include <QScrollArea>

class QAbstractItemView;
class QKeyEvent;

namespace pagescroll {

//! Home and End (and with Ctrl) to the top and the end, and Space a page down, as PageScrollArea
//! takes them: for a scroll area of another kind that should read like a page. True when `event`
//! was one of them and `area` scrolled.
bool takeReaderKey(QAbstractScrollArea &area, QKeyEvent *event);

//! The first or the last row `view` shows, hidden rows left out; in a tree the last row of its last
//! open branch. Invalid when it shows none.
QModelIndex edgeRow(const QAbstractItemView &view, bool last);

//! Scrolls the scroll areas around `view` (not the view itself) until the rectangle `rect`, in
//! the view's viewport, is in sight in each of them, moving each as little as it can.
void revealInAreas(QAbstractItemView &view, QRect rect);

//! Whether `view`'s last row is inside its viewport and inside the viewport of every scroll area
//! around it: what a reader who scrolled to the end sees.
bool lastRowInSight(QAbstractItemView &view);

//! Whether `area` shows its content cut to the viewport with nothing to scroll: the content needs
//! more height than the viewport has, is given less than it needs, and the bar has no range. What
//! it needs is its height for the width it has where its height follows its width (wrapped text
//! is as tall as its width makes it, not as its preferred width would), else its size hint.
bool contentCutWithoutScrolling(const QScrollArea &area);

//! Home and End (and with Ctrl) take `view` to its first and its last row whether or not it has a
//! current row: with one they move it as the view does, without one they only scroll (the view's
//! own bar and the page around it), so that nothing is selected or opened. Page Up and Page Down
//! on a view with no current row, or with no scrolling of its own, scroll a page of what holds it.
//! For every list of a page, so that its ends are within a key of the reader.
void reachEndsByKey(QAbstractItemView *view);

//! Home, End, Page Up and Page Down pressed on a button of `holder` that stands outside every
//! scroll area (a toolbar's) scroll the page it belongs to: the largest scroll area shown that
//! scrolls, in the nearest widget around the button that has one. Keys that a field or a list
//! with the focus takes, or that pass through a scroll area around the button, are left alone.
void passPageKeys(QWidget *holder);

//! For a view whose rows do not show where the pointer is: a scroll under a still pointer leaves
//! the view's hover where it was, so a step of the wheel repaints only what comes into sight. The
//! view would otherwise move its hover to the row now under the pointer at each step and repaint
//! that row and the one it left (a list view every row between them and the new strip). The next
//! move of the pointer moves the hover; the rows a model holds back are still fetched at the end.
void rowsShowNoHover(QAbstractItemView *view);


} // namespace pagescroll

//! The scroll area a page's content stands in when it can be taller than the window: frameless,
//! its content as wide as the view, flat bars, and the keys a reader expects: the wheel, Page Up
//! and Page Down (the area's own), Home and End (and with Ctrl) to the top and the end. Keys
//! reach it from the page's controls that leave them unused.
class PageScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit PageScrollArea(QWidget *parent = nullptr);

    //! Puts `content` in the area (it keeps it).
    static PageScrollArea *around(QWidget *content, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
