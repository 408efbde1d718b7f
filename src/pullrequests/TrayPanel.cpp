/*
 * Draws the tray panel and turns clicks into calls on the watcher, the session store and the
 * owner's callbacks. Change signals from the watcher or the store run rebuild(), which computes
 * fresh content, updates the header and puts a newly built list into the scroll area, so row
 * widgets last until the next rebuild. Rows wrap their titles when they learn their width; a
 * changed wrap reaches eventFilter() as a layout request, and the list's height is fitted again.
 * The watcher and the store are held by reference and must outlive the panel.
 */
#include "pullrequests/TrayPanel.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "pullrequests/ReviewWatcher.h"
#include "sessions/SessionStore.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// SourceIn keeps the symbol's alpha and takes the fill's colour, so the rectangle shows just where
// the symbol has ink. The two alphas multiply: solid ink filled with a colour at 0.5 ends up at
// 0.5.
QPixmap tinted(const QString &symbol, const QColor &color, int size)
{
    QPixmap pixmap = Symbols::icon(symbol).pixmap(size, size);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The rectangle is in device pixels, which at a pixel ratio above 1 is larger than the
    // painter's logical area, so the whole symbol is covered.
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

//! A control at the small size: its text in the 11-point size and its frame hugging it, where a
//! regular push button keeps the style's wider minimum.
constexpr int smallIcon = 12;

// The size is fixed from the text given here, so a later setText() would not resize the button. A
// text 40 wide and 14 high gives 40 plus twice the standard spacing by 14 + 6 = 20.
QPushButton *smallButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Set before the metrics are taken, as they read the button's font back.
    button->setFont(theme::font(TextStyle::Subheadline));
    button->setAttribute(Qt::WA_MacSmallSize);
    const QFontMetrics metrics(button->font());
    button->setFixedSize(metrics.horizontalAdvance(text) + 2 * theme::spacing::standard, metrics.height() + 6);
    return button;
}

//! Under the pointer (or while pressed) a row and a footer button are tinted with the primary
//! colour at 8%, on a rounded rectangle.
void paintHover(QPainter &painter, const QWidget &widget, bool down = false)
{
    // `down` tints a control that is pressed without the pointer over it, such as a button held
    // with the space bar.
    if (!widget.underMouse() && !down)
        return;
    QColor hover = theme::color(ThemeColor::TextPrimary);
    hover.setAlphaF(0.08f);
    // FooterButton goes on drawing its icon and text with the same painter, so the pen, brush and
    // hint are put back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hover);
    painter.drawRoundedRect(QRectF(widget.rect()), 6, 6);
    painter.restore();
}

// A QAbstractButton argument picks this overload, as it is the closer base class, while RowFrame
// gets the one above. The third argument in the call below selects that one too, so this does not
// call itself.
void paintHover(QPainter &painter, const QAbstractButton &button)
{
    paintHover(painter, button, button.isDown());
}

//! A whole list row, its padding included: tinted while the pointer is anywhere over it, and a
//! click on its padding runs the row as a click on its text does. Its review controls take their
//! own clicks.
class RowFrame final : public QWidget
{
public:
    RowFrame(std::function<void()> action, QWidget *parent)
        : QWidget(parent)
        , m_action(std::move(action))
    {
        setObjectName(QStringLiteral("trayRow"));
        // Makes Qt send the hover events that event() repaints on.
        setAttribute(Qt::WA_Hover);
    }

protected:
    bool event(QEvent *event) override
    {
        // The pointer moving onto a child (the row's text, its buttons) keeps the row under it.
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintHover(painter, *this);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressed = true;
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A click needs both halves: the left button pressed on the frame and let go inside it. Qt
        // sends the release here even when the pointer has left the row, so the rectangle is
        // checked; dragging off cancels the click.
        const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        // Cleared on every release, so a press that was dragged away cannot pair with a later
        // release.
        m_pressed = false;
        if (click && m_action)
            m_action();
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_action;
    bool m_pressed = false;
};

//! A footer button: its symbol and title in the callout font, padded 8 points across and 4 up and
//! down, the whole padded area taking clicks and showing the hover tint.
class FooterButton final : public QPushButton
{
public:
    static constexpr int paddingX = 8;
    static constexpr int paddingY = 4;
    static constexpr int iconGap = 4;

