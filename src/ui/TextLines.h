#pragma once

#include <QFont>
#include <QStringList>

namespace textlines {

//! What becomes of the blanks that begin a line: prose drops them, a command or code keeps them
//! (its indentation is part of what it says). Blanks that end a line go either way.
enum class Indentation { Trimmed, Kept };

//! `text` as it is shown in `width` pixels of `font`: wrapped at word boundaries (anywhere in a
//! word longer than the width) and at its own line feeds, over at most `maxLines` lines, the last
//! cut with "…" when more follows. The whole text, unwrapped, while there is no width yet (before
//! a view is laid out).
QStringList wrapped(const QString &text, const QFont &font, int width, int maxLines,
                    Indentation indentation = Indentation::Trimmed);

} // namespace textlines
