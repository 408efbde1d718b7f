#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace terminal {

//! What a cell is drawn with besides its character.
enum CellAttribute : std::uint8_t {
    Bold = 1 << 0,
    Italic = 1 << 1,
    Underline = 1 << 2,
    Reverse = 1 << 3,
    Strike = 1 << 4,
    DefaultForeground = 1 << 5, //!< no colour was asked for: the view's own foreground
    DefaultBackground = 1 << 6, //!< no colour was asked for: the view's own background
};

//! One cell as the view draws it. Colours are 0xRRGGBB, already resolved from the 256-colour
//! palette; the default flags say when the view's own colours stand instead.
struct TerminalCell
{
    char32_t ch = 0;          //!< 0: blank
    std::uint32_t foreground = 0;
    std::uint32_t background = 0;
    std::uint8_t attributes = DefaultForeground | DefaultBackground;
    std::uint8_t width = 1;   //!< 2 for a wide character; the cell after it has width 0

    bool has(CellAttribute attribute) const { return (attributes & attribute) != 0; }
    friend bool operator==(const TerminalCell &, const TerminalCell &) = default;
};

//! The screen of a terminal: libvterm's emulation of xterm-256color with truecolor, plus what it
//! leaves out and a session needs: a bounded scrollback, private operating-system-command messages
//! (read whole even when they arrive in pieces), bracketed paste and the progressive keyboard
//! protocol's flags (push, pop, set and query). Widget-free; the view draws from cell().
class TerminalScreen
{
public:
    static constexpr int defaultScrollbackLimit = 10000;
    //! A longer operating-system-command message is dropped rather than held without end.
    static constexpr int maxMessageBytes = 1 << 20;
    //! libvterm holds this many parameters of a control sequence and writes past them when given
    //! more; a sequence with more is dropped whole.
    static constexpr int maxCsiParameters = 16;
    //! The fewest columns a screen has, whatever it is asked for: libvterm puts a character two
    //! cells wide on a one-column line and writes its second cell past the line's end.
    static constexpr int minCols = 2;

    TerminalScreen(int rows, int cols, int scrollbackLimit = defaultScrollbackLimit);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen &) = delete;
    TerminalScreen &operator=(const TerminalScreen &) = delete;

    //! Bytes from the program, shown at once.
    void feed(const QByteArray &bytes);
    //! Bytes of one read of the program's output. A character the read ends in waits for the next
    //! read, which may bring combining marks for it (libvterm joins a mark that comes in a later
    //! write to its character everywhere but at a line's end): flush() shows it when no read follows.
    void feedRead(const QByteArray &bytes);
    //! Shows the character the last read held back; nothing when there is none.
    void flush();
    //! Whether a character waits for the next read or flush().
    bool holdsText() const { return !m_text.isEmpty(); }
    void resize(int rows, int cols);

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }

    //! The cell at `row`, `col`: rows 0 to rows() - 1 are the screen, -1 to -scrollbackLines() the
    //! scrollback, -1 being the line that left the screen last. Outside: a blank cell.
    TerminalCell cell(int row, int col) const;
    //! The text of the cell (with its combining marks on the screen); empty for a blank.
    QString cellText(int row, int col) const;
    //! The text of a row, trailing blanks cut.
    QString rowText(int row) const;
    //! The screen's rows joined by line feeds, trailing blanks of each row cut.
    QString screenText() const;
    //! The text between two positions (row, col), inclusive of both ends, lines joined by line feeds.
    QString text(int fromRow, int fromCol, int toRow, int toCol) const;

    int scrollbackLines() const { return int(m_scrollback.size()); }
    //! Lines that ever entered the scrollback, so a view scrolled back can keep its place.
    std::uint64_t scrollbackPushed() const { return m_scrollbackPushed; }

    //! Cursor position (x = column, y = row) and whether the program shows it.
    QPoint cursor() const;
    bool cursorVisible() const { return m_cursorVisible; }
    bool altScreen() const { return m_altScreen; }

    //! The union of the screen cells changed since the last call (x = column, y = row); empty when
    //! nothing changed. Scrolling damages what moved.
    QRect takeDamage();

    //! Called with the payload (the bytes after "<number>;") of every message with that number.
    void setOscHandler(int number, std::function<void(const QByteArray &payload)> handler);
    //! Called with the bytes the terminal answers with (device attributes, status reports, the
    //! keyboard-flags query): they belong on the program's input.
    void setOutputHandler(std::function<void(const QByteArray &bytes)> handler);
    //! Called when the title changes.
    void setTitleHandler(std::function<void(const QString &title)> handler);

    bool bracketedPaste() const { return m_bracketedPaste; }
    //! The current flags of the progressive keyboard protocol; 0 when the program asked for none.
    int keyboardFlags() const { return m_keyboardFlags.back(); }
    QString title() const { return m_title; }
    //! Whether the program asked for application cursor keys (arrows sent as ESC O A).
    bool applicationCursorKeys() const { return m_applicationCursorKeys; }

