/*
 * Builds the section headers and the two summary cards, and paints the investment rows. Each card
 * is driven by setContent(), which takes an optional content and a window, skips what it already
 * shows, and then decides between error banner, message line and numbers. Widgets are kept and
 * refilled in place where possible; only surplus ones are deleted and missing ones added. Clicks
 * leave the cards as signals that name what to open or ask for a retry. The text getters report
 * the state the widgets are in, whether or not the card is on screen.
 */
#include "overview/OverviewSections.h"

#include "ui/ChartPalette.h"
#include "platform/Symbols.h"
#include "shell/DetailSelection.h"
#include "stats/MetricDrill.h"
#include "overview/OverviewTexts.h"
#include "overview/StatTileView.h"
#include "platform/Theme.h"
#include "ui/Banner.h"
#include "ui/Kit.h"
#include "ui/Spinner.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The text is fixed when the banner is built here; the cards replace the banner when a failure
// brings another text.
Banner *errorBanner(const QString &message, QWidget *parent, std::function<void()> retry)
{
    auto *banner = new Banner(message, QStringLiteral("exclamationmark.triangle.fill"), theme::color(ThemeColor::Red),
                              std::move(retry), parent);
    banner->setObjectName(QStringLiteral("cardError"));
    return banner;
}

//! A card's message line: a small spinner beside the text, turned while the card's data is
//! fetched; the text alone says why there are no numbers otherwise.
QWidget *messageRow(QWidget *parent, QWidget *&spinner, kit::Label *&message)
{
    // The row is the parent of both widgets it hands back, which is why the cards can hide the
    // whole line through the message's parentWidget().
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    spinner = new Spinner(16, row);
    line->addWidget(spinner, 0, Qt::AlignVCenter);
    message = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, row)->wrapping();
    line->addWidget(message, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

OverviewSectionHeader::OverviewSectionHeader(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sectionHeader"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(20, 10, 20, 10);
    m_row->setSpacing(12);
    m_title = kit::label(title, TextStyle::Title3, ThemeColor::TextPrimary, this);
    m_title->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
    m_row->addWidget(m_title);
    m_row->addStretch(1);
    column->addLayout(m_row);
    column->addWidget(kit::divider(Qt::Horizontal, this));
}

QString OverviewSectionHeader::title() const
{
    return m_title->text();
}

void OverviewSectionHeader::setTitle(const QString &title)
{
    if (title != m_title->text())
        m_title->setText(title);
}

// Without a handler no link appears. The button goes in after the stretch, which pushes it to the
// trailing edge. A call with a handler adds a new button and leaves an earlier one in the row,
// with m_link pointing to the newest.
void OverviewSectionHeader::setLink(const QString &link, std::function<void()> open)
{
    if (!open)
        return;
    m_link = new kit::LinkButton(QStringLiteral("Open ") + link, this);
    m_link->setFont(theme::font(TextStyle::Body));
    connect(m_link, &QPushButton::clicked, this, [open = std::move(open)] { open(); });
    m_row->addWidget(m_link);
}

ActionsSummaryCard::ActionsSummaryCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("actionsSummary"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_banner = errorBanner(QString(), this, [this] { Q_EMIT retryRequested(); });
    m_banner->hide();
    m_column->addWidget(m_banner);
    m_column->addWidget(messageRow(this, m_spinner, m_message));
    m_tiles = new TileGrid(this);
    m_column->addWidget(m_tiles);
    m_attentionHeading = kit::label(QString(), TextStyle::Headline, ThemeColor::TextPrimary, this);
    m_column->addWidget(m_attentionHeading);
    m_attention = new QWidget(this);
    auto *list = new QVBoxLayout(m_attention);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(6);
    m_column->addWidget(m_attention);
    // Must exist before the setContent() below, which already sets its opacity.
    m_fade = std::make_unique<kit::AnimatedFade>(this);
    // Brings the new card into its "unavailable" state by the same path as later changes. m_filled
    // is still false, so the call is not skipped even though the arguments may equal the members'
    // first values.
    setContent(std::nullopt, MetricsWindow{});
}

ActionsSummaryCard::~ActionsSummaryCard() = default;

void ActionsSummaryCard::setContent(const std::optional<ActionsCardContent> &content, const MetricsWindow &window)
{
    // Told at every change of the store, mostly of what it already shows.
    if (m_filled && content == m_content && window == m_window)
        return;
    m_filled = true;
    m_content = content;
    m_window = window;
    // Numbers need both a history and runs in it. An error counts as a failure only without a
    // history; with one, the cached numbers stay and no banner shows.
    const bool ready = content && content->hasHistory && content->hasRuns;
    const bool failed = content && !content->hasHistory && content->error;
    // The same failure keeps its banner, so repeated updates do not rebuild it. Another text
    // replaces the widget: deleting it also takes it out of the layout, and the new one goes in at
    // index 0 to stay above the message line.
    if (failed && m_banner->message() != summarycards::actionsErrorText(*content->error)) {
        delete m_banner;
        m_banner = errorBanner(summarycards::actionsErrorText(*content->error), this, [this] { Q_EMIT retryRequested(); });
        m_column->insertWidget(0, m_banner);
    }
    m_banner->setVisible(failed);
    QString message;
    // No history and no error is read as a first fetch under way; this is the one state that shows
    // the spinner.
    const bool fetching = content && !content->hasHistory && !content->error;
    if (!content)
        message = summarycards::unavailableText(QStringLiteral("CI numbers"));
    else if (fetching)
        message = summarycards::fetchingRunsText();
    else if (content->workingOut)
        message = overviewtext::computingNotice(window);
    else if (content->hasHistory && !content->hasRuns)
        message = summarycards::noRunsText(window);
    m_message->setText(message);
    // Hides the whole row rather than the label alone, so that an empty message leaves no gap in
    // the column.
    m_message->parentWidget()->setVisible(!message.isEmpty());
    m_spinner->setVisible(fetching);
    // The cached numbers stay readable while the sync brings newer ones.
    m_fade->fadeTo(content && content->hasHistory && content->syncing ? 0.5 : 1.0);
    // The tiles are emptied as well as hidden, so old numbers are not kept behind a message.
    m_tiles->setTiles(ready ? content->tiles : QList<StatTile>{});
    m_tiles->setVisible(ready);

    const bool attention = ready && !content->attention.isEmpty();
    m_attentionHeading->setVisible(attention);
    m_attention->setVisible(attention);
    // The list is cut at attentionShown, while the heading below is given the full number. Were
    // the limit 3, seven workflows would give a heading for 7 above three links.
    const qsizetype shown = attention ? std::min(content->attention.size(), summarycards::attentionShown) : 0;
    // Links are removed from the end only, so the index each remaining link captured still matches
    // its place in the list.
    while (m_attentionItems.size() > shown)
        delete m_attentionItems.takeLast();
    // Kept in step with the links by index. A click looks the id up at that moment, so a reused
    // link opens the workflow it shows now, not the one it was made for.
    m_attentionIds = attention ? content->attentionWorkflowIds.mid(0, shown) : QStringList{};
    if (!attention)
        return;
    m_attentionHeading->setText(summarycards::attentionHeading(content->attention.size()));
    for (qsizetype i = 0; i < shown; ++i) {
        // Since i rises by one and a missing link is added at once, the list is never more than
        // one short here.
        if (i == m_attentionItems.size()) {
            auto *item = new kit::LinkButton(QString(), m_attention);
            connect(item, &QPushButton::clicked, this, [this, i] { Q_EMIT workflowChosen(m_attentionIds.value(i)); });
            m_attention->layout()->addWidget(item);
            m_attentionItems.append(item);
        }
        // The comparison uses the text as kit::buttonText() makes it, not the raw entry, and
        // spares the link a needless change.
        if (m_attentionItems[i]->text() != kit::buttonText(content->attention[i]))
            m_attentionItems[i]->setText(content->attention[i]);
    }
}

QString ActionsSummaryCard::message() const
{
    // isVisibleTo() asks whether the label would show if the card did, so the answer also holds
    // while the card itself is hidden or on another page.
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

bool ActionsSummaryCard::showsSpinner() const
{
    return m_spinner->isVisibleTo(this);
}

double ActionsSummaryCard::opacity() const
{
    // The value the fade is heading for, not the one in the middle of the animation.
    return m_fade->target();
}

InvestmentsSummaryCard::InvestmentsSummaryCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("investmentsSummary"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_banner = errorBanner(QString(), this, [this] { Q_EMIT retryRequested(); });
    m_banner->hide();
    column->addWidget(m_banner);
    // Its texts side by side, the count of completed issues first and a little heavier.
    m_summary = new QWidget(this);
    auto *summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(6);
    // Three labels are made once and refilled by setContent(); a summary with fewer texts hides
    // the rest.
    for (int i = 0; i < 3; ++i) {
        kit::Label *text = kit::label(QString(), TextStyle::Callout, ThemeColor::TextPrimary, m_summary);
        if (i == 0)
            text->setFont(theme::font(TextStyle::Callout, QFont::Medium));
        summary->addWidget(text);
        m_summaryTexts.append(text);
    }
    summary->addStretch(1);
    column->addWidget(m_summary);
    column->addWidget(messageRow(this, m_spinner, m_message));
    m_rows = new QWidget(this);
    auto *rows = new QGridLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(12);
    rows->setVerticalSpacing(4);
    rows->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_rows);
    m_fade = std::make_unique<kit::AnimatedFade>(this);
    // The fade and the rows' grid must exist by now, as this first call uses both.
    setContent(std::nullopt, MetricsWindow{});
}

InvestmentsSummaryCard::~InvestmentsSummaryCard() = default;

void InvestmentsSummaryCard::setContent(const std::optional<InvestmentsCardContent> &content, const MetricsWindow &window)
{
    // Told at every sync and change of settings, mostly of what it already shows.
    if (m_filled && content == m_content && window == m_window)
        return;
    m_filled = true;
    m_content = content;
    m_window = window;
    // With a cached history an error shows no banner, as in the other card.
    const bool failed = content && !content->hasHistory && content->error;
    if (failed && m_banner->message() != summarycards::investmentsErrorText(*content->error)) {
        // The column is not kept as a member; the cast holds because the constructor installs a
        // QVBoxLayout.
        auto *layout = static_cast<QVBoxLayout *>(this->layout());
        delete m_banner;
        m_banner = errorBanner(summarycards::investmentsErrorText(*content->error), this,
                               [this] { Q_EMIT retryRequested(); });
        layout->insertWidget(0, m_banner);
    }
    m_banner->setVisible(failed);
    // A history is enough to be ready, even with nothing completed: the message then says so, and
    // the summary stays visible beside it.
    const bool ready = content && content->hasHistory;
    QString message;
    const bool fetching = content && !content->hasHistory && !content->error;
    if (!content)
        message = summarycards::unavailableText(QStringLiteral("Investment numbers"));
    else if (fetching)
        message = summarycards::fetchingIssuesText(window);
    else if (ready && content->completed < 1)
        message = QStringLiteral("Nothing completed in the window.");
    m_message->setText(message);
    m_message->parentWidget()->setVisible(!message.isEmpty());
    m_spinner->setVisible(fetching);
    // The numbers of the cached history stay readable while the sync brings newer ones.
    m_fade->fadeTo(ready && content->syncing ? 0.5 : 1.0);
    m_summary->setVisible(ready);
    // Past the end value() gives an empty string. With two texts the third label is therefore
    // emptied and hidden, and summaryText() leaves it out.
    const QStringList texts = ready ? summarycards::investmentsSummary(*content) : QStringList();
    for (qsizetype i = 0; i < m_summaryTexts.size(); ++i) {
        m_summaryTexts.at(i)->setText(texts.value(i));
        m_summaryTexts.at(i)->setHidden(i >= texts.size());
    }

    // The rows are filled in place; only a change of their count places them again.
    QList<const InvestmentRow *> shown;
    // Rows with a count below 1 are left out. The pointers lead into the content passed in and are
    // used only during this call.
    if (ready)
        for (const InvestmentRow &row : content->rows)
            if (row.count >= 1)
                shown.append(&row);
    // Taken before the list is changed, as both sizes are equal afterwards. Going from five rows
    // to three deletes the last two, refills the other three and sets this flag; five to five only
    // refills.
    const bool recount = shown.size() != m_shareRows.size();
    while (m_shareRows.size() > shown.size())
        delete m_shareRows.takeLast();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i < m_shareRows.size()) {
            m_shareRows[i]->setRow(*shown[i], content->completed);
            continue;
        }
        auto *button = new InvestmentShareRow(*shown[i], content->completed, m_rows);
        // A row made after setAddOpenElsewhere() gets the stored handler here; the rows that
        // existed then were given it there.
        button->setAddOpenElsewhere(m_addOpenElsewhere);
        // The drill is read from the button at the click, because setRow() may have given it
        // another row since it was made.
        connect(button, &QAbstractButton::clicked, this, [this, button] { Q_EMIT drillChosen(button->row().drill); });
        m_shareRows.append(button);
    }
    if (recount) {
        // Zero never equals a computed column count, which is at least 1, so placeRows() cannot
        // return early although the width is unchanged.
        m_columns = 0;
        placeRows();
    }
}

