#pragma once

#include "terminal/Pty.h"
#include "terminal/TerminalScreen.h"

#include <QColor>
#include <QFont>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace terminal {

//! A terminal on screen: a program in a pseudo-terminal, its screen drawn cell by cell in a
//! monospaced font. Output is drawn at most once a frame and only where cells changed. Scrollback
//! by wheel and Shift+Page Up/Down, selection with the mouse, Ctrl+Shift+C and Ctrl+Shift+V (and
//! the context menu) to copy and paste. Every key, Tab included, goes to the program, except that
//! Ctrl+Shift with any key and Ctrl+Page Up/Down go to the window's shortcuts first, as in other
//! Linux terminals; one that no shortcut takes still reaches the program.
class TerminalView : public QWidget
{
    Q_OBJECT
public:
    //! How long output waits before it is drawn: one frame.
    static constexpr int frameMs = 16;
    //! The most processor time one turn of the event loop spends reading output into the screen.
    static constexpr int feedBudgetMs = 4;

    explicit TerminalView(QWidget *parent = nullptr);
    ~TerminalView() override;

    void setTerminalFont(const QFont &font);
    QFont terminalFont() const { return m_font; }
    //! The colours of cells the program gave no colour of their own.
    void setColours(const QColor &background, const QColor &foreground);
    QColor backgroundColour() const { return m_background; }
    QColor foregroundColour() const { return m_foreground; }

    //! Starts the program (see Pty::start) on a terminal the size of the view. False when it could
    //! not be started or one is running already.
    bool startProcess(const QString &executable, const QStringList &arguments, const QStringList &environment,
                      const QString &argv0, const QString &workingDirectory);
    //! Types `text` into the program: its UTF-8 bytes as they are.
    void sendText(const QString &text);
    //! Writes bytes to the program's input as they are (keys already encoded, for instance).
    void sendBytes(const QByteArray &bytes);
    //! Pastes `text`: within the bracketed-paste markers when the program asked for them (markers
    //! inside the text are taken out, so a paste cannot end itself early), line feeds as Return.
    void paste(const QString &text);
    //! Ends the program and its process group (a hang-up, then a kill after a grace period).
    void terminate();

    //! True from the start until processEnded(), which comes once all output has been drawn.
    bool isRunning() const { return m_pty.isRunning() || m_exitCode.has_value(); }
    bool bracketedPaste() const { return m_screen.bracketedPaste(); }
    int keyboardFlags() const { return m_screen.keyboardFlags(); }
    QString title() const { return m_screen.title(); }
    void setOscHandler(int number, std::function<void(const QByteArray &payload)> handler);

    //! The terminal's size in columns x rows.
    QSize cells() const { return {m_screen.cols(), m_screen.rows()}; }
    QSizeF cellSize() const { return {m_cellWidth, m_cellHeight}; }
    const TerminalScreen &screen() const { return m_screen; }
    qint64 pid() const { return m_pty.pid(); }
    //! See Pty::foregroundProcessGroup.
    qint64 foregroundProcessGroup() const { return m_pty.foregroundProcessGroup(); }

    //! Lines scrolled back into history; 0 shows the live screen.
    int scrollOffset() const { return m_scrollOffset; }
    void scrollLines(int lines);

    QString selectedText() const;
    void copy();
    void pasteClipboard();

    QSize sizeHint() const override;

Q_SIGNALS:
    void processEnded(int exitCode);
    void titleChanged(const QString &title);
    void sizeChanged(QSize cells);

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // A place in the text: row counted like TerminalScreen::cell() at the moment `pushed` lines had
    // entered the scrollback, so it stays on its line while output scrolls.
    struct Place
    {
        int row = 0;
        int col = 0;
        std::uint64_t pushed = 0;
    };

    const QFont &fontFor(const TerminalCell &cell) const;
    void receive(const QByteArray &bytes);
    void feedBacklog();
    //! Shows the character the last read held back, once no more output waits.
    void flushHeld();
    void endWhenFed();
    void drawPending();
    void updateCells(const QRect &cells);
    void updateGeometryInCells();
    void updateCursorCell();
    int rowNow(const Place &place) const;
    Place placeAt(QPoint position) const;
    bool selected(int screenRow, int col) const;
    std::optional<std::pair<Place, Place>> orderedSelection() const;

    Pty m_pty;
    TerminalScreen m_screen;
    QFont m_font;
    //! The font of each mix of bold, italic, underline and strike-out (see fontFor), made once.
    std::array<QFont, 16> m_fonts;
    QColor m_background;
    QColor m_foreground;
    qreal m_cellWidth = 8;
    qreal m_cellHeight = 16;
    qreal m_ascent = 12;
    int m_scrollOffset = 0;
    std::uint64_t m_pushedSeen = 0;
    QRect m_pendingDamage;
    bool m_fullRedraw = false;
    QTimer m_frame;
    QTimer m_feed;
    //! Zero-delay: the held character shows on the next turn of the event loop.
    QTimer m_flush;
    //! Turns the held character has waited for output the terminal already holds.
    int m_flushWaits = 0;
    QByteArray m_backlog;
    std::optional<int> m_exitCode;
    std::optional<Place> m_anchor;
    std::optional<Place> m_extent;
    bool m_selecting = false;
    QPoint m_cursorDrawn {-1, -1};
};

} // namespace terminal
