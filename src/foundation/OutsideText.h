#pragma once

#include <QString>
#include <QStringView>

//! Text that came from outside (GitHub: titles, bodies, comments, names) on its way into a prompt,
//! a brief or a terminal. A terminal acts on control characters and escape sequences, so none of
//! them may ride along: C0 controls but tab and line feed, DEL, the C1 controls, and each escape
//! sequence whole (CSI, OSC/DCS/APC/PM/SOS strings up to their terminator, and two-character
//! escapes), so "ESC ]0;title BEL" leaves nothing behind instead of "]0;title".
//!
//! The controls that embed, override or isolate a direction of text (U+202A to U+202E, U+2066 to
//! U+2069) go too, unless kept: in a prompt an override would show the rest of it mirrored. Text
//! that puts its own isolates around a name keeps them (`Directions::Keep`).
namespace outsidetext {

enum class Directions : quint8 { Drop, Keep };

QString withoutControls(QStringView text, Directions directions = Directions::Drop);

} // namespace outsidetext
