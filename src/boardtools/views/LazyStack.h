#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

class QScrollArea;

//! A vertical stack of entries inside a scroll area whose entries are made only when they come
//! near the part of the area in sight, so that a board of thousands of groups makes the few a
//! reader sees. Until it is made, an entry holds the room it expects to need; once made, its own
//! size hint decides. Entries that go out of sight stay made. Entries a scroll brings near (a key,
//! the wheel, the bar) are made one a turn after it, those in sight first, so that the scroll's own
//! turn only moves the page.
class LazyStack final : public QWidget
{
    Q_OBJECT
public:
    //! Makes an entry's widget, a child of `parent`.
    using Make = std::function<QWidget *(QWidget *parent)>;
    struct Entry
    {
        //! The room the entry expects before it is made.
        QSize expected;
        Make make;
    };

    //! Stands as `area`'s widget (the area keeps it).
    explicit LazyStack(QScrollArea *area);

    void setMargins(QMargins margins);
    void setSpacing(int spacing);
    //! How far beyond the part in sight entries are made, in points: a wheel turn or two ahead, so
    //! that scrolling finds its entries made.
    void setReach(int reach) { m_reach = reach; }

    //! Replaces the entries; those in sight are made at once.
    void setEntries(QList<Entry> entries);
    //! Makes the entry at `index` again (what it shows changed), with a new expectation.
    void remake(qsizetype index, QSize expected);
    qsizetype count() const { return m_entries.size(); }
    //! The entry's widget; null while it is not made.
    QWidget *widget(qsizetype index) const;
    //! How many entries are made.
    qsizetype made() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Slot
    {
        Entry entry;
        QPointer<QWidget> widget;
    };
    QSize entrySize(const Slot &slot) const;
    //! The band entries are made in, in the stack's points: what is in sight and the reach around it.
    std::pair<int, int> reach() const;
    //! Makes the last entries, as many as a view of the end shows, and takes the bar to the end.
    void reachEnd();
    //! Makes the slot's widget; false when it has no maker.
    bool make(Slot &slot);
    //! Puts every made entry in its place, making those in reach now (`makeNow`) or one a turn
    //! from the next.
    void place(bool makeNow = true);
    //! Makes one entry in reach, the first in sight if any; the bar stays at the end it was sent to.
    void makeOne();
    void schedulePlace();

    QScrollArea *m_area;
    QList<Slot> m_entries;
    QMargins m_margins;
    int m_spacing = 0;
    int m_reach = 1600;
    bool m_placing = false;
    bool m_scheduled = false;
    //! End was pressed: while the bar stays at its end, it follows the end as entries are made.
    bool m_followEnd = false;
    //! A timer rather than a queued call: it fires after the turn that paints what was placed.
    QTimer m_makeSoon;
    QSize m_content;
};
