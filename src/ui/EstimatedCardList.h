#pragma once

#include <QListView>

//! A list of cards with no scrolling of its own, for lists of thousands: its cards are laid out
//! at their layout heights (a sample's mean until measured), and those coming into sight are
//! measured before they are painted; when one was laid out at another height the list lays out
//! again, and refits its own height after the paint.
class EstimatedCardList : public QListView
{
public:
    using QListView::QListView;

    //! Lays the cards out at their layout heights.
    void doItemsLayout() override;
    //! Where the card is laid out, at its layout height (asking measures no card).
    QRect visualRect(const QModelIndex &index) const override;

protected:
    //! While set, the sizes the delegate gives are the layout heights; the model keeps the flag.
    virtual bool isEstimating() const = 0;
    virtual void setEstimating(bool estimating) const = 0;
    //! Whether the card at `row` has been measured at the width its cards are laid out at.
    virtual bool isMeasured(int row) const = 0;
    //! The list's height for its cards' layout heights.
    virtual int fittedHeight() = 0;

    //! Measures the cards that `rect` meets, laying out again while one moved (a few rounds at
    //! most: a card measured shorter than laid out brings the next into sight); the list's own
    //! height follows after the paint, not inside it.
    void measureBeforePaint(const QRect &rect);

private:
    //! Measures the cards that `rect` meets; whether one was laid out at another height.
    bool measureIn(const QRect &rect);

    bool m_refitting = false;
};
