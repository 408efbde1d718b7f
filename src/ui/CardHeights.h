#pragma once

#include <QList>

#include <functional>

//! The heights of a list's cards at one width, for lists of thousands: a card is measured when it
//! is asked for (to be painted or seen), and the others are laid out at the mean of a few cards
//! spread over the list, so that filling a list measures a handful of cards, not every one.
class CardHeights
{
public:
    //! The height of the card at a row at a width.
    using Measure = std::function<int(qsizetype row, int width)>;
    //! How many cards, spread over the list, give the height a card not yet measured is laid out at.
    static constexpr qsizetype kSample = 8;

    //! Forgets every height: the list now holds `count` cards.
    void reset(qsizetype count);
    qsizetype count() const { return m_heights.size(); }
    //! The card's own height at `width`, measured the first time it is asked at that width.
    int height(qsizetype row, int width, const Measure &measure);
    //! The height the card is laid out at: its own once measured at `width`, else the sample's mean.
    int layoutHeight(qsizetype row, int width, const Measure &measure);
    //! Lays the cards not yet measured at `width` out at `estimate` rather than at a sample's
    //! mean of this list's own: for many short lists that one sample over all of them serves.
    void setEstimate(int width, int estimate);
    bool isMeasured(qsizetype row, int width) const;
    //! How many cards are measured at the width last asked.
    qsizetype measured() const;

private:
    //! Forgets the heights measured at another width.
    void useWidth(int width);

    QList<int> m_heights;
    int m_width = -1;
    //! The sample's mean at m_width; below zero until worked out.
    int m_estimate = -1;
};
