#include "terminal/TerminalScreen.h"

#include <vterm.h>

#include <QChar>

#include <algorithm>
#include <cstring>

namespace terminal {

namespace {

std::uint32_t rgbOf(const VTermColor &colour)
{
    return std::uint32_t(colour.rgb.red) << 16 | std::uint32_t(colour.rgb.green) << 8 | colour.rgb.blue;
}

// xterm's 256-colour cube and grey ramp, which programs written for xterm-256color expect;
// libvterm's own cube is spaced evenly.
std::uint32_t xtermColour(int index)
{
    static constexpr std::uint32_t cube[] = {0, 95, 135, 175, 215, 255};
    if (index < 232) {
        const int n = index - 16;
        return cube[n / 36] << 16 | cube[(n / 6) % 6] << 8 | cube[n % 6];
    }
    const std::uint32_t grey = std::uint32_t(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
}

bool isBlank(const TerminalCell &cell)
{
    return (cell.ch == 0 || cell.ch == U' ') && cell.has(DefaultBackground)
           && !(cell.attributes & (Reverse | Underline | Strike));
}

// Parameters of a control sequence; a missing one is -1.
std::vector<int> parameters(const QByteArray &text)
{
    std::vector<int> result;
    int value = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 1 << 20);
        } else if (c == ';') {
            result.push_back(value);
            value = -1;
        } else if (c == ':') {
            // Sub-parameters (kitty's alternate keys, event types) are not used here.
            continue;
        }
    }
    result.push_back(value);
    return result;
}

int argOr(const std::vector<int> &args, std::size_t index, int fallback)
{
    return index < args.size() && args[index] >= 0 ? args[index] : fallback;
}

// The keyboard protocol's stack keeps this many entries besides the base; the oldest goes first.
constexpr std::size_t keyboardStackLimit = 64;
constexpr int keyboardFlagsMask = 31;

} // namespace

struct TerminalScreen::Callbacks
{
    static TerminalScreen *self(void *user) { return static_cast<TerminalScreen *>(user); }

    static int damage(VTermRect rect, void *user)
    {
        self(user)->damage(rect.start_row, rect.end_row, rect.start_col, rect.end_col);
        return 1;
    }
    static int moverect(VTermRect dest, VTermRect src, void *user)
    {
        self(user)->damage(dest.start_row, dest.end_row, dest.start_col, dest.end_col);
        self(user)->damage(src.start_row, src.end_row, src.start_col, src.end_col);
        return 1;
    }
    static int movecursor(VTermPos pos, VTermPos oldpos, int, void *user)
    {
        self(user)->damage(oldpos.row, oldpos.row + 1, oldpos.col, oldpos.col + 1);
        self(user)->damage(pos.row, pos.row + 1, pos.col, pos.col + 1);
        return 1;
    }
    static int settermprop(VTermProp prop, VTermValue *value, void *user)
    {
        TerminalScreen *screen = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            screen->m_cursorVisible = value->boolean != 0;
            {
                const QPoint at = screen->cursor();
                screen->damage(at.y(), at.y() + 1, at.x(), at.x() + 1);
            }
            return 1;
        case VTERM_PROP_ALTSCREEN:
            screen->setAltScreen(value->boolean != 0);
            return 1;
        case VTERM_PROP_TITLE:
            screen->setTitle(QString::fromUtf8(value->string));
            return 1;
        default:
            return 0;
        }
    }
    static int bell(void *) { return 1; }
    static int resize(int, int, void *) { return 1; }
    static int pushline(int cols, const VTermScreenCell *cells, void *user)
    {
        self(user)->pushScrollback(cols, cells);
        return 1;
    }
    static int popline(int cols, VTermScreenCell *cells, void *user)
    {
        return self(user)->popScrollback(cols, cells) ? 1 : 0;
    }
    static void output(const char *bytes, size_t length, void *user)
    {
        self(user)->answer(QByteArray(bytes, qsizetype(length)));
    }
};

