#pragma once

#include <QString>

namespace clipboard {

//! Replaces the system clipboard's contents with `text` as plain text.
void copyText(const QString &text);

} // namespace clipboard
