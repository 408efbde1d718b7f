// A menu that can be drawn ahead, a few entries a turn, while its owner is idle, and then shows
// that picture on its first paint. A menu of a couple of hundred entries drawn as it opens held the
// click's turn for most of its length on a busy machine; drawn ahead, the click shows a picture.
#pragma once

#include <QMenu>
#include <QPixmap>
#include <QRegion>

class KeptPaintMenu final : public QMenu
{
public:
    using QMenu::QMenu;

    //! Draws up to `entries` more entries (one column's run of them) into the kept picture, at the
    //! size the menu pops up at; the last call draws what lies between and around them. A change
    //! to an entry, the font, the palette or the style drops the picture.
    void paintAhead(int entries);
    //! True while the picture is not whole and can be made: hidden, not torn off, not scrolling.
    bool needsPaintAhead() const;
    //! True when the next paint of the whole menu shows the kept picture.
    bool showsKept() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void actionEvent(QActionEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool keepable() const;
    QSize aheadSize() const;
    bool keptFits(QSize at) const;
    void drop();

    QPixmap m_kept;
    QRegion m_drawn;
    qsizetype m_next = 0;
    bool m_whole = false;
    //! The size hint it last popped up with, and the size it popped up at.
    QSize m_hintShown;
    QSize m_sizeShown;
};