TerminalScreen::TerminalScreen(int rows, int cols, int scrollbackLimit)
    : m_rows(std::max(rows, 1))
    , m_cols(std::max(cols, minCols))
    , m_scrollbackLimit(std::max(scrollbackLimit, 0))
{
    m_vterm = vterm_new(m_rows, m_cols);
    vterm_set_utf8(m_vterm, 1);
    vterm_output_set_callback(m_vterm, &Callbacks::output, this);
    m_state = vterm_obtain_state(m_vterm);
    m_screen = vterm_obtain_screen(m_vterm);
    static const VTermScreenCallbacks callbacks {
        &Callbacks::damage, &Callbacks::moverect, &Callbacks::movecursor, &Callbacks::settermprop,
        &Callbacks::bell,   &Callbacks::resize,   &Callbacks::pushline,   &Callbacks::popline,
    };
    vterm_screen_set_callbacks(m_screen, &callbacks, this);
    // Damage is gathered while a feed runs and handed over once at its end.
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_enable_altscreen(m_screen, 1);
    vterm_screen_reset(m_screen, 1);
    m_damage = QRect();
}

TerminalScreen::~TerminalScreen()
{
    vterm_free(m_vterm);
}

void TerminalScreen::setOscHandler(int number, std::function<void(const QByteArray &)> handler)
{
    if (handler)
        m_oscHandlers[number] = std::move(handler);
    else
        m_oscHandlers.erase(number);
}

void TerminalScreen::setOutputHandler(std::function<void(const QByteArray &)> handler)
{
    m_output = std::move(handler);
}

void TerminalScreen::setTitleHandler(std::function<void(const QString &)> handler)
{
    m_titleHandler = std::move(handler);
}

void TerminalScreen::answer(const QByteArray &bytes)
{
    if (m_output)
        m_output(bytes);
}

void TerminalScreen::pass(const char *bytes, qsizetype length)
{
    if (length > 0)
        vterm_input_write(m_vterm, bytes, size_t(length));
}

namespace {

constexpr char replacementCharacter[] = "\xef\xbf\xbd";

//! The continuation bytes a UTF-8 character led by `c` takes; -1 for a byte that leads none.
int continuationBytes(unsigned char c)
{
    if (c < 0x80)
        return 0;
    if (c >= 0xc2 && c <= 0xdf)
        return 1;
    if (c >= 0xe0 && c <= 0xef)
        return 2;
    if (c >= 0xf0 && c <= 0xf4)
        return 3;
    return -1;
}

bool isContinuation(unsigned char c)
{
    return (c & 0xc0) == 0x80;
}

// Whether libvterm may join the character to the one before it: the marks, the format characters
// and the medial and final jamo (libvterm's own table is narrower; counting more here only holds
// back a little more text).
bool joinsTheOneBefore(char32_t c)
{
    if (c >= 0x1160 && c <= 0x11ff)
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

// Where the last character of `text` begins, with the marks after it: the start of the text that
// a mark in the next read would join. The end of the text when it ends in a control character (a
// mark after it joins nothing in one write either) or the character is longer than `longest`.
qsizetype lastCharacterStart(const QByteArray &text, qsizetype longest)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.constData());
    qsizetype at = text.size();
    while (at > 0 && text.size() - at <= longest) {
        qsizetype start = at - 1;
        if (bytes[start] < 0x20 || bytes[start] == 0x7f)
            return at;
        while (start > 0 && isContinuation(bytes[start]) && at - start < 4)
            --start;
        // The text is whole UTF-8 here: what was not became U+FFFD on its way in.
        const qsizetype length = at - start;
        char32_t c = length == 1 ? bytes[start] : bytes[start] & (0x7f >> length);
        for (qsizetype i = 1; i < length; ++i)
            c = c << 6 | (bytes[start + i] & 0x3f);
        at = start;
        if (!joinsTheOneBefore(c))
            return text.size() - at <= longest ? at : text.size();
    }
    return text.size() - at <= longest ? at : text.size();
}

} // namespace

void TerminalScreen::passGraphics(const char *bytes, qsizetype length)
{
    m_text.append(bytes, length);
    // The last graphic character, for a repeat (REP) to repeat: from its lead byte to the end of
    // the write, unless only control characters follow it.
    for (qsizetype at = length - 1; at >= 0; --at) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c < 0x20 || c == 0x7f)
            continue;
        qsizetype start = at;
        while (start > 0 && isContinuation(static_cast<unsigned char>(bytes[start])))
            --start;
        m_lastGraphic = QByteArray(bytes + start, at - start + 1);
        return;
    }
}

