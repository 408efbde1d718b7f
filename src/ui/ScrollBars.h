#pragma once

class QAbstractScrollArea;
class QScrollBar;

namespace kit {

//! How thick a flat bar stands across.
inline constexpr int flatBarExtent = 10;

//! Draws the scroll bars of `area` flat: a rounded thumb over the area's own background, with no
//! groove and no arrow buttons. The platform style paints each bar's groove as a gradient the
//! height of the area, which made the bars the costliest part of a page's repaint while the
//! window is resized; the thumb alone costs next to nothing.
void flatScrollBars(QAbstractScrollArea *area);
//! The same for one bar.
void flatScrollBar(QScrollBar *bar);

} // namespace kit
