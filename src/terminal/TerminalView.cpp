/*
 * Feeds a child process's output into a terminal screen, paints that screen as a grid of equal
 * cells, and turns keys, pastes and wheel turns into bytes for the process. Output from the pty
 * collects in a backlog, enters the screen in timed pieces, and leaves damage that a single-shot
 * frame timer turns into repaints. Answers the screen produces go straight back to the pty. Rows
 * are counted from the top of the live screen, with negative rows in the scrollback; the scroll
 * offset maps them to rows of the widget, and selection ends carry the scrollback count so they
 * stay with their text as lines scroll away. The exit of the process is announced only once the
 * backlog has been shown.
 */
#include "terminal/TerminalView.h"

#include "platform/Theme.h"
#include "terminal/TerminalKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace terminal {

namespace {

QColor colourOf(std::uint32_t rgb)
{
    return QColor::fromRgb(QRgb(0xff000000u | rgb));
}

bool isCopy(const QKeyEvent *event)
{
    // The modifiers must match exactly, so Ctrl+Shift+Alt+C is not a copy and goes on to the key
    // encoder.
    return event->key() == Qt::Key_C && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
}

bool isPaste(const QKeyEvent *event)
{
    return event->key() == Qt::Key_V && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
}

// Keys a Linux terminal keeps for its window rather than its program: Ctrl+Shift with any key (close
// the tab, switch tabs and the like) and Ctrl+Page Up/Down (the previous and next tab). In the
// older encodings Ctrl+Shift+letter sends the same byte as Ctrl+letter, so the program loses
// nothing it could tell apart.
bool isWindowKey(const QKeyEvent *event)
{
    // Masking leaves out the keypad flag, so Ctrl+Page Up on the numeric keypad counts the same as
    // on the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers()
                                            & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
                                               | Qt::MetaModifier);
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return true;
    // Ctrl and a digit from 1 to 9 send a session's saved prompts when the window has them.
    return modifiers == Qt::ControlModifier
           && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown
               || (event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9));
}

} // namespace

// The 24 by 80 screen is a starting size: setTerminalFont() measures the cells and fits the grid
// to the widget, so the colours and the font are set before any output can arrive.
TerminalView::TerminalView(QWidget *parent)
    : QWidget(parent)
    , m_screen(24, 80)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt does not clear the widget before a paint with this attribute, so paintEvent() has to fill
    // the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);
    m_background = theme::color(ThemeColor::TextBackground);
    m_foreground = theme::color(ThemeColor::TextPrimary);
    QFont font = theme::font(TextStyle::Monospaced);
    if (font.family().isEmpty())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setTerminalFont(font);

    m_frame.setSingleShot(true);
    m_frame.setInterval(frameMs);
    connect(&m_frame, &QTimer::timeout, this, &TerminalView::drawPending);

    m_screen.setOutputHandler([this](const QByteArray &bytes) { m_pty.write(bytes); });
    m_screen.setTitleHandler([this](const QString &title) { Q_EMIT titleChanged(title); });
    connect(&m_pty, &Pty::dataReceived, this, &TerminalView::receive);
    // With an interval of 0 the timer fires once the event loop comes round again, which lets
    // waiting input and paint events run between two turns of feeding.
    m_feed.setSingleShot(true);
    m_feed.setInterval(0);
    connect(&m_feed, &QTimer::timeout, this, &TerminalView::feedBacklog);
    m_flush.setSingleShot(true);
    m_flush.setInterval(0);
    connect(&m_flush, &QTimer::timeout, this, &TerminalView::flushHeld);
    // The exit may be reported while output is still in the backlog, so the code is kept and
    // endWhenFed() decides whether the end can be announced now or after the last feed.
    connect(&m_pty, &Pty::finished, this, [this](int exitCode, bool) {
        m_exitCode = exitCode;
        endWhenFed();
    });
}

TerminalView::~TerminalView() = default;