void TerminalScreen::writeText(bool keepLast)
{
    // A character with more marks than this is handed over as it is.
    constexpr qsizetype longestHeld = 64;
    const qsizetype upTo = keepLast ? lastCharacterStart(m_text, longestHeld) : m_text.size();
    if (upTo == 0)
        return;
    // libvterm reads a write's text in the character set its first byte picks, so ASCII after a
    // UTF-8 character in one write missed the line-drawing set a program chose: each run of ASCII
    // starts a write of its own, and the screen does not depend on where the reads were cut.
    const char *text = m_text.constData();
    qsizetype start = 0;
    for (qsizetype at = 1; at < upTo; ++at) {
        if (static_cast<unsigned char>(text[at - 1]) >= 0x80 && static_cast<unsigned char>(text[at]) < 0x80) {
            pass(text + start, at - start);
            start = at;
        }
    }
    pass(text + start, upTo - start);
    m_text.remove(0, upTo);
}

void TerminalScreen::feedRead(const QByteArray &bytes)
{
    feed(bytes, true);
}

void TerminalScreen::flush()
{
    if (m_text.isEmpty())
        return;
    writeText(false);
    vterm_screen_flush_damage(m_screen);
}

void TerminalScreen::endText()
{
    if (m_utf8Need == 0)
        return;
    passGraphics(replacementCharacter, 3);
    m_utf8Have = 0;
    m_utf8Need = 0;
}

void TerminalScreen::passText(const char *bytes, qsizetype length)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    const auto *const end = p + length;
    // The character the last text ended in, completed.
    while (m_utf8Need > 0 && p < end) {
        if (!isContinuation(*p)) {
            endText();
            break;
        }
        m_utf8[m_utf8Have++] = char(*p++);
        if (--m_utf8Need == 0) {
            passGraphics(m_utf8, m_utf8Have);
            m_utf8Have = 0;
        }
    }
    // Runs of whole characters go through as they are.
    const auto *run = p;
    const auto flush = [this, &run](const unsigned char *to) {
        passGraphics(reinterpret_cast<const char *>(run), to - run);
    };
    while (p < end) {
        const int need = continuationBytes(*p);
        if (need == 0) {
            ++p;
            continue;
        }
        qsizetype have = 1;
        if (need > 0) {
            while (have < need + 1 && p + have < end && isContinuation(p[have]))
                ++have;
            if (have == need + 1) {
                p += have;
                continue;
            }
            if (p + have == end) {
                flush(p);
                std::memcpy(m_utf8, p, size_t(have));
                m_utf8Have = int(have);
                m_utf8Need = need + 1 - int(have);
                return;
            }
        }
        // A byte that leads nothing, or a character broken off by a byte that does not continue it.
        flush(p);
        passGraphics(replacementCharacter, 3);
        p += have;
        run = p;
    }
    flush(p);
}

// libvterm sees everything but the messages and the keyboard protocol's sequences, which are read
// here: libvterm 0.1 cuts a message that arrives in two reads short, and it knows nothing of the
// keyboard protocol. The scan only looks for ESC, so plain text goes through in one piece.
void TerminalScreen::feed(const QByteArray &bytes)
{
    feed(bytes, false);
}

