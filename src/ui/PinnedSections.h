#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QScrollArea;
class QVBoxLayout;
class QWidget;

//! Keeps the header of the section being read at the top of a scroll area while the section
//! scrolls beneath it. Each header stands in the scrolling column in a place of its own; once that
//! place has gone above the top edge, the header itself is lifted over the column at the viewport's
//! top, until
//! the next header's place arrives and pushes it up and out.
class PinnedSections final : public QObject
{
    Q_OBJECT
public:
    explicit PinnedSections(QScrollArea *area);

    //! Adds `header` to `layout` (of the scrolling column) in a place of its own, and returns the
    //! place: hide it to hide the section's header.
    QWidget *add(QWidget *header, QVBoxLayout *layout);
    //! Puts a lifted header back in its place and forgets every section, for a page that builds
    //! its column anew: call it before the places are taken down, so no header is left behind
    //! over the column.
    void clear();
    //! The header lifted over the top edge now, or null while none is.
    QWidget *pinned() const;
    //! Works out again which header is lifted (the area calls it as it scrolls and resizes).
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Section
    {
        QPointer<QWidget> place;
        QPointer<QWidget> header;
    };
    void lift(qsizetype index);
    void putBack();

    QScrollArea *m_area;
    QList<Section> m_sections;
    qsizetype m_lifted = -1;
};
