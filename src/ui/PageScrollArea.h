#pragma once

#include <QScrollArea>

class QKeyEvent;

namespace pagescroll {

//! Home and End (and with Ctrl) to the top and the end, and Space a page down, as PageScrollArea
//! takes them: for a scroll area of another kind that should read like a page. True when `event`
//! was one of them and `area` scrolled.
bool takeReaderKey(QAbstractScrollArea &area, QKeyEvent *event);

} // namespace pagescroll

//! The scroll area a page's content stands in when it can be taller than the window: frameless,
//! its content as wide as the view, flat bars, and the keys a reader expects: the wheel, Page Up
//! and Page Down (the area's own), Home and End (and with Ctrl) to the top and the end. Keys
//! reach it from the page's controls that leave them unused.
class PageScrollArea final : public QScrollArea
{
    Q_OBJECT
public:
    explicit PageScrollArea(QWidget *parent = nullptr);

    //! Puts `content` in the area (it keeps it).
    static PageScrollArea *around(QWidget *content, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