void TerminalScreen::feed(const QByteArray &bytes, bool holdLast)
{
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    while (p < end) {
        switch (m_scan) {
        case Scan::Ground: {
            const auto *escape = static_cast<const char *>(std::memchr(p, 0x1b, size_t(end - p)));
            if (!escape) {
                passText(p, end - p);
                p = end;
            } else {
                passText(p, escape - p);
                endText();
                // Whatever the escape begins comes after the text.
                writeText(false);
                p = escape + 1;
                m_scan = Scan::Escape;
            }
            break;
        }
        case Scan::Escape: {
            const char c = *p++;
            const auto byte = static_cast<unsigned char>(c);
            if (!m_escape.isEmpty() && byte >= 0x30 && byte <= 0x7e) {
                // The end of an escape with intermediate bytes (a character set's designation),
                // handed over whole. One whose final byte would begin a sequence or a message for
                // libvterm is dropped: it would read what follows as its own.
                if (!QByteArrayView("[]PX^_").contains(c)) {
                    const QByteArray whole = '\x1b' + m_escape + c;
                    pass(whole.constData(), whole.size());
                }
                m_escape.clear();
                m_scan = Scan::Ground;
            } else if (byte >= 0x20 && byte <= 0x2f) {
                m_escape.append(c);
                if (m_escape.size() > 8) {
                    m_escape.clear();
                    m_scan = Scan::Ground;
                }
            } else if (c == ']') {
                m_scan = Scan::Osc;
                m_sequence.clear();
                m_sequenceTooLong = false;
            } else if (c == '[') {
                m_scan = Scan::Csi;
                m_sequence.clear();
                m_csiSeparators = 0;
            } else if (c == '\x1b') {
                // The first escape led nowhere; the second one starts afresh.
                m_escape.clear();
            } else if (c == '\x18' || c == '\x1a') {
                m_escape.clear();
                m_scan = Scan::Ground; // cancelled
            } else if (byte == 0x7f) {
                // Ignored, as inside any sequence.
            } else if (byte < 0x20) {
                // A control character after an escape is carried out and the escape goes on, as
                // terminals do; libvterm, handed the escape first, would read what follows as a
                // message of its own, which it cuts short when it arrives in two reads.
                pass(&c, 1);
            } else if (byte >= 0x80) {
                // No escape goes on with such a byte: it is text.
                --p;
                m_escape.clear();
                m_scan = Scan::Ground;
            } else {
                if (c == 'c')
                    resetModes();
                const char two[2] = {'\x1b', c};
                pass(two, 2);
                m_scan = Scan::Ground;
            }
            break;
        }
        case Scan::Csi: {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c <= 0x3f) {
                m_sequence.append(char(c));
                ++p;
                // Too many parameters or too long: dropped whole, up to its final byte.
                if (((c == ';' || c == ':') && ++m_csiSeparators >= maxCsiParameters) || m_sequence.size() > 256)
                    m_scan = Scan::CsiDropped;
            } else if (c >= 0x40 && c <= 0x7e) {
                m_sequence.append(char(c));
                ++p;
                m_scan = Scan::Ground;
                finishCsi();
            } else if (c == 0x1b) {
                // An escape abandons the sequence and begins the next.
                ++p;
                m_scan = Scan::Escape;
            } else if (c == 0x18 || c == 0x1a || c >= 0x80) {
                // Cancelled (CAN, SUB), or ended by a byte no sequence holds, which is text again.
                if (c < 0x80)
                    ++p;
                m_scan = Scan::Ground;
            } else {
                // A control character (or DEL, which is ignored) inside the sequence is carried out
                // at once and the sequence goes on, as terminals do. libvterm is never handed a
                // sequence unfinished: it would go on counting its parameters in the bytes that
                // follow, past the sixteen it holds.
                if (c != 0x7f)
                    pass(p, 1);
                ++p;
            }
            break;
        }
        case Scan::CsiDropped: {
            // The rest of a sequence with too many parameters, up to and with its final byte.
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c <= 0x3f) {
                ++p;
            } else {
                if (c >= 0x40 && c <= 0x7e)
                    ++p;
                m_scan = Scan::Ground;
            }
            break;
        }
        case Scan::Osc: {
            const char *stop = std::find_if(p, end, [](char c) {
                return c == '\x07' || c == '\x1b' || c == '\x18' || c == '\x1a';
            });
            if (!m_sequenceTooLong) {
                if (m_sequence.size() + (stop - p) > maxMessageBytes) {
                    m_sequenceTooLong = true;
                    m_sequence.clear();
                } else {
                    m_sequence.append(p, stop - p);
                }
            }
            p = stop;
            if (p == end)
                break;
            const char c = *p++;
            if (c == '\x07') {
                m_scan = Scan::Ground;
                finishOsc();
            } else if (c == '\x1b') {
                m_scan = Scan::OscEscape;
            } else {
                m_scan = Scan::Ground; // cancelled
            }
            break;
        }
        case Scan::OscEscape:
            if (*p == '\\') {
                ++p;
                m_scan = Scan::Ground;
            } else {
                m_scan = Scan::Escape; // the escape ends the message and starts the next sequence
            }
            finishOsc();
            break;
        }
    }
    writeText(holdLast);
    vterm_screen_flush_damage(m_screen);
}

