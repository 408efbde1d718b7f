#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QVBoxLayout;

//! A column of entries somewhere in a scroll area's content whose entries are made only as they
//! come near sight, so that a page of hundreds of groups or rows makes the few a reader sees.
//! Those in sight are made in the turn that brings them there (a scroll, a paint of their room);
//! those within about a page of sight one a turn afterwards, so that the next Page Down finds its
//! entries made and a keystroke makes no more than it shows. Until it is made an entry holds the
//! room it is expected to take, so the scroll range stays right; once made, its own size decides.
//! Outside a scroll area, sight is the window. Entries that go out of sight stay made.
class LazyColumn final : public QWidget
{
    Q_OBJECT

public:
    //! Makes an entry's widget, a child of `parent`.
    using Make = std::function<QWidget *(QWidget *parent)>;
    struct Entry
    {
        //! The height the entry is expected to take once made.
        int expectedHeight = 0;
        Make make;
        //! A widget made before (a child of this column), kept as this entry's.
        QWidget *made = nullptr;
    };

    explicit LazyColumn(QWidget *parent = nullptr);

    //! The room between entries.
    void setSpacing(int spacing);
    //! Replaces the entries and makes the first `atOnce` of them now. The widgets of the entries
    //! before that are not carried over go, later (one may be running its own handler).
    void setEntries(QList<Entry> entries, qsizetype atOnce = 0);

    qsizetype count() const { return m_slots.size(); }
    //! The entry's widget; null while it is not made.
    QWidget *widget(qsizetype index) const;
    //! The entry's widget, made now when it was not.
    QWidget *make(qsizetype index);
    //! Makes every entry not made yet.
    void makeAll();
    //! The room an entry not made yet holds (what it is expected to take changed).
    void setExpectedHeight(qsizetype index, int height);
    qsizetype madeCount() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Slot
    {
        Entry entry;
        QPointer<QWidget> widget;
    };
    struct Span
    {
        int top = 0;
        int bottom = 0;
    };
    //! Follows the nearest scroll area whose viewport holds the column.
    void findArea();
    //! What of the column is in sight now, in its own points; none while it is hidden.
    std::optional<Span> sight() const;
    //! Where each entry stands in the column, as its layout places them.
    QList<Span> places() const;
    //! Makes the entries in sight now; returns whether it made any.
    bool makeInSight();
    //! After a scroll: what is in sight now, the rest near it later.
    void scrolled();
    //! One turn of the work ahead: what is in sight, then one entry near it.
    void makeNear();
    //! Whether an entry not made stands within `reach` of sight.
    std::optional<qsizetype> nextNear(const Span &seen) const;
    QWidget *frame() const;

    QVBoxLayout *m_layout = nullptr;
    QList<Slot> m_slots;
    int m_spacing = 0;
    QPointer<QAbstractScrollArea> m_area;
    QMetaObject::Connection m_scrolling;
    QTimer m_ahead;
};