void TerminalView::setTerminalFont(const QFont &font)
{
    m_font = font;
    m_font.setStyleHint(QFont::Monospace);
    m_font.setKerning(false);
    // The index is a set of bits: 1 bold, 2 italic, 4 underline, 8 strike. fontFor() builds the
    // same index, so both must change together, and its highest value, 15, needs 16 entries in
    // m_fonts.
    for (std::size_t mix = 0; mix < m_fonts.size(); ++mix) {
        QFont &styled = m_fonts[mix];
        styled = m_font;
        styled.setBold(mix & 1);
        styled.setItalic(mix & 2);
        styled.setUnderline(mix & 4);
        styled.setStrikeOut(mix & 8);
    }
    const QFontMetricsF metrics(m_font);
    // Cells are whole pixels, rounded up: an advance of 8.4 gives a width of 9, so column 10
    // starts at pixel 90. The minimum of 1 keeps the divisions by the cell size from dividing by
    // zero.
    m_cellWidth = std::max<qreal>(1, std::ceil(metrics.horizontalAdvance(QLatin1Char('M'))));
    m_cellHeight = std::max<qreal>(1, std::ceil(metrics.height()));
    m_ascent = metrics.ascent();
    // A new cell size changes how many rows and columns fit even when the widget keeps its size,
    // so the screen and the pty are resized here too.
    updateGeometryInCells();
    updateGeometry();
    update();
}

const QFont &TerminalView::fontFor(const TerminalCell &cell) const
{
    // A bold, underlined cell gives 1 | 4 = 5, the entry for which setTerminalFont() set just
    // those two styles.
    return m_fonts[std::size_t((cell.has(Bold) ? 1 : 0) | (cell.has(Italic) ? 2 : 0) | (cell.has(Underline) ? 4 : 0)
                               | (cell.has(Strike) ? 8 : 0))];
}

void TerminalView::setColours(const QColor &background, const QColor &foreground)
{
    m_background = background;
    m_foreground = foreground;
    update();
}

QSize TerminalView::sizeHint() const
{
    return {int(std::ceil(80 * m_cellWidth)), int(std::ceil(24 * m_cellHeight))};
}

bool TerminalView::startProcess(const QString &executable, const QStringList &arguments,
                                const QStringList &environment, const QString &argv0, const QString &workingDirectory)
{
    // The grid is fitted to the widget first, so the process starts with the size that is on show.
    updateGeometryInCells();
    return m_pty.start(executable, arguments, environment, argv0, workingDirectory, cells());
}

void TerminalView::sendText(const QString &text)
{
    sendBytes(text.toUtf8());
}

void TerminalView::sendBytes(const QByteArray &bytes)
{
    m_pty.write(bytes);
}

void TerminalView::paste(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(QStringLiteral("\x1b[200~"));
    cleaned.remove(QStringLiteral("\x1b[201~"));
    // Pairs are replaced before single line feeds: "a\r\nb" becomes "a\rb", while the other order
    // would leave two carriage returns for one line end.
    cleaned.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    cleaned.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    if (m_screen.bracketedPaste())
        sendBytes("\x1b[200~" + cleaned.toUtf8() + "\x1b[201~");
    else
        sendBytes(cleaned.toUtf8());
}

void TerminalView::terminate()
{
    m_pty.terminate();
}

void TerminalView::setOscHandler(int number, std::function<void(const QByteArray &)> handler)
{
    m_screen.setOscHandler(number, std::move(handler));
}

void TerminalView::receive(const QByteArray &bytes)
{
    m_backlog += bytes;
    // When the feed timer is running, the new bytes only join the end of the backlog and wait for
    // its turn; otherwise they are fed at once.
    if (!m_feed.isActive())
        feedBacklog();
}

