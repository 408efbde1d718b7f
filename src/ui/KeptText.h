#pragma once

#include <QString>

#include <cstdint>

class QFont;
class QPainter;
class QPoint;
class QRect;
class QRectF;

namespace keptext {

//! Draws `text` on one line in `rect`, as QPainter::drawText(rect, flags, text) draws it once cut
//! with `elide` to the rectangle's width (Qt::ElideNone: never cut), in the painter's font and pen.
//! The cut and the shaped line are kept per font, text and width, so a row painted again (a
//! scroll, a jump back with Home) shapes nothing: shaping each cell's text at every paint was most
//! of what a screenful of rows cost. Flags other than alignment, Qt::TextSingleLine and
//! Qt::TextDontClip, or a painter laid out right to left, are drawn as QPainter draws them.
void draw(QPainter &painter, const QRect &rect, int flags, const QString &text, Qt::TextElideMode elide = Qt::ElideRight);
//! The same in a rectangle of real numbers, cut as QFontMetricsF cuts to its fractional width.
void draw(QPainter &painter, const QRectF &rect, int flags, const QString &text, Qt::TextElideMode elide = Qt::ElideRight);

//! Draws `text` whole with its baseline starting at `baseline`, as QPainter::drawText(point, text)
//! does, from a kept line.
void drawOnBaseline(QPainter &painter, const QPoint &baseline, const QString &text);

//! QFontMetrics(font).horizontalAdvance(text), kept per font and text: a row laid out again at
//! each paint measures each of its texts once.
int advance(const QFont &font, const QString &text);
//! The same as QFontMetricsF(font).horizontalAdvance(text) gives it.
qreal exactAdvance(const QFont &font, const QString &text);

//! How many lines were shaped and kept on this thread so far: a line painted again adds none.
std::int64_t linesMade();

//! Lets go of every line and width kept on this thread, as a page painting rows for the first
//! time finds them: what a benchmark of a first paint starts from.
void forget();

} // namespace keptext
