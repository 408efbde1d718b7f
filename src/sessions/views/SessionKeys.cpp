#include "sessions/views/SessionKeys.h"

namespace sessionkeys {

// While the terminal has focus it keeps Ctrl+W, Ctrl+[ and Ctrl+] for the program (a shell's
// delete-word, Escape, telnet's escape); the Ctrl+Shift forms and Ctrl+Page Up/Down, as in GNOME
// Terminal and Konsole, act from anywhere in the window.
QList<QKeySequence> closeTab()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)};
}

QList<QKeySequence> nextTab()
{
    return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight), QKeySequence(Qt::CTRL | Qt::Key_PageDown)};
}

QList<QKeySequence> previousTab()
{
    return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft), QKeySequence(Qt::CTRL | Qt::Key_PageUp)};
}

QKeySequence nextWaitingSession()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J);
}

} // namespace sessionkeys