// Output is fed in pieces for at most feedBudgetMs per turn of the event loop, so a flood (each
// line that scrolls costs libvterm a move of the whole screen) never holds the window up; while
// some is left, the program's output waits in the terminal.
void TerminalView::feedBacklog()
{
    // The clock is looked at between pieces, so a turn may overrun its budget by the time one
    // piece takes. A backlog of 10000 bytes is fed as 4096, 4096 and 1808.
    constexpr qsizetype piece = 4096;
    QElapsedTimer clock;
    clock.start();
    qsizetype fed = 0;
    // A read's last character waits for the next read, whose combining marks it may take.
    m_flush.stop();
    while (fed < m_backlog.size() && clock.nsecsElapsed() < feedBudgetMs * 1'000'000LL) {
        const qsizetype length = std::min(piece, m_backlog.size() - fed);
        // fromRawData() refers to the backlog's own memory without a copy, so the backlog must
        // stay unchanged during the loop; what was fed is removed once, after it.
        m_screen.feedRead(QByteArray::fromRawData(m_backlog.constData() + fed, length));
        fed += length;
    }
    m_backlog.remove(0, fed);
    if (m_backlog.isEmpty()) {
        // Gives back the memory a flood made the backlog grow to.
        m_backlog.squeeze();
        m_pty.setReadingPaused(false);
        if (m_screen.holdsText()) {
            m_flushWaits = 0;
            m_flush.start();
        }
    } else {
        // Reading stops until a later turn has emptied the backlog, which keeps it from growing
        // while the screen is behind.
        m_pty.setReadingPaused(true);
        m_feed.start();
    }
    // takeDamage() clears what it returns, so the cells are gathered here until the next frame.
    m_pendingDamage |= m_screen.takeDamage();
    const std::uint64_t pushed = m_screen.scrollbackPushed();
    if (pushed != m_pushedSeen) {
        // Someone reading history keeps their place while output goes on below.
        if (m_scrollOffset > 0) {
            // With an offset of 5 and a count that went from 100 to 103, the offset becomes 8 and
            // the same lines stay in view. It cannot pass the lines still held: once the
            // scrollback is full, the oldest ones drop out from under the reader. The inner
            // minimum keeps the unsigned difference from wrapping.
            m_scrollOffset = std::min<int>(m_screen.scrollbackLines(),
                                           m_scrollOffset + int(pushed - std::min(pushed, m_pushedSeen)));
            m_fullRedraw = true;
        }
        m_pushedSeen = pushed;
        // The highlight moves up with its lines, so repainting just the damaged cells could leave
        // parts of it behind.
        if (m_anchor)
            m_fullRedraw = true;
    }
    // A running timer is left alone: restarting it with every read would put the redraw off for as
    // long as output keeps coming.
    if (!m_frame.isActive())
        m_frame.start();
    endWhenFed();
}

void TerminalView::flushHeld()
{
    // Output the terminal holds already is read on this turn or the next: the character waits for
    // it, a few turns at most, never a frame.
    constexpr int mostWaits = 2;
    // The counter rises only while output is pending. It starts at 0, so the checks that see 0 and
    // 1 wait again and the third one flushes.
    if (m_pty.pendingOutput() > 0 && m_flushWaits++ < mostWaits) {
        m_flush.start();
        return;
    }
    m_screen.flush();
    m_pendingDamage |= m_screen.takeDamage();
    if (!m_frame.isActive())
        m_frame.start();
}

void TerminalView::endWhenFed()
{
    // Called both when the process finishes and after each feed; whichever comes last finds an
    // exit code and an empty backlog and goes on.
    if (!m_exitCode || !m_backlog.isEmpty())
        return;
    // No further read will come, so a character still held back is shown now.
    m_flush.stop();
    m_screen.flush();
    m_pendingDamage |= m_screen.takeDamage();
    // Taking the code out leaves the member empty, so a later call returns early and the end is
    // announced once.
    const int exitCode = *std::exchange(m_exitCode, std::nullopt);
    drawPending();
    Q_EMIT processEnded(exitCode);
}

void TerminalView::drawPending()
{
    // endWhenFed() calls this directly, so a timer still running would only repeat the work.
    m_frame.stop();
    updateCursorCell();
    // In a scrolled view the whole widget is repainted, since the damage is told in cells of the
    // live screen.
    if (m_fullRedraw || m_scrollOffset > 0) {
        update();
    } else if (!m_pendingDamage.isEmpty()) {
        updateCells(m_pendingDamage);
    }
    m_fullRedraw = false;
    m_pendingDamage = QRect();
}

void TerminalView::updateCells(const QRect &cells)
{
    // Live rows sit lower by the scroll offset: with an offset of 3, screen row 0 is drawn at row
    // 3. The area is rounded outwards to whole pixels so that no edge of a cell is missed.
    const QRectF area(cells.x() * m_cellWidth, (cells.y() + m_scrollOffset) * m_cellHeight,
                      cells.width() * m_cellWidth, cells.height() * m_cellHeight);
    update(area.toAlignedRect());
}