void TerminalScreen::finishCsi()
{
    const QByteArray &sequence = m_sequence;
    const char leader = sequence.isEmpty() ? 0 : sequence.front();
    const char final = sequence.back();
    const bool hasLeader = leader == '<' || leader == '=' || leader == '>' || leader == '?';
    const QByteArray body = sequence.mid(hasLeader ? 1 : 0, sequence.size() - (hasLeader ? 2 : 1));
    const bool plainParameters =
        std::all_of(body.begin(), body.end(), [](char c) { return (c >= '0' && c <= '9') || c == ';' || c == ':'; });
    if (final == 'u' && hasLeader && plainParameters) {
        handleKeyboardCsi(leader, parameters(body));
        return;
    }
    if (leader == '?' && (final == 'h' || final == 'l') && plainParameters)
        trackModes(parameters(body), final == 'h');
    if (!hasLeader && (final == 'r' || (final == 's' && m_leftRightMarginMode)))
        m_marginsSet = true;
    if (final == 'b' && !hasLeader && sequence.size() == body.size() + 1) {
        // A repeat of the last character: libvterm loops for ever when that character takes no
        // cell (or there is none yet), so it is written out here, at most a screen's worth.
        if (!plainParameters || m_lastGraphic.isEmpty())
            return;
        const std::vector<int> args = parameters(body);
        const int count = std::clamp(argOr(args, 0, 1), 1, m_rows * m_cols);
        const QByteArray repeated = m_lastGraphic.repeated(count);
        pass(repeated.constData(), repeated.size());
        return;
    }
    pass("\x1b[", 2);
    pass(sequence.constData(), sequence.size());
}

void TerminalScreen::finishOsc()
{
    if (m_sequenceTooLong) {
        m_sequence.clear();
        return;
    }
    const QByteArray message = std::exchange(m_sequence, {});
    qsizetype digits = 0;
    while (digits < message.size() && message[digits] >= '0' && message[digits] <= '9')
        ++digits;
    const bool numbered = digits > 0 && digits < 10 && (digits == message.size() || message[digits] == ';');
    if (numbered) {
        const int number = message.left(digits).toInt();
        const QByteArray payload = message.mid(digits + 1);
        if (auto handler = m_oscHandlers.find(number); handler != m_oscHandlers.end()) {
            // A copy: the handler may replace itself.
            const auto call = handler->second;
            call(payload);
            return;
        }
        if (number == 0 || number == 2) {
            setTitle(QString::fromUtf8(payload));
            return;
        }
    }
    pass("\x1b]", 2);
    pass(message.constData(), message.size());
    pass("\x1b\\", 2);
}

