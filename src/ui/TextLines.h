#pragma once

#include <QFont>
#include <QStringList>

namespace textlines {

//! `text` as it is shown in `width` pixels of `font`: wrapped at word boundaries (anywhere in a
//! word longer than the width) and at its own line feeds, over at most `maxLines` lines, the last
//! cut with "…" when more follows. The whole text, unwrapped, while there is no width yet (before
//! a view is laid out).
QStringList wrapped(const QString &text, const QFont &font, int width, int maxLines);

} // namespace textlines