private:
    struct Line
    {
        std::vector<TerminalCell> cells;
    };
    enum class Scan { Ground, Escape, Csi, CsiDropped, Osc, OscEscape };

    void damage(int startRow, int endRow, int startCol, int endCol);
    void pushScrollback(int cols, const void *cells);
    bool popScrollback(int cols, void *cells);
    TerminalCell convert(const void *vtermCell) const;
    //! The colour as 0xRRGGBB in `rgb`; false for the default colour.
    bool resolve(const void *vtermColour, bool isDefault, std::uint32_t &rgb) const;

    void pass(const char *bytes, qsizetype length);
    //! feed() and feedRead(): with `holdLast`, the last character waits for the next read.
    void feed(const QByteArray &bytes, bool holdLast);
    void finishCsi();
    void finishOsc();
    void handleKeyboardCsi(char leader, const std::vector<int> &args);
    void trackModes(const std::vector<int> &args, bool set);
    void setAltScreen(bool on);
    void setTitle(const QString &title);

public:
    // libvterm's callbacks reach these (they are not for callers).
    struct Callbacks;

private:
    void resetModes();
    void answer(const QByteArray &bytes);
    //! Text for libvterm, which drops a UTF-8 character that one write ends in: a character cut
    //! between two reads of the terminal waits here for its last bytes, and bytes that are no
    //! UTF-8 become U+FFFD, so the screen does not depend on where the reads were cut.
    void passText(const char *bytes, qsizetype length);
    //! Something other than text follows: a character still waiting is broken off.
    void endText();
    //! Text for libvterm, noting its last graphic character. It waits in m_text until something
    //! else comes or the read ends.
    void passGraphics(const char *bytes, qsizetype length);
    //! Hands libvterm the text waiting, all of it or (`keepLast`) all but the last character with
    //! the marks that follow it.
    void writeText(bool keepLast);


    VTerm *m_vterm = nullptr;
    VTermScreen *m_screen = nullptr;
    VTermState *m_state = nullptr;
    int m_rows;
    int m_cols;
    int m_scrollbackLimit;
    std::deque<Line> m_scrollback;
    std::uint64_t m_scrollbackPushed = 0;
    QRect m_damage;
    bool m_cursorVisible = true;
    bool m_altScreen = false;
    QString m_title;

    Scan m_scan = Scan::Ground;
    QByteArray m_sequence; //!< the control sequence or message being read
    QByteArray m_escape; //!< the intermediate bytes of the escape being read
    QByteArray m_lastGraphic; //!< the last graphic character written, which a repeat repeats
    QByteArray m_text; //!< text not yet handed to libvterm, in the order it came
    char m_utf8[4] = {}; //!< the start of a UTF-8 character the last text ended in
    int m_utf8Have = 0;
    int m_utf8Need = 0; //!< bytes it still lacks
    bool m_sequenceTooLong = false;
    int m_csiSeparators = 0; //!< parameter separators of the control sequence being read
    bool m_bracketedPaste = false;
    bool m_applicationCursorKeys = false;
    bool m_leftRightMarginMode = false; //!< DECLRMM, under which CSI s sets the left and right margins
    bool m_marginsSet = false; //!< the program set a scrolling region or margins since the last resize
    std::vector<int> m_keyboardFlags {0}; //!< a stack; the back is in force

    std::map<int, std::function<void(const QByteArray &)>> m_oscHandlers;
    std::function<void(const QByteArray &)> m_output;
    std::function<void(const QString &)> m_titleHandler;
};

} // namespace terminal
