#pragma once

#include <QString>
#include <QStringView>

//! Text that came from outside (GitHub: titles, bodies, comments, names) on its way into a prompt,
//! a brief or a terminal. A terminal acts on control characters and escape sequences, so none of
//! them may ride along: C0 controls but tab and line feed, DEL, the C1 controls, and each escape
//! sequence whole (CSI, OSC/DCS/APC/PM/SOS strings up to their terminator, and two-character
//! escapes), so "ESC ]0;title BEL" leaves nothing behind instead of "]0;title".
namespace outsidetext {

QString withoutControls(QStringView text);

} // namespace outsidetext