void TerminalView::updateCursorCell()
{
    const QPoint cursor = m_screen.cursor();
    // A moved cursor needs two repaints, the cell it was last painted in and the one it is in now.
    // An x below 0 means there is no old cell to repaint.
    if (cursor != m_cursorDrawn) {
        if (m_cursorDrawn.x() >= 0)
            updateCells(QRect(m_cursorDrawn, QSize(1, 1)));
        updateCells(QRect(cursor, QSize(1, 1)));
    }
}

void TerminalView::updateGeometryInCells()
{
    // Only whole cells count: 805 pixels at a cell width of 9 give 89 columns, and the 4 pixels
    // left over show just the background.
    const int cols = std::max(1, int(width() / m_cellWidth));
    const int rows = std::max(1, int(height() / m_cellHeight));
    if (cols == m_screen.cols() && rows == m_screen.rows())
        return;
    m_screen.resize(rows, cols);
    // This damage can be dropped because the whole widget is repainted below.
    m_screen.takeDamage();
    m_pty.resize(QSize(cols, rows));
    // Lines the resize itself moved into the scrollback count as seen, so the next feed does not
    // add them to the scroll offset.
    m_pushedSeen = m_screen.scrollbackPushed();
    m_scrollOffset = std::min(m_scrollOffset, m_screen.scrollbackLines());
    update();
    Q_EMIT sizeChanged(QSize(cols, rows));
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateGeometryInCells();
}

void TerminalView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, m_background);

    const int firstRow = std::max(0, int(area.top() / m_cellHeight));
    const int lastRow = std::min(m_screen.rows() - 1, int(area.bottom() / m_cellHeight));
    const int firstCol = std::max(0, int(area.left() / m_cellWidth));
    const int lastCol = std::min(m_screen.cols() - 1, int(area.right() / m_cellWidth));
    const QColor selectionBackground =
        theme::color(hasFocus() ? ThemeColor::SelectionBackground : ThemeColor::SelectionBackgroundInactive);
    const QPoint cursor = m_screen.cursor();
    const bool showCursor = m_screen.cursorVisible() && m_scrollOffset == 0;

    for (int row = firstRow; row <= lastRow; ++row) {
        // With an offset of 3, the top row shows screen row -3, in the scrollback, and row 3 shows
        // screen row 0.
        const int screenRow = row - m_scrollOffset;
        const qreal y = row * m_cellHeight;
        int col = firstCol;
        // Runs of cells drawn alike are drawn with one call.
        while (col <= lastCol) {
            const TerminalCell first = m_screen.cell(screenRow, col);
            const bool firstSelected = selected(screenRow, col);
            QString text;
            int end = col;
            while (end <= lastCol) {
                const TerminalCell at = m_screen.cell(screenRow, end);
                // The first cell is exempt from the comparison, so every run takes in at least one
                // cell and the outer loop moves on. A wide character neither joins a run nor lets
                // others join its own.
                if (end > col
                    && (at.attributes != first.attributes || at.foreground != first.foreground
                        || at.background != first.background || selected(screenRow, end) != firstSelected
                        || at.width != 1 || first.width != 1))
                    break;
                if (at.width != 0) {
                    // The live screen gives a character with its combining marks; scrollback cells
                    // have just the one code point. A blank becomes a space so that the characters
                    // after it keep their columns.
                    const QString ch = screenRow >= 0 ? m_screen.cellText(screenRow, end)
                                                      : (at.ch ? QString::fromUcs4(&at.ch, 1) : QString());
                    text += ch.isEmpty() ? QStringLiteral(" ") : ch;
                }
                // A wide character steps over the cell it also covers; a cell of width 0 still
                // counts as one, or the loop would not advance.
                end += std::max<int>(at.width, 1);
                if (first.width != 1)
                    break;
            }
            QColor foreground = first.has(DefaultForeground) ? m_foreground : colourOf(first.foreground);
            QColor background = first.has(DefaultBackground) ? m_background : colourOf(first.background);
            // The default colours are resolved before the swap, so a reversed cell without colours
            // of its own shows the view's two colours exchanged. The selection comes after it and
            // replaces whichever background resulted.
            if (first.has(Reverse))
                std::swap(foreground, background);
            if (firstSelected)
                background = selectionBackground;
            const QRectF cellsRect(col * m_cellWidth, y, (end - col) * m_cellWidth, m_cellHeight);
            if (background != m_background)
                painter.fillRect(cellsRect, background);
            // Blank runs need no text drawn, unless an underline or strike has to show across the
            // spaces.
            if (!text.trimmed().isEmpty() || first.has(Underline) || first.has(Strike)) {
                painter.setFont(fontFor(first));
                painter.setPen(foreground);
                painter.drawText(QPointF(col * m_cellWidth, y + m_ascent), text);
            }
            col = end;
        }
        // Drawn after the row's runs, so the block covers the character beneath, which is then
        // drawn again in the background colour.
        if (showCursor && screenRow == cursor.y() && cursor.x() >= firstCol && cursor.x() <= lastCol) {
            const QRectF cell(cursor.x() * m_cellWidth, y, m_cellWidth, m_cellHeight);
            if (hasFocus()) {
                painter.fillRect(cell, m_foreground);
                const QString under = m_screen.cellText(cursor.y(), cursor.x());
                if (!under.trimmed().isEmpty()) {
                    painter.setFont(m_font);
                    painter.setPen(m_background);
                    painter.drawText(QPointF(cell.x(), y + m_ascent), under);
                }
            } else {
                painter.setPen(m_foreground);
                // Half a pixel inwards on each side keeps the one-pixel outline inside the cell,
                // where a repaint of that cell removes it.
                painter.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
            }
        }
    }
    m_cursorDrawn = cursor;
}

