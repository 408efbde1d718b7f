#pragma once

#include <QString>

namespace graphemes {

//! The first `count` user-perceived characters of `text`, none split: an emoji or a letter with
//! combining marks stays whole. The whole text when it has no more.
QString prefix(const QString &text, qsizetype count);

} // namespace graphemes
