#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>

namespace terminal {

//! The modes a key's bytes depend on, as the program in the terminal set them.
struct KeyModes
{
    int keyboardFlags = 0;          //!< the progressive keyboard protocol's flags in force
    bool applicationCursorKeys = false;
};

//! The bytes a key press sends to the program: xterm's sequences, and with the keyboard protocol's
//! flags on, its CSI u forms (flag 1: Escape and modified keys that xterm would send ambiguously;
//! flag 8: every key, text included). `key` is a Qt::Key, `text` what the key types. Empty when the
//! key sends nothing (a lone modifier).
QByteArray encodeKey(int key, Qt::KeyboardModifiers modifiers, const QString &text, KeyModes modes = {});

} // namespace terminal