bool TerminalView::event(QEvent *event)
{
    // Keys the program needs (Ctrl+letter, Escape, Tab) are not the window's shortcuts while the
    // terminal has focus. The window's own keys go to its shortcuts first; one that no shortcut
    // takes still comes back here as a key press and reaches the program.
    if (event->type() == QEvent::ShortcutOverride) {
        // Qt asks with this event before it tries shortcuts; accepting it makes the key arrive in
        // keyPressEvent() instead.
        auto *key = static_cast<QKeyEvent *>(event);
        if (isCopy(key) || isPaste(key)
            || (!isWindowKey(key)
                && !encodeKey(key->key(), key->modifiers(), key->text(), {keyboardFlags(), false}).isEmpty())) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool TerminalView::focusNextPrevChild(bool)
{
    return false; // Tab belongs to the program
}

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    if (isCopy(event)) {
        copy();
        return;
    }
    if (isPaste(event)) {
        pasteClipboard();
        return;
    }
    if (event->modifiers() == Qt::ShiftModifier
        && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        // A page is one row less than the screen, so one line stays visible as a guide: 24 rows
        // scroll by 23.
        const int page = std::max(1, m_screen.rows() - 1);
        scrollLines(event->key() == Qt::Key_PageUp ? page : -page);
        return;
    }
    const QByteArray bytes =
        encodeKey(event->key(), event->modifiers(), event->text(),
                  {m_screen.keyboardFlags(), m_screen.applicationCursorKeys()});
    if (bytes.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A key that sends something brings the view back to the live screen, where its effect will
    // show.
    scrollLines(-m_scrollOffset);
    sendBytes(bytes);
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text is sent; a composition still in progress sends nothing.
    if (!event->commitString().isEmpty())
        sendText(event->commitString());
    event->accept();
}

void TerminalView::scrollLines(int lines)
{
    // Positive counts go back into the history. The offset stays between 0, the live screen, and
    // the number of lines held.
    const int offset = std::clamp(m_scrollOffset + lines, 0, m_screen.scrollbackLines());
    if (offset == m_scrollOffset)
        return;
    m_scrollOffset = offset;
    update();
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    // Qt reports 120 for one notch of a common wheel, so a delta of 240 is 2 notches and scrolls 6
    // lines.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0)
        return;
    if (m_screen.altScreen()) {
        // Full-screen programs have no history here: the wheel moves through theirs.
        const QByteArray arrow = encodeKey(notches > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, {},
                                           {m_screen.keyboardFlags(), m_screen.applicationCursorKeys()});
        for (int i = 0; i < 3 * std::abs(notches); ++i)
            sendBytes(arrow);
    } else {
        scrollLines(3 * notches);
    }
    event->accept();
}

TerminalView::Place TerminalView::placeAt(QPoint position) const
{
    const int row = std::clamp(int(position.y() / m_cellHeight), 0, m_screen.rows() - 1) - m_scrollOffset;
    const int col = std::clamp(int(position.x() / m_cellWidth), 0, m_screen.cols() - 1);
    // The count of lines pushed so far is stored with the row, so that rowNow() can tell how far
    // the text has moved since.
    return {row, col, m_screen.scrollbackPushed()};
}

int TerminalView::rowNow(const Place &place) const
{
    // A place marked at row 1 when the count was 100 is at row -2 once it reaches 103: the line
    // has gone into the scrollback.
    return place.row - int(m_screen.scrollbackPushed() - place.pushed);
}

std::optional<std::pair<TerminalView::Place, TerminalView::Place>> TerminalView::orderedSelection() const
{
    if (!m_anchor || !m_extent)
        return std::nullopt;
    Place from = *m_anchor;
    Place to = *m_extent;
    // Both ends may have been marked at different counts, so they are brought to today's rows
    // before they are compared.
    from.row = rowNow(from);
    to.row = rowNow(to);
    if (std::pair(to.row, to.col) < std::pair(from.row, from.col))
        std::swap(from, to);
    // Both ends in one cell count as no selection, so a plain click highlights and copies nothing.
    if (from.row == to.row && from.col == to.col)
        return std::nullopt;
    return std::pair(from, to);
}

bool TerminalView::selected(int screenRow, int col) const
{
    const auto selection = orderedSelection();
    if (!selection)
        return false;
    const auto &[from, to] = *selection;
    // Pairs compare by row first, then by column. From (2, 10) to (4, 3) this takes row 2 from
    // column 10, the whole of row 3, and row 4 up to and including column 3.
    return std::pair(screenRow, col) >= std::pair(from.row, from.col)
           && std::pair(screenRow, col) <= std::pair(to.row, to.col);
}

QString TerminalView::selectedText() const
{
    const auto selection = orderedSelection();
    if (!selection)
        return {};
    const auto &[from, to] = *selection;
    return m_screen.text(from.row, from.col, to.row, to.col);
}

void TerminalView::copy()
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TerminalView::pasteClipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        paste(text);
}

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        m_anchor = placeAt(event->position().toPoint());
        // Both ends start in the same cell, which drops any earlier selection at once.
        m_extent = m_anchor;
        m_selecting = true;
        update();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (!text.isEmpty())
            paste(text);
        return;
    }
    QWidget::mousePressEvent(event);
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting)
        return;
    m_extent = placeAt(event->position().toPoint());
    update();
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    m_extent = placeAt(event->position().toPoint());
    const QString text = selectedText();
    // A press and release within one cell clears the selection instead of leaving an anchor
    // behind, which would force full redraws while output scrolls.
    if (text.isEmpty()) {
        m_anchor.reset();
        m_extent.reset();
    } else if (QGuiApplication::clipboard()->supportsSelection()) {
        // On platforms with a separate mouse selection, such as X11, selecting is enough for a
        // middle click to paste; the ordinary clipboard is left as it was.
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    }
    update();
}

void TerminalView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("Copy"), this, &TerminalView::copy);
    copyAction->setEnabled(!selectedText().isEmpty());
    QAction *pasteAction = menu.addAction(tr("Paste"), this, &TerminalView::pasteClipboard);
    pasteAction->setEnabled(!QGuiApplication::clipboard()->text().isEmpty() && isRunning());
    // exec() returns once the menu closes, so the menu can live on the stack. Output may go on
    // arriving meanwhile, while the two actions keep the state they were given on opening.
    menu.exec(event->globalPos());
}

void TerminalView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The cursor is a filled block with focus and an outline without it, so its cell is repainted
    // when focus comes or goes.
    updateCells(QRect(m_screen.cursor(), QSize(1, 1)));
}

void TerminalView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    updateCells(QRect(m_screen.cursor(), QSize(1, 1)));
}

} // namespace terminal
