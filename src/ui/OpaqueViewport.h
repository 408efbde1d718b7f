#pragma once

class QAbstractScrollArea;

namespace kit {

//! Has the viewport of `area`, which would otherwise let what holds it show through, fill itself
//! with the colour that shows behind it: the background of the nearest holder that fills its own.
//! A viewport that fills itself is moved in the window's backing store when the view scrolls, so a
//! step of the wheel draws only the rows that come into sight; one that lets its holder show
//! through has the whole of itself and its holder drawn again at every step. Taken again when the
//! area is shown or its palette changes; left as it was when nothing behind it is a solid colour.
void opaqueViewport(QAbstractScrollArea *area);

} // namespace kit