void InvestmentsSummaryCard::setAddOpenElsewhere(std::function<void(QMenu &, const DetailSelection &)> add)
{
    m_addOpenElsewhere = std::move(add);
    for (InvestmentShareRow *row : std::as_const(m_shareRows))
        row->setAddOpenElsewhere(m_addOpenElsewhere);
}

void InvestmentsSummaryCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRows();
}

// Lays the rows out in as many columns of at least 300 as the width holds. Each column but the
// last also needs 12 of spacing, hence the 12 added to the width: 612 gives 624 / 312 = 2 columns,
// 611 gives only 1. Below 300 one column remains. Resizing calls this often, so an unchanged count
// returns at once.
void InvestmentsSummaryCard::placeRows()
{
    constexpr int minimumColumn = 300;
    constexpr int spacing = 12;
    const int columns = std::max(1, (width() + spacing) / (minimumColumn + spacing));
    if (columns == m_columns)
        return;
    m_columns = columns;
    auto *grid = static_cast<QGridLayout *>(m_rows->layout());
    // The rows leave their old cells before they get new ones. QGridLayout does not lower its
    // column count afterwards, which is why the last loop also sets the stretch of columns no
    // longer used back to 0.
    for (InvestmentShareRow *row : std::as_const(m_shareRows))
        grid->removeWidget(row);
    for (qsizetype i = 0; i < m_shareRows.size(); ++i)
        grid->addWidget(m_shareRows.at(i), int(i / columns), int(i % columns));
    // The columns share the width; the count of them keeps each at least the minimum.
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnStretch(c, c < columns ? 1 : 0);
}