    // The icon is a square as high as the callout text, so the font has to be set before its
    // height is read.
    FooterButton(const QString &symbol, const QString &title, QWidget *parent)
        : QPushButton(Symbols::icon(symbol), title, parent)
    {
        setFlat(true);
        setFont(theme::font(TextStyle::Callout));
        setAttribute(Qt::WA_Hover);
        const int side = QFontMetrics(font()).height();
        setIconSize(QSize(side, side));
    }

    // Must add up the same parts paintEvent() lays out. With text 60 wide and 16 high: 16 + 16 + 4
    // + 60 = 96 across and 8 + 16 = 24 down.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {2 * paddingX + iconSize().width() + iconGap + metrics.horizontalAdvance(text()),
                2 * paddingY + std::max(iconSize().height(), metrics.height())};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintHover(painter, *this);
        const QRect inner = rect().adjusted(paddingX, paddingY, -paddingX, -paddingY);
        const QSize icon = iconSize();
        // QRect::center() rounds down for an even height, which the 1 makes up for: an inner area
        // from y 4 to 19 has its centre at 11, and 11 - 8 + 1 puts a 16-point icon back at 4.
        this->icon().paint(&painter, QRect(QPoint(inner.left(), inner.center().y() - icon.height() / 2 + 1), icon));
        painter.setPen(theme::color(ThemeColor::TextPrimary));
        painter.drawText(inner.adjusted(icon.width() + iconGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

//! A row's clickable part: the symbol in a 20-point column, then its title in the callout font over
//! at most two lines, the second cut with "…", and its detail in the caption font and secondary
//! colour on one line, cut the same way. The title is wrapped again whenever the row's width
//! changes. Under the pointer the row is tinted with the primary colour at 8%.
class RowButton final : public QPushButton
{
public:
    static constexpr int symbolWidth = 20;
    static constexpr int gap = 10;

    // The button's own text carries the layout: the title's lines, then the detail as the last
    // line, parted by newlines. sizeHint() counts those newlines and paintEvent() splits on them,
    // so whatever sets the text must keep this form.
    RowButton(QString title, QString detail, QWidget *parent)
        : QPushButton(parent)
        , m_title(std::move(title))
        , m_detail(std::move(detail))
    {
        setFont(theme::font(TextStyle::Callout));
        setAttribute(Qt::WA_Hover);
        // The whole title until the row is given its width.
        setText(m_title + u'\n' + m_detail);
    }

    QSize sizeHint() const override
    {
        // The detail is the last line, so the number of newlines is the number of title lines:
        // "a\nb\ndetail" has two. The 1 keeps room for a title when the text has no newline.
        const qsizetype titleLines = std::max<qsizetype>(1, text().count(u'\n'));
        const int height = int(titleLines) * QFontMetrics(font()).lineSpacing() + 2 + QFontMetrics(TrayPanel::detailFont()).height();
        return {symbolWidth + gap + QFontMetrics(font()).horizontalAdvance(m_title), height};
    }
    // The width may shrink to the symbol's column and the gap, so a long title does not force the
    // list wider; the height keeps all its lines.
    QSize minimumSizeHint() const override { return {symbolWidth + gap, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        // A new wrap can change the row's height and so resize it again. Looking at the width
        // alone keeps that second resize from wrapping once more.
        if (event->size().width() != event->oldSize().width())
            fit();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QStringList lines = text().split(u'\n');
        // Takes the detail off the end, leaving just the title's lines to count and draw below.
        const QString detail = lines.size() > 1 ? lines.takeLast() : QString();
        const QFontMetrics titleMetrics(font());
        const QFontMetrics detailMetrics(TrayPanel::detailFont());
        // The same sum as in sizeHint(). With a line spacing of 16 and a detail 13 high, two title
        // lines need 32 + 2 + 13 = 47, and in a row 51 high the text starts at y = 2.
        const int textHeight = int(lines.size()) * titleMetrics.lineSpacing() + 2 + detailMetrics.height();
        int y = (height() - textHeight) / 2;
        const int iconSide = iconSize().width();
        // Centred in the symbol's column and on the first title line, not on the whole row: an
        // icon 16 wide starts at x = (20 - 16) / 2 = 2.
        icon().paint(&painter, QRect((symbolWidth - iconSide) / 2, y + (titleMetrics.height() - iconSide) / 2, iconSide, iconSide));
        const int left = symbolWidth + gap;
        painter.setPen(theme::color(ThemeColor::TextPrimary));
        for (const QString &line : lines) {
            painter.drawText(QRect(left, y, textWidth(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += titleMetrics.lineSpacing();
        }
        y += 2;
        painter.setFont(TrayPanel::detailFont());
        painter.setPen(theme::color(ThemeColor::TextSecondary));
        painter.drawText(QRect(left, y, textWidth(), detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, detail);
    }

private:
    //! The width the title and detail are drawn in: the row less the symbol's column and the gap.
    int textWidth() const { return std::max(1, width() - symbolWidth - gap); }

    // Wraps from the untouched m_title and m_detail, not from the current text, so a row that gets
    // wider regains the words an earlier wrap cut. Taking the detail's first line relies on
    // titleLines() returning at least one.
    void fit()
    {
        // The detail keeps to one line, cut with "…" rather than at the row's edge.
        const QString text = traypanel::titleLines(m_title, font(), textWidth()).join(u'\n') + u'\n'
                             + traypanel::titleLines(m_detail, TrayPanel::detailFont(), textWidth(), 1).constFirst();
        // updateGeometry() starts the chain that ends in TrayPanel::fitListHeight(), so it is left
        // out when the wrap came out the same.
        if (text != QPushButton::text()) {
            setText(text);
            updateGeometry();
        }
    }

    QString m_title;
    QString m_detail;
};

//! A section's count: its digits of one width in the tint, on a capsule of the tint at 18%.
QLabel *countCapsule(int count, const QColor &tint, QWidget *parent)
{
    auto *label = new QLabel(QString::number(count), parent);
    label->setObjectName(QStringLiteral("sectionCount"));
    label->setFont(kit::withMonospacedDigits(theme::font(TextStyle::Caption2, QFont::DemiBold)));
    QColor fill = tint;
    fill.setAlphaF(0.18f);
    // The 2 is the style sheet's 1-pixel padding above and below. Half the sum as the radius
    // rounds the ends: a font height of 13 gives 15 and a radius of 7.
    const int height = QFontMetrics(label->font()).height() + 2;
    // HexArgb writes the alpha first, the order Qt style sheets read in an eight-digit colour, so
    // the fill's 18% survives as "2e" in front of its red, green and blue.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 1px 6px; }")
                             .arg(tint.name(QColor::HexArgb), fill.name(QColor::HexArgb))
                             .arg(height / 2));
    // Keeps the heading's layout from stretching the capsule beyond its digits.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

} // namespace

// RowButton measures, wraps and paints the detail with this one font; using another in any of
// those places would make the "…" cut miss the drawn width.
QFont TrayPanel::detailFont()
{
    return theme::font(TextStyle::Caption);
}

// Builds the header, scroll area and footer, which stay for the panel's life, then fills them with
// a first rebuild(). Any callback in `actions` may be empty, as each is tested before it is
// called.
TrayPanel::TrayPanel(ReviewWatcher &watcher, SessionStore &sessions, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_watcher(watcher)
    , m_sessions(sessions)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("trayPanel"));
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 10, 14, 10);
    headerRow->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(kit::label(QStringLiteral("Your work"), TextStyle::Headline, ThemeColor::TextPrimary, header));
    m_status = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, header);
    titles->addWidget(m_status);
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    m_check = new QToolButton(header);
    m_check->setIcon(Symbols::icon(QStringLiteral("arrow.clockwise")));
    m_check->setToolTip(QStringLiteral("Check now"));
    m_check->setAutoRaise(true);
    // The width stays the same when rebuild() takes the arrow away for the spinner, so the header
    // does not shift.
    m_check->setFixedWidth(20);
    // While a check runs the button shows the spinner in place of its arrow.
    m_checking = new Spinner(16, m_check);
    m_checking->setObjectName(QStringLiteral("checkingSpinner"));
    m_checking->hide();
    auto *inButton = new QHBoxLayout(m_check);
    inButton->setContentsMargins(0, 0, 0, 0);
    inButton->addWidget(m_checking, 0, Qt::AlignCenter);
    headerRow->addWidget(m_check);
    column->addWidget(header);
    column->addWidget(kit::divider(Qt::Horizontal, this));

    m_scroll = new QScrollArea(this);
    // The list is given the viewport's width, and it is from this that the rows learn where to
    // wrap. With the horizontal bar off, nothing wider could be scrolled to.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll);
    column->addWidget(kit::divider(Qt::Horizontal, this));

    auto *footer = new QWidget(this);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(8, 6, 8, 6);
    footerRow->setSpacing(4);
    auto *openMain = new FooterButton(QStringLiteral("macwindow"), QStringLiteral("Open Dovrin"), footer);
    openMain->setObjectName(QStringLiteral("openMain"));
    footerRow->addWidget(openMain);
    m_sessionsButton = new FooterButton(QStringLiteral("terminal"), QStringLiteral("Sessions"), footer);
    footerRow->addWidget(m_sessionsButton);
    footerRow->addStretch(1);
    auto *settings = new QToolButton(footer);
    settings->setIcon(Symbols::icon(QStringLiteral("gearshape")));
    settings->setToolTip(QStringLiteral("Settings"));
    settings->setAutoRaise(true);
    settings->setFixedSize(26, 22);
    footerRow->addWidget(settings);
    column->addWidget(footer);

    connect(m_check, &QToolButton::clicked, this, [this] {
        // The click changes nothing in the panel itself; the spinner appears when a rebuild()
        // finds isChecking() true.
        async::detach(m_watcher.checkNow(), lcApp(), QStringLiteral("a check asked for in the tray panel"));
    });
    connect(openMain, &QPushButton::clicked, this, [this] {
        if (m_actions.openMain)
            m_actions.openMain();
        if (m_actions.activate)
            m_actions.activate();
    });
    connect(m_sessionsButton, &QPushButton::clicked, this, [this] {
        if (m_actions.openSessions)
            m_actions.openSessions();
        if (m_actions.activate)
            m_actions.activate();
    });
    connect(settings, &QToolButton::clicked, this, [this] {
        if (m_actions.openSettings)
            m_actions.openSettings();
    });
    // Each of these signals rebuilds the whole list, whatever changed. With the panel as receiver,
    // the connections end when it is destroyed.
    connect(&m_watcher, &ReviewWatcher::changed, this, &TrayPanel::rebuild);
    connect(&m_sessions, &SessionStore::attentionChanged, this, &TrayPanel::rebuild);
    connect(&m_sessions, &SessionStore::statesChanged, this, &TrayPanel::rebuild);
    connect(&m_sessions, &SessionStore::sessionsChanged, this, &TrayPanel::rebuild);
    // Comes last, since it writes to the status label, the check button, the spinner, the sessions
    // button and the scroll area made above.
    rebuild();
}

// Finds every QPushButton at any depth, so a review row gives two: its RowButton, then its Review
// or Open Review button. The dismiss control is a QToolButton and is not among them. Before the
// first rebuild the list is null and the result empty.
QList<QPushButton *> TrayPanel::rowButtons() const
{
    return m_list ? m_list->findChildren<QPushButton *>() : QList<QPushButton *>();
}

void TrayPanel::rebuild()
{
    // Read once, so all ages shown in one rebuild are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_content = traypanel::build(m_watcher,
                                 traypanel::waitingSessions(m_sessions.sessions(), m_sessions.attention(), m_sessions.states()), now);
    m_status->setText(m_content.status);
    const bool checking = m_watcher.isChecking();
    m_check->setEnabled(!checking);
    // An empty icon leaves the spinner alone in the button; the arrow returns with the rebuild
    // after the check.
    m_check->setIcon(checking ? QIcon() : Symbols::icon(QStringLiteral("arrow.clockwise")));
    m_checking->setVisible(checking);
    // Depends on there being any session at all, not on one waiting for the user.
    m_sessionsButton->setVisible(!m_sessions.sessions().isEmpty());

    // Has no parent until setWidget() takes it over below; until then the scroll area still holds
    // the previous list.
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(16);
    // Sections may still follow this block: the user's other pull requests and their issues do not
    // stop build() from setting allClear.
    if (m_content.allClear) {
        auto *clear = new QWidget(list);
        auto *clearColumn = new QVBoxLayout(clear);
        clearColumn->setContentsMargins(0, 12, 0, 12);
        clearColumn->setSpacing(6);
        auto *seal = new QLabel(clear);
        seal->setPixmap(tinted(QStringLiteral("checkmark.seal.fill"), chart::green(), 28));
        seal->setAlignment(Qt::AlignCenter);
        clearColumn->addWidget(seal);
        auto *title = kit::label(QStringLiteral("All clear"), TextStyle::Headline, ThemeColor::TextPrimary, clear);
        title->setAlignment(Qt::AlignCenter);
        clearColumn->addWidget(title);
        auto *text = kit::label(QStringLiteral("No reviews waiting, nothing failing, no agent waiting on you."), TextStyle::Caption,
                                ThemeColor::TextSecondary, clear);
        text->setAlignment(Qt::AlignCenter);
        clearColumn->addWidget(text);
        column->addWidget(clear);
    }
    for (const TraySection &section : m_content.sections) {
        auto *block = new QWidget(list);
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(4);
        auto *heading = new QHBoxLayout;
        heading->setContentsMargins(6, 0, 6, 0);
        heading->setSpacing(6);
        const QFont caption = theme::font(TextStyle::Caption, QFont::DemiBold);
        auto *symbol = new QLabel(block);
        symbol->setPixmap(tinted(section.symbol, section.tint, QFontMetrics(caption).height()));
        heading->addWidget(symbol);
        auto *title = kit::label(section.title, TextStyle::Caption, ThemeColor::TextSecondary, block);
        // Replaces the label's regular caption font with the semibold one whose height sized the
        // symbol.
        title->setFont(caption);
        heading->addWidget(title);
        heading->addWidget(countCapsule(section.count, section.tint, block));
        heading->addStretch(1);
        blockColumn->addLayout(heading);
        for (const TrayRow &row : section.rows)
            blockColumn->addWidget(rowWidget(row, block));
        column->addWidget(block);
    }
    // The error is added below the sections and does not replace them, so rows the watcher still
    // holds stay usable.
    if (m_content.error) {
        auto *line = new QWidget(list);
        line->setObjectName(QStringLiteral("trayErrorLine"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto *symbol = new QLabel(line);
        symbol->setObjectName(QStringLiteral("trayErrorSymbol"));
        const int size = QFontMetrics(theme::font(TextStyle::Caption)).height();
        symbol->setPixmap(tinted(QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Red), size));
        // Aligned to the top so the symbol stays beside the first line when the message wraps.
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto *error = kit::label(*m_content.error, TextStyle::Caption, ThemeColor::Red, line)->wrapping();
        error->setObjectName(QStringLiteral("trayError"));
        row->addWidget(error, 1);
        column->addWidget(line);
    }
    // Takes up the slack when the content is shorter than the scroll area's minimum height,
    // keeping the sections at the top.
    column->addStretch(1);
    // QScrollArea deletes the widget it held before, and with it the old rows and their
    // connections, so m_list is moved to the new list right after.
    m_scroll->setWidget(list);
    m_list = list;
    // Rows grow when their titles wrap once they know their width: follow the content's height.
    list->installEventFilter(this);
    // Layout requests arrive later, through the event loop; this gives the new list a height at
    // once.
    fitListHeight();
}

// Follows the content between two limits: a hint of 40 gives 80, 300 gives 300, and 900 gives 560
// with the rest reached by scrolling.
void TrayPanel::fitListHeight()
{
    if (m_list)
        m_scroll->setFixedHeight(std::clamp(m_list->sizeHint().height(), 80, 560));
}

// When RowButton::fit() calls updateGeometry(), the change passes up through the layouts and
// reaches the list as a LayoutRequest. The event is handed on, not swallowed, because the list's
// own layout needs it too.
bool TrayPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::LayoutRequest)
        fitListHeight();
    return QWidget::eventFilter(watched, event);
}

QWidget *TrayPanel::rowWidget(const TrayRow &row, QWidget *parent)
{
    // The row is captured by value, as m_content, where it came from, is replaced on the next
    // rebuild. Frame and button both lead to activateRow(), but the button accepts its own left
    // clicks, so one click runs it once.
    auto *box = new RowFrame([this, row] { activateRow(row); }, parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(6, 5, 6, 5);
    line->setSpacing(10);
    auto *button = new RowButton(row.title, row.detail, box);
    button->setFlat(true);
    button->setIcon(QIcon(tinted(row.symbol, row.tint, 16)));
    button->setStyleSheet(QStringLiteral("text-align: left"));
    // The row gets the panel's width, whatever its title's: a long title wraps to two lines and is
    // cut there, and the row's buttons stay in sight rather than past the panel's edge.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(button, 1);
    connect(button, &QPushButton::clicked, this, [this, row] { activateRow(row); });
    if (row.kind == TrayRow::Kind::Review && row.pull) {
        // Looked up while the row is built. The button's words and its click use this same result,
        // so they agree with each other until the next rebuild looks again.
        const std::optional<CodeSession> review = m_sessions.reviewSession(row.id);
        // The review controls sit together, closer than the row's parts.
        auto *controls = new QHBoxLayout;
        controls->setSpacing(4);
        line->addLayout(controls);
        auto *start = smallButton(review ? QStringLiteral("Open Review") : QStringLiteral("Review"), box);
        start->setObjectName(QStringLiteral("startReview"));
        if (!review)
            start->setToolTip(QStringLiteral("Review with Claude"));
        controls->addWidget(start);
        const WatchPullRequest pull = *row.pull;
        connect(start, &QPushButton::clicked, this, [this, pull, review] {
            // With a session already there, it is shown and the sessions window opened. Otherwise
            // the watcher's handler for notification responses is called with the Claude review
            // action and the pull request's id. activate() follows either way.
            if (review) {
                m_sessions.showSession(review->id);
                if (m_actions.openSessions)
                    m_actions.openSessions();
            } else {
                m_watcher.handleNotificationResponse(QStringLiteral("review:claude"), {{QStringLiteral("review"), pull.id}});
            }
            if (m_actions.activate)
                m_actions.activate();
        });
        auto *dismiss = new QToolButton(box);
        dismiss->setIcon(Symbols::icon(QStringLiteral("xmark")));
        dismiss->setAutoRaise(true);
        dismiss->setAttribute(Qt::WA_MacSmallSize);
        dismiss->setIconSize(QSize(smallIcon, smallIcon));
        // A square as high as the review button. Its height is known before any layout runs,
        // because setFixedSize() also resizes the widget.
        dismiss->setFixedSize(start->height(), start->height());
        dismiss->setToolTip(QStringLiteral("Dismiss: it comes back if you're asked again"));
        dismiss->setObjectName(QStringLiteral("dismiss"));
        controls->addWidget(dismiss);
        const QString id = row.id;
        connect(dismiss, &QToolButton::clicked, this, [this, id] { m_watcher.dismiss(id); });
    }
    return box;
}

// Session rows go to the session store, all other kinds open their address. The session's id
// travels as text: sessionRow() writes it without braces, a form QUuid::fromString() reads back.
void TrayPanel::activateRow(const TrayRow &row)
{
    if (row.kind == TrayRow::Kind::Session) {
        // The session is picked before the window callback runs; activate() comes last, as it does
        // for the footer's buttons.
        m_sessions.showSession(QUuid::fromString(row.id));
        if (m_actions.openSessions)
            m_actions.openSessions();
        if (m_actions.activate)
            m_actions.activate();
        return;
    }
    if (m_actions.openUrl)
        m_actions.openUrl(row.url);
}
