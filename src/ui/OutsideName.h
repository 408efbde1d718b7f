#pragma once

#include <QString>

#include <limits>

// Widget-free, so that texts made outside the views (a question's lines, a model's roles) treat
// outside names as the views do; the kit's outsideName() is this.
namespace outside {

//! How many characters of an outside name a menu entry, a window or tab title or a line of other
//! text shows; a longer name is cut with "…" (the whole name belongs in a tooltip).
inline constexpr qsizetype nameLength = 60;
//! No cut: for a kit::Label showing the name, which cuts it to its width instead.
inline constexpr qsizetype wholeName = std::numeric_limits<qsizetype>::max();

//! A name that comes from outside (an organisation's or a repository's name, a login, a title from
//! GitHub) made ready to stand in Dovrin's own text: without control characters or escape
//! sequences (outsidetext::withoutControls), on one line, cut to `maxLength` characters
//! with "…", and, when it holds anything that can change the direction of text (right-to-left
//! letters, direction controls), inside the isolates FSI … PDI, so that a right-to-left override
//! in it cannot reverse the text around it. Its own isolate marks are dropped so that none can
//! close ours early. A name of left-to-right text only cannot reorder anything and stays as it is.
QString name(const QString &name, qsizetype maxLength = nameLength);

//! The marks name() puts around a name that can turn the text's direction.
inline constexpr char16_t firstStrongIsolate = 0x2068;
inline constexpr char16_t popDirectionalIsolate = 0x2069;

} // namespace outside