void TerminalScreen::handleKeyboardCsi(char leader, const std::vector<int> &args)
{
    switch (leader) {
    case '?':
        answer("\x1b[?" + QByteArray::number(keyboardFlags()) + "u");
        break;
    case '>':
        if (m_keyboardFlags.size() > keyboardStackLimit)
            m_keyboardFlags.erase(m_keyboardFlags.begin() + 1);
        m_keyboardFlags.push_back(argOr(args, 0, 0) & keyboardFlagsMask);
        break;
    case '<': {
        const std::size_t count = std::size_t(std::max(argOr(args, 0, 1), 1));
        if (count >= m_keyboardFlags.size() - 1) {
            // Emptying the stack resets every flag.
            m_keyboardFlags.assign(1, 0);
        } else {
            m_keyboardFlags.resize(m_keyboardFlags.size() - count);
        }
        break;
    }
    case '=': {
        const int flags = argOr(args, 0, 0) & keyboardFlagsMask;
        int &current = m_keyboardFlags.back();
        switch (argOr(args, 1, 1)) {
        case 1:
            current = flags;
            break;
        case 2:
            current |= flags;
            break;
        case 3:
            current &= ~flags;
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

void TerminalScreen::trackModes(const std::vector<int> &args, bool set)
{
    for (int mode : args) {
        if (mode == 2004)
            m_bracketedPaste = set;
        else if (mode == 1)
            m_applicationCursorKeys = set;
        else if (mode == 69)
            m_leftRightMarginMode = set;
    }
}

void TerminalScreen::resetModes()
{
    m_bracketedPaste = false;
    m_applicationCursorKeys = false;
    m_leftRightMarginMode = false;
    m_keyboardFlags.assign(1, 0);
}

void TerminalScreen::setAltScreen(bool on)
{
    m_altScreen = on;
    damage(0, m_rows, 0, m_cols);
}

void TerminalScreen::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    if (m_titleHandler)
        m_titleHandler(m_title);
}

void TerminalScreen::resize(int rows, int cols)
{
    flush();
    rows = std::max(rows, 1);
    cols = std::max(cols, minCols);
    if (rows == m_rows && cols == m_cols)
        return;
    m_rows = rows;
    m_cols = cols;
    vterm_set_size(m_vterm, rows, cols);
    // libvterm 0.1 keeps the scrolling region and margins of the old size, where the next line feed
    // moves memory of a negative size, and moves the cursor up with the lines a shorter screen
    // pushes to the scrollback, past the top when there was text below it, where the next erase
    // writes outside the screen. The region goes back to the whole screen (as xterm's does on a
    // resize; the program sets its own again when it redraws) and the cursor into it.
    VTermPos at;
    vterm_state_get_cursorpos(m_state, &at);
    QByteArray settle;
    if (std::exchange(m_marginsSet, false)) {
        settle += "\x1b[r";
        if (m_leftRightMarginMode)
            settle += "\x1b[s";
    }
    if (!settle.isEmpty() || at.row < 0 || at.col < 0) {
        settle += "\x1b[" + QByteArray::number(std::clamp(at.row, 0, rows - 1) + 1) + ';'
            + QByteArray::number(std::clamp(at.col, 0, cols - 1) + 1) + 'H';
        pass(settle.constData(), settle.size());
    }
    vterm_screen_flush_damage(m_screen);
    damage(0, m_rows, 0, m_cols);
}

void TerminalScreen::damage(int startRow, int endRow, int startCol, int endCol)
{
    startRow = std::clamp(startRow, 0, m_rows);
    endRow = std::clamp(endRow, 0, m_rows);
    startCol = std::clamp(startCol, 0, m_cols);
    endCol = std::clamp(endCol, 0, m_cols);
    if (endRow <= startRow || endCol <= startCol)
        return;
    m_damage |= QRect(startCol, startRow, endCol - startCol, endRow - startRow);
}

QRect TerminalScreen::takeDamage()
{
    return std::exchange(m_damage, QRect());
}

bool TerminalScreen::resolve(const void *vtermColour, bool isDefault, std::uint32_t &rgb) const
{
    if (isDefault)
        return false;
    VTermColor colour = *static_cast<const VTermColor *>(vtermColour);
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx >= 16) {
        rgb = xtermColour(colour.indexed.idx);
    } else {
        vterm_screen_convert_color_to_rgb(m_screen, &colour);
        rgb = rgbOf(colour);
    }
    return true;
}

TerminalCell TerminalScreen::convert(const void *vtermCell) const
{
    const auto &source = *static_cast<const VTermScreenCell *>(vtermCell);
    TerminalCell cell;
    // libvterm marks the cell after a wide character with a character of all ones.
    const bool continuation = source.chars[0] == 0xffffffff;
    cell.ch = continuation ? 0 : source.chars[0];
    cell.width = continuation ? 0 : std::uint8_t(std::max<int>(source.width, 0));
    std::uint8_t attributes = 0;
    if (source.attrs.bold)
        attributes |= Bold;
    if (source.attrs.italic)
        attributes |= Italic;
    if (source.attrs.underline)
        attributes |= Underline;
    if (source.attrs.reverse)
        attributes |= Reverse;
    if (source.attrs.strike)
        attributes |= Strike;
    if (!resolve(&source.fg, VTERM_COLOR_IS_DEFAULT_FG(&source.fg), cell.foreground))
        attributes |= DefaultForeground;
    if (!resolve(&source.bg, VTERM_COLOR_IS_DEFAULT_BG(&source.bg), cell.background))
        attributes |= DefaultBackground;
    cell.attributes = attributes;
    return cell;
}

void TerminalScreen::pushScrollback(int cols, const void *cells)
{
    if (m_scrollbackLimit == 0)
        return;
    const auto *source = static_cast<const VTermScreenCell *>(cells);
    int used = cols;
    Line line;
    line.cells.reserve(std::size_t(cols));
    for (int i = 0; i < cols; ++i)
        line.cells.push_back(convert(&source[i]));
    while (used > 0 && isBlank(line.cells[std::size_t(used - 1)]))
        --used;
    line.cells.resize(std::size_t(used));
    line.cells.shrink_to_fit();
    if (int(m_scrollback.size()) >= m_scrollbackLimit)
        m_scrollback.pop_front();
    m_scrollback.push_back(std::move(line));
    ++m_scrollbackPushed;
}

bool TerminalScreen::popScrollback(int cols, void *cells)
{
    if (m_scrollback.empty())
        return false;
    const Line line = std::move(m_scrollback.back());
    m_scrollback.pop_back();
    --m_scrollbackPushed;
    auto *target = static_cast<VTermScreenCell *>(cells);
    VTermColor defaultForeground;
    VTermColor defaultBackground;
    vterm_state_get_default_colors(m_state, &defaultForeground, &defaultBackground);
    for (int i = 0; i < cols; ++i) {
        VTermScreenCell &out = target[i];
        std::memset(&out, 0, sizeof out);
        out.width = 1;
        out.fg = defaultForeground;
        out.bg = defaultBackground;
        if (std::size_t(i) >= line.cells.size())
            continue;
        const TerminalCell &in = line.cells[std::size_t(i)];
        // A line comes back into a narrower screen: a wide character that no longer fits whole, and
        // the second half of one, come back blank (libvterm would reach past the row for them).
        if (in.width != 1 && (in.width == 0 || i + in.width > cols))
            continue;
        out.chars[0] = in.ch;
        out.width = char(in.width);
        out.attrs.bold = in.has(Bold);
        out.attrs.italic = in.has(Italic);
        out.attrs.underline = in.has(Underline) ? 1 : 0;
        out.attrs.reverse = in.has(Reverse);
        out.attrs.strike = in.has(Strike);
        if (!in.has(DefaultForeground))
            vterm_color_rgb(&out.fg, std::uint8_t(in.foreground >> 16), std::uint8_t(in.foreground >> 8),
                            std::uint8_t(in.foreground));
        if (!in.has(DefaultBackground))
            vterm_color_rgb(&out.bg, std::uint8_t(in.background >> 16), std::uint8_t(in.background >> 8),
                            std::uint8_t(in.background));
    }
    return true;
}

TerminalCell TerminalScreen::cell(int row, int col) const
{
    if (col < 0 || row >= m_rows)
        return {};
    if (row < 0) {
        const int index = int(m_scrollback.size()) + row;
        if (index < 0)
            return {};
        const Line &line = m_scrollback[std::size_t(index)];
        return std::size_t(col) < line.cells.size() ? line.cells[std::size_t(col)] : TerminalCell {};
    }
    if (col >= m_cols)
        return {};
    VTermScreenCell source;
    if (!vterm_screen_get_cell(m_screen, VTermPos {row, col}, &source))
        return {};
    return convert(&source);
}

QString TerminalScreen::cellText(int row, int col) const
{
    if (row >= 0 && row < m_rows && col >= 0 && col < m_cols) {
        VTermScreenCell source;
        if (!vterm_screen_get_cell(m_screen, VTermPos {row, col}, &source))
            return {};
        QString text;
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && source.chars[i] != 0 && source.chars[i] != 0xffffffff; ++i) {
            const char32_t ch = source.chars[i];
            text += QString::fromUcs4(&ch, 1);
        }
        return text;
    }
    const char32_t ch = cell(row, col).ch;
    return ch ? QString::fromUcs4(&ch, 1) : QString();
}

QString TerminalScreen::rowText(int row) const
{
    return text(row, 0, row, m_cols - 1);
}

QString TerminalScreen::text(int fromRow, int fromCol, int toRow, int toCol) const
{
    QString result;
    for (int row = fromRow; row <= toRow; ++row) {
        const int first = row == fromRow ? fromCol : 0;
        const int last = row == toRow ? toCol : m_cols - 1;
        QString line;
        for (int col = first; col <= last; ++col) {
            const TerminalCell at = cell(row, col);
            if (at.width == 0)
                continue; // the second half of a wide character
            const QString ch = cellText(row, col);
            line += ch.isEmpty() ? QStringLiteral(" ") : ch;
        }
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        if (row != fromRow)
            result += QLatin1Char('\n');
        result += line;
    }
    return result;
}

QString TerminalScreen::screenText() const
{
    return text(0, 0, m_rows - 1, m_cols - 1);
}

QPoint TerminalScreen::cursor() const
{
    VTermPos position;
    vterm_state_get_cursorpos(m_state, &position);
    return {position.col, position.row};
}

} // namespace terminal