namespace {

// These measures are shared by sizeHint(), nameRect() and paintEvent(), which must add up the same
// parts; a change made in only one of them makes the name overlap the count or be cut too early.
constexpr int swatchSize = 12;
constexpr int rowGap = 8;
constexpr int shareFrame = 44;
constexpr int insetV = 6;
constexpr int insetH = 8;

// Used both to measure and to draw the count, so the space kept for it fits what is painted.
QFont digitsFont()
{
    QFont digits = kit::withMonospacedDigits(theme::font(TextStyle::Body));
    return digits;
}

QFont chevronFont()
{
    return theme::font(TextStyle::Caption, QFont::DemiBold);
}

} // namespace

InvestmentShareRow::InvestmentShareRow(const InvestmentRow &row, qint64 completed, QWidget *parent)
    : QAbstractButton(parent)
    , m_row(row)
    , m_share(summarycards::investmentShare(row, completed))
{
    // The painted name comes from m_row; the button's own text is kept equal to it here and in
    // setRow().
    setText(row.name);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Compares the share as well as the row, because the same row has another share when the total
// changes: 5 of 10 is a half, 5 of 20 a quarter.
void InvestmentShareRow::setRow(const InvestmentRow &row, qint64 completed)
{
    QString share = summarycards::investmentShare(row, completed);
    if (row == m_row && share == m_share)
        return;
    // Must be read before m_row changes, since sizeHint() measures m_row. The layout is told only
    // if the size really differs, while the repaint is always asked for.
    const QSize before = sizeHint();
    m_row = row;
    m_share = std::move(share);
    if (text() != row.name)
        setText(row.name);
    if (sizeHint() != before)
        updateGeometry();
    update();
}

QColor InvestmentShareRow::swatchColor() const
{
    // No slot, a negative one or one past the palette all get the neutral colour.
    const bool inPalette = m_row.slot && *m_row.slot >= 0 && *m_row.slot < chart::kPaletteSize;
    return inPalette ? chart::paletteColor(*m_row.slot) : chart::neutralColor();
}

// The caller owns the menu. Without a handler it comes back empty, and contextMenuEvent() then
// shows nothing.
std::unique_ptr<QMenu> InvestmentShareRow::contextMenu() const
{
    auto menu = std::make_unique<QMenu>();
    if (m_addOpenElsewhere)
        m_addOpenElsewhere(*menu, MetricDrillSelection{m_row.drill});
    return menu;
}

QSize InvestmentShareRow::sizeHint() const
{
    const QFontMetrics name(font());
    const QFontMetrics digits(digitsFont());
    const int chevron = QFontMetrics(chevronFont()).height();
    // The fixed parts add up to 112. A name 100 wide, a count of 16 and a chevron of 14 give 242,
    // at which nameRect() leaves 108 for the name: the second gap before the count is spare room.
    const int width = insetH + swatchSize + rowGap + name.horizontalAdvance(m_row.name) + rowGap + rowGap
        + digits.horizontalAdvance(QString::number(m_row.count)) + rowGap + shareFrame + rowGap + chevron + insetH;
    return {width, std::max({name.height(), digits.height(), swatchSize}) + 2 * insetV};
}

QRect InvestmentShareRow::nameRect() const
{
    const QRect inner = rect().adjusted(insetH, insetV, -insetH, -insetV);
    const int chevron = QFontMetrics(chevronFont()).height();
    const int countWidth = QFontMetrics(digitsFont()).horizontalAdvance(QString::number(m_row.count));
    // QRect::right() is the last pixel inside, so 1 is added to get the edge. At a width of 242
    // with a chevron of 14 and a count of 16, this gives 136, and the name starts at 28. In a very
    // narrow row the width stops at 0 instead of going negative.
    const int right = inner.right() + 1 - chevron - rowGap - shareFrame - rowGap - countWidth - rowGap;
    const int left = inner.left() + swatchSize + rowGap;
    return {left, inner.top(), std::max(0, right - left), inner.height()};
}

bool InvestmentShareRow::nameIsCut() const
{
    return QFontMetrics(font()).horizontalAdvance(m_row.name) > nameRect().width();
}

bool InvestmentShareRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QRect name = nameRect();
        // The tooltip appears only over a name that is cut short, as it would otherwise repeat
        // what can be read. Passing the name's rectangle makes Qt hide it once the mouse leaves
        // that area.
        if (nameIsCut() && name.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), m_row.name, this, name);
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void InvestmentShareRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = theme::color(ThemeColor::TextQuaternary);
    // Scales the colour's own alpha instead of replacing it, so a theme colour that is already
    // translucent gets fainter still.
    background.setAlphaF(background.alphaF() * 0.35);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);

    const QRect inner = rect().adjusted(insetH, insetV, -insetH, -insetV);
    painter.setBrush(swatchColor());
    // center() rounds down when the height is even, and the 1 makes up for it: with the inner area
    // from 6 to 24 it gives 14, so the swatch starts at 9 and ends at 21, with 3 left on both
    // sides.
    painter.drawRoundedRect(QRectF(inner.left(), inner.center().y() - swatchSize / 2 + 1, swatchSize, swatchSize), 3, 3);

    // From the trailing edge: the chevron, the share in its frame, the count; the name in what
    // they leave (nameRect).
    const int chevron = QFontMetrics(chevronFont()).height();
    const qreal ratio = devicePixelRatioF();
    // Moves left as each part is drawn, taking the same steps as nameRect().
    int right = inner.right() + 1 - chevron;
    painter.drawPixmap(QPoint(right, inner.center().y() - chevron / 2 + 1),
                       Symbols::pixmap(u"chevron.right", theme::color(ThemeColor::TextTertiary), QSize(chevron, chevron), ratio));
    right -= rowGap;
    painter.setFont(digitsFont());
    painter.setPen(theme::color(ThemeColor::TextSecondary));
    const QRect share(right - shareFrame, inner.top(), shareFrame, inner.height());
    painter.drawText(share, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_share);
    right = share.left() - rowGap;
    const QString count = QString::number(m_row.count);
    // The digits font is still set on the painter, so this width is the one nameRect() reserved.
    const int countWidth = painter.fontMetrics().horizontalAdvance(count);
    painter.drawText(QRect(right - countWidth, inner.top(), countWidth, inner.height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, count);

    // The font must be switched before the name is shortened below, because elidedText() measures
    // with the painter's current font.
    painter.setFont(font());
    painter.setPen(theme::color(ThemeColor::TextPrimary));
    const QRect name = nameRect();
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_row.name, Qt::ElideRight, name.width()));
}

void InvestmentShareRow::contextMenuEvent(QContextMenuEvent *event)
{
    // exec() blocks until the menu closes, so the menu lives long enough in this scope. The event
    // is accepted even when there is nothing to show, which keeps it from going on to the parent
    // widget.
    const std::unique_ptr<QMenu> menu = contextMenu();
    if (!menu->isEmpty())
        menu->exec(event->globalPos());
    event->accept();
}

QString InvestmentsSummaryCard::message() const
{
    // Empty when the message line is hidden, judged relative to the card as in the other card.
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

bool InvestmentsSummaryCard::showsSpinner() const
{
    return m_spinner->isVisibleTo(this);
}

double InvestmentsSummaryCard::opacity() const
{
    return m_fade->target();
}

QString InvestmentsSummaryCard::summaryText() const
{
    // The summary is hidden as a whole while there is no history; otherwise the labels that
    // setContent() left visible are joined by spaces in their order.
    if (!m_summary->isVisibleTo(this))
        return {};
    QStringList texts;
    for (const kit::Label *text : m_summaryTexts)
        if (!text->isHidden())
            texts.append(text->text());
    return texts.join(QLatin1Char(' '));
}
