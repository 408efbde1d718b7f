/*
 * Turns one key press into the bytes written to the program in the terminal, using nothing but its
 * arguments and keeping no state. Keys with a meaning of their own are settled first, by a switch
 * and a small table; whatever is left is treated as text and reduced to a base code point. At each
 * stage the keyboard flags decide between a CSI u report and the older control bytes or escape
 * sequences, which the small helpers assemble.
 */
#include "terminal/TerminalKeys.h"

#include <QList>

namespace terminal {

namespace {

constexpr int kittyDisambiguate = 1;
constexpr int kittyAllKeys = 8;

// xterm's and the keyboard protocol's modifier parameter: 1 plus a bit per modifier.
int modifierParameter(Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Shift gives 1 + 4 + 1 = 6; no modifier gives 1, which the sequence builders take as
    // leave to omit the parameter.
    int value = 0;
    if (modifiers & Qt::ShiftModifier)
        value |= 1;
    if (modifiers & Qt::AltModifier)
        value |= 2;
    if (modifiers & Qt::ControlModifier)
        value |= 4;
    if (modifiers & Qt::MetaModifier)
        value |= 8;
    return value + 1;
}

QByteArray csiU(int code, int modifier)
{
    QByteArray bytes = "\x1b[" + QByteArray::number(code);
    if (modifier > 1)
        bytes += ';' + QByteArray::number(modifier);
    return bytes + 'u';
}

// Cursor and editing keys: ESC [ <letter> or ESC [ 1 ; <m> <letter>.
QByteArray letterKey(char letter, int modifier, bool application)
{
    // Application mode matters only for an unmodified key: Ctrl+Up is ESC [ 1 ; 5 A in either
    // mode.
    if (modifier > 1)
        return "\x1b[1;" + QByteArray::number(modifier) + letter;
    return QByteArray(application ? "\x1bO" : "\x1b[") + letter;
}

QByteArray tildeKey(int number, int modifier)
{
    QByteArray bytes = "\x1b[" + QByteArray::number(number);
    if (modifier > 1)
        bytes += ';' + QByteArray::number(modifier);
    return bytes + '~';
}

// The code point a text key is reported by: the key without Shift (a letter in lower case).
int baseCodePoint(int key, const QString &text)
{
    // Letters are tested before the wider ASCII range that contains them. Otherwise Ctrl+C would
    // yield 'C', which the control mapping in encodeKey does not accept.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'a' + (key - Qt::Key_A);
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return key;
    if (!text.isEmpty())
        return int(text.toUcs4().value(0));
    return 0;
}

} // namespace

QByteArray encodeKey(int key, Qt::KeyboardModifiers modifiers, const QString &text, KeyModes modes)
{
    modifiers &= (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
    const int modifier = modifierParameter(modifiers);
    // Flag 8 alone also turns on what flag 1 does; the protocol's other flags change nothing here.
    const bool kitty = (modes.keyboardFlags & (kittyDisambiguate | kittyAllKeys)) != 0;
    const bool allKeys = (modes.keyboardFlags & kittyAllKeys) != 0;

    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return {};
    case Qt::Key_Escape:
        // Even an unmodified Escape is reported this way, because its single byte also begins
        // every escape sequence.
        if (kitty)
            return csiU(27, modifier);
        return (modifiers & Qt::AltModifier) ? QByteArray("\x1b\x1b") : QByteArray("\x1b");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Under flag 1 a plain Return keeps its single byte; Shift+Return becomes ESC [ 13 ; 2 u.
        // Tab and Backspace follow the same rule.
        if (allKeys || (kitty && modifier > 1))
            return csiU(13, modifier);
        return (modifiers & Qt::AltModifier) ? QByteArray("\x1b\r") : QByteArray("\r");
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Backtab already implies Shift, so the bit is added in case the modifiers lack it.
        const int tabModifier = key == Qt::Key_Backtab ? modifierParameter(modifiers | Qt::ShiftModifier) : modifier;
        if (allKeys || (kitty && tabModifier > 1))
            return csiU(9, tabModifier);
        if (key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier))
            return "\x1b[Z";
        return (modifiers & Qt::AltModifier) ? QByteArray("\x1b\t") : QByteArray("\t");
    }
    case Qt::Key_Backspace:
        if (allKeys || (kitty && modifier > 1))
            return csiU(127, modifier);
        // Control wins over Alt here: with both held no ESC is put in front.
        if (modifiers & Qt::ControlModifier)
            return "\x08";
        return (modifiers & Qt::AltModifier) ? QByteArray("\x1b\x7f") : QByteArray("\x7f");
    case Qt::Key_Up:
        return letterKey('A', modifier, modes.applicationCursorKeys);
    case Qt::Key_Down:
        return letterKey('B', modifier, modes.applicationCursorKeys);
    case Qt::Key_Right:
        return letterKey('C', modifier, modes.applicationCursorKeys);
    case Qt::Key_Left:
        return letterKey('D', modifier, modes.applicationCursorKeys);
    case Qt::Key_Home:
        return letterKey('H', modifier, modes.applicationCursorKeys);
    case Qt::Key_End:
        return letterKey('F', modifier, modes.applicationCursorKeys);
    case Qt::Key_Insert:
        return tildeKey(2, modifier);
    case Qt::Key_Delete:
        return tildeKey(3, modifier);
    case Qt::Key_PageUp:
        return tildeKey(5, modifier);
    case Qt::Key_PageDown:
        return tildeKey(6, modifier);
    case Qt::Key_F1:
    case Qt::Key_F2:
    case Qt::Key_F3:
    case Qt::Key_F4: {
        // Relies on Qt numbering these keys consecutively, so F3 gives 'R'. Unmodified they use
        // ESC O whatever the cursor key mode, hence no letterKey().
        const char letter = char('P' + (key - Qt::Key_F1));
        if (modifier > 1)
            return "\x1b[1;" + QByteArray::number(modifier) + letter;
        return QByteArray("\x1bO") + letter;
    }
    default:
        break;
    }
    if (key >= Qt::Key_F5 && key <= Qt::Key_F12) {
        // The numbers have gaps, so they are looked up: F10 is 21 but F11 is 23.
        static constexpr int numbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
        return tildeKey(numbers[key - Qt::Key_F5], modifier);
    }

    const int code = baseCodePoint(key, text);
    if (code == 0)
        return text.toUtf8();
    // Shift alone does not count: under flag 1 Shift+A still sends the typed text, and only flag 8
    // reports it, as ESC [ 97 ; 2 u.
    const bool controlOrAlt = (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (allKeys || (kitty && controlOrAlt))
        return csiU(code, modifier);

    if (modifiers & Qt::ControlModifier) {
        char control = 0;
        if (code >= 'a' && code <= 'z')
            control = char(code - 'a' + 1);
        else if (code == ' ' || code == '@' || code == '2')
            control = 0;
        else if (code >= '[' && code <= '_')
            control = char(code - '[' + 0x1b);
        else
            return text.toUtf8();
        // Built by length, since Ctrl+Space yields a zero byte that a C string would lose.
        const QByteArray bytes(1, control);
        return (modifiers & Qt::AltModifier) ? "\x1b" + bytes : bytes;
    }
    // Without text the code came from the key itself and is ASCII, so one QChar holds it.
    const QByteArray typed = text.isEmpty() ? QString(QChar(code)).toUtf8() : text.toUtf8();
    return (modifiers & Qt::AltModifier) ? "\x1b" + typed : typed;
}

} // namespace terminal
