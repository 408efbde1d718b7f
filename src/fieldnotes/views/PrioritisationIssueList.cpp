/*
 * Shows issue rows as a list that is exactly as tall as its contents, so the surrounding page does
 * the scrolling. The model hands out rows and words their trailing date, the delegate measures and
 * paints them, and the list puts both together with menus, opening and timed refreshes. Measuring,
 * painting and tooltips go through the same width, font and line-breaking helpers, so a change to
 * the layout belongs in those helpers rather than in one caller. New rows go into the model first,
 * then the dates are refreshed, then the height is fitted.
 */
#include "fieldnotes/views/PrioritisationIssueList.h"

#include "storage/HideableRow.h"
#include "storage/HiddenStore.h"

#include "ui/KeptText.h"
#include "ui/Kit.h"
#include "ui/AvatarCache.h"
#include "ui/AvatarStack.h"
#include "ui/PageScrollArea.h"
#include "ui/ScrollBars.h"
#include "ui/TextLines.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QMenu>
#include <QPainter>

#include <QLocale>
#include <QTimeZone>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace fieldnotes {

QVariant PrioritisationIssueModel::data(const QModelIndex &index, int role) const
{
    const PrioritisationIssueRow *row = rowAt(index);
    if (!row)
        return {};
    if (role == Qt::DisplayRole)
        return row->title;
    if (role == TrailingRole)
        return trailingText(*row);
    if (role == Qt::ToolTipRole) {
        // An opening date wins over `trailingHelp`. A row with neither gives an invalid QVariant,
        // which helpEvent() reads as an empty string.
        if (row->opened)
            return QStringLiteral("Opened ") + relative::helpText(*row->opened, QTimeZone::systemTimeZone(), QLocale());
        return row->trailingHelp.isEmpty() ? QVariant() : QVariant(row->trailingHelp);
    }
    return {};
}

// Worded afresh at each call instead of being stored in the row, so a new "now" in the model and a
// repaint are enough to update the dates on screen.
QString PrioritisationIssueModel::trailingText(const PrioritisationIssueRow &row) const
{
    return row.opened ? m_dates.text(*row.opened) : row.trailing;
}

namespace {

// A shipped row's measures, in points.
constexpr int barWidth = 4;
constexpr int barGap = 10;
constexpr int facesGap = 6;
constexpr int shippedInset = 5;

// Decided by the row's own fields, not by the list's Kind. Such a row has a height of its own,
// while a Hideable list counts `rowHeight` for each row and tells Qt that all sizes are equal, so
// rows given to a Hideable list must have neither a bar nor more than one title line.
bool isShipped(const PrioritisationIssueRow &row)
{
    return row.bar.has_value() || row.titleLines > 1;
}

//! The width of the overlapping pictures of `row`, as AvatarStack draws them.
int facesWidth(const PrioritisationIssueRow &row)
{
    return AvatarStack::facesWidth(row.people.size(), row.avatarSize);
}

//! The room between the pictures and what stands before them: less in a shipped row, whose texts
//! are set closer, than the trailing date of the other lists has.
int facesGapOf(const PrioritisationIssueRow &row)
{
    return isShipped(row) ? facesGap : 10;
}

//! The room the title and caption of `row` have in `rect`: beside its bar and pictures, before its
//! trailing text.
int textWidthIn(const PrioritisationIssueRow &row, const QRect &rect, const QString &trailing)
{
    int width = rect.width();
    if (row.bar)
        width -= barWidth + barGap;
    // A width of zero stands for no pictures, and then their gap is not taken off either.
    if (const int faces = facesWidth(row))
        width -= faces + facesGapOf(row);
    const int trailingWidth
        = trailing.isEmpty() ? 0 : keptext::advance(PrioritisationIssueDelegate::trailingFont(row), trailing);
    // For example, a plain row 300 wide with 40 of pictures and 50 of trailing text leaves 300 -
    // (40 + 10) - (50 + 10) = 190. Where the parts need more than the row has, the room is 0,
    // never negative.
    return std::max(0, width - (trailingWidth ? trailingWidth + 10 : 0));
}

//! The room the texts of a shipped row have in a row `width` wide.
int textWidthOf(const PrioritisationIssueRow &row, int width)
{
    const int faces = facesWidth(row);
    // A row 400 wide with a bar and 40 of pictures leaves 400 - 14 - 46 = 340.
    return std::max(0, width - (row.bar ? barWidth + barGap : 0) - (faces ? faces + facesGap : 0));
}

} // namespace

// The view is also the QObject parent and so deletes the delegate. `hidden` is read at each paint
// and must outlive it.
PrioritisationIssueDelegate::PrioritisationIssueDelegate(const HiddenStore &hidden, QAbstractItemView *view, AvatarCache *avatars)
    : QStyledItemDelegate(view)
    , m_hidden(hidden)
    , m_view(view)
    , m_avatars(avatars)
{
}

// Gives the title as the lines to draw, already cut to `width`. heightOf() counts these lines,
// paint() draws them and cutText() looks for an ellipsis in the last one.
QStringList PrioritisationIssueDelegate::titleLines(const PrioritisationIssueRow &row, int width)
{
    const QFont font = theme::font(row.titleStyle);
    if (row.titleLines <= 1)
        return {QFontMetrics(font).elidedText(row.title, Qt::ElideRight, std::max(0, width))};
    // Each row's lines are asked for at every paint and measure: wrapping lays the title out, so
    // they are kept per title, room and font.
    struct Key
    {
        QString title;
        int width;
        int lines;
        QFont font;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const noexcept { return qHashMulti(0, key.title, key.width, key.lines, key.font); }
    };
    // One store per thread, shared by all delegates on it, so no lock is needed.
    thread_local std::unordered_map<Key, QStringList, KeyHash> kept;
    Key key{row.title, width, row.titleLines, font};
    if (const auto found = kept.find(key); found != kept.end())
        return found->second;
    // Bounds the memory by dropping everything at once. Lists returned earlier are copies and stay
    // valid.
    if (kept.size() >= 4096)
        kept.clear();
    // The wrapping reads `row` and `font` rather than `key`, so moving the key in the same call
    // cannot empty its input.
    return kept.emplace(std::move(key), textlines::wrapped(row.title, font, width, row.titleLines)).first->second;
}

// Static, so that sizeHint() and the list's fitHeight() get the same figure for the same row and
// width. Two title lines spaced 18 with a caption 14 high make 36 + 2 + 14 = 52, and with both
// insets 62. Pictures 60 high would outgrow the texts and make it 70.
int PrioritisationIssueDelegate::heightOf(const PrioritisationIssueRow &row, int width)
{
    if (!isShipped(row))
        return rowHeight;
    const int title = int(titleLines(row, textWidthOf(row, width)).size()) * QFontMetrics(theme::font(row.titleStyle)).lineSpacing();
    const int caption = QFontMetrics(theme::font(row.captionStyle)).height();
    return 2 * shippedInset + std::max(title + 2 + caption, row.people.isEmpty() ? 0 : row.avatarSize);
}

void PrioritisationIssueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const PrioritisationIssueModel *>(index.model());
    const PrioritisationIssueRow *row = model ? model->rowAt(index) : nullptr;
    if (!row)
        return;
    painter->save();
    // The opacity holds until restore(), so bar, pictures and texts of a hidden row all dim
    // together.
    if (m_hidden.isHidden(row->id))
        painter->setOpacity(HideableRow::hiddenOpacity);
    const bool shipped = isShipped(*row);
    QRect area = option.rect.adjusted(0, shipped ? shippedInset : 2, 0, shipped ? -shippedInset : -2);
    if (row->bar) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(*row->bar);
        painter->drawRoundedRect(QRectF(area.left(), area.top(), barWidth, area.height()), 2, 2);
        // setLeft() moves only the left edge: the area gets narrower and its right edge stays for
        // the pictures and the trailing text.
        area.setLeft(area.left() + barWidth + barGap);
    }
    if (const int faces = facesWidth(*row)) {
        QList<AvatarStack::Face> shown;
        // Pictures are matched to people by position, which works only if there is one for each.
        // Otherwise the whole list is passed over and each login is looked up through
        // `m_pictureOf`. In a matching list, an invalid URL means no picture, without a lookup.
        const bool given = row->pictures.size() == row->people.size();
        for (qsizetype i = 0; i < row->people.size(); ++i) {
            const QString &login = row->people.at(i);
            std::optional<QUrl> picture;
            if (given && row->pictures.at(i).isValid())
                picture = row->pictures.at(i);
            else if (!given && m_pictureOf)
                picture = m_pictureOf(login);
            shown.append({login, std::nullopt, picture});
        }
        // QRect::right() is the last pixel inside, hence the + 1. In an area from 0 to 299, 40 of
        // pictures start at 260 and end flush with the edge. With a gap of 10, the area's right
        // edge then becomes 249, which leaves 250 for the texts.
        AvatarStack::paintFaces(painter, QRectF(area.right() + 1 - faces, area.top(), faces, row->avatarSize), shown,
                                row->avatarSize, m_avatars);
        area.setRight(area.right() - faces - facesGapOf(*row));
    }
    const QString trailing = model->trailingText(*row);
    const QFont trailingFont = PrioritisationIssueDelegate::trailingFont(*row);
    const int trailingWidth = trailing.isEmpty() ? 0 : keptext::advance(trailingFont, trailing);
    // Measured from the full `option.rect`, since textWidthIn() takes off the bar and pictures
    // itself. Passing the narrowed `area` would take them off twice.
    const int textWidth = textWidthIn(*row, option.rect, trailing);

    const QFont titleFont = theme::font(row->titleStyle);
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    painter->setPen(theme::color(row->titleColor));
    int y = area.top();
    for (const QString &line : titleLines(*row, textWidth)) {
        keptext::draw(*painter, QRect(area.left(), y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line,
                      Qt::ElideNone);
        y += titleMetrics.lineSpacing();
    }

    const QFont captionFont = theme::font(row->captionStyle);
    const QFontMetrics captionMetrics(captionFont);
    painter->setFont(captionFont);
    painter->setPen(theme::color(ThemeColor::TextSecondary));
    // After the loop `y` is a whole line spacing below the top of the last line. Stepping back and
    // adding the font height leaves out the leading under that line: two lines from 5, spaced 18
    // and 15 high, end with `y` at 41, and the caption starts at 41 - 18 + 15 + 2 = 40.
    const QRect captionRect(area.left(), y - titleMetrics.lineSpacing() + titleMetrics.height() + 2, textWidth,
                            captionMetrics.height());
    keptext::draw(*painter, captionRect, Qt::AlignLeft | Qt::AlignVCenter, row->caption);

    if (trailingWidth) {
        painter->setFont(trailingFont);
        painter->setPen(theme::color(row->trailingColor));
        // Stands level with the first title line, its last pixel on the area's right edge: with
        // that edge at 249 and a width of 50 it covers 200 to 249.
        keptext::draw(*painter, QRect(area.right() - trailingWidth + 1, area.top(), trailingWidth, QFontMetrics(trailingFont).height()),
                      Qt::AlignRight | Qt::AlignTop, trailing, Qt::ElideNone);
    }
    painter->restore();
}

// Returns the full title and caption if either is cut in `rect`, and an empty string if both fit.
// `rect` has to be the row's whole rectangle, as in paint(), or the two would disagree on the
// width.
QString PrioritisationIssueDelegate::cutText(const PrioritisationIssueRow &row, const QString &trailing, const QRect &rect)
{
    const int width = textWidthIn(row, rect, trailing);
    const QStringList lines = titleLines(row, width);
    // A cut shows as a closing ellipsis that the title itself does not have. A title that yields
    // no line at all counts as cut too.
    const bool titleCut = !row.title.isEmpty()
                          && (lines.isEmpty() || (lines.last().endsWith(u'…') && !row.title.endsWith(u'…')));
    const bool captionCut = keptext::advance(theme::font(row.captionStyle), row.caption) > width;
    if (!titleCut && !captionCut)
        return {};
    return row.caption.isEmpty() ? row.title : row.title + u'\n' + row.caption;
}

bool PrioritisationIssueDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                            const QModelIndex &index)
{
    const auto *model = qobject_cast<const PrioritisationIssueModel *>(index.model());
    const PrioritisationIssueRow *row = model ? model->rowAt(index) : nullptr;
    if (event->type() != QEvent::ToolTip || !row)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString cut = cutText(*row, model->trailingText(*row), option.rect);
    if (cut.isEmpty())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString help = index.data(Qt::ToolTipRole).toString();
    // The row's own help goes below the cut text, so the opening date is still shown. Passing the
    // row's rectangle makes Qt hide the tip once the mouse leaves the row.
    QToolTip::showText(event->globalPos(), help.isEmpty() ? cut : cut + u'\n' + help, view->viewport(), option.rect);
    return true;
}

// Used for measuring as well as drawing, because digits of equal width can change how wide the
// text is.
QFont PrioritisationIssueDelegate::trailingFont(const PrioritisationIssueRow &row)
{
    const QFont font = theme::font(row.trailingStyle);
    return row.trailingDigitsAligned ? kit::withMonospacedDigits(font) : font;
}

QSize PrioritisationIssueDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const PrioritisationIssueModel *>(index.model());
    const PrioritisationIssueRow *row = model ? model->rowAt(index) : nullptr;
    if (!row)
        return {0, rowHeight};
    // The option may come without a width, and a shipped row's height depends on it, so the
    // viewport's width stands in.
    const int width = option.rect.width() > 0 ? option.rect.width() : (m_view ? m_view->viewport()->width() : 0);
    return {0, heightOf(*row, width)};
}

PrioritisationIssueList::PrioritisationIssueList(HiddenStore &hidden, std::function<void(const DetailSelection &)> open,
                                                 MenuItems openElsewhere, QWidget *parent, Kind kind, AvatarCache *avatars)
    : QListView(parent)
    , m_kind(kind)
    , m_hidden(hidden)
    , m_open(std::move(open))
    , m_openElsewhere(std::move(openElsewhere))
{
    pagescroll::reachEndsByKey(this);
    // The platform's bar paints its groove as a gradient at every scroll and jump.
    kit::flatScrollBars(this);
    // Has to come before the connection to selectionModel() below, since setModel() installs a new
    // selection model.
    setModel(&m_model);
    m_delegate = new PrioritisationIssueDelegate(hidden, this, avatars);
    // The view does not take ownership here; the delegate lives as long as the list because the
    // list is its parent.
    setItemDelegate(m_delegate);
    // As tall as its rows: the page scrolls, never the list inside it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_model.setNow(relative::now());
    // Fires once per start. refreshDates() starts it again with an interval that suits the age of
    // the date.
    m_dates.setSingleShot(true);
    connect(&m_dates, &QTimer::timeout, this, &PrioritisationIssueList::refreshDates);
    // A shipped row is as tall as its title needs, which the width decides.
    setUniformItemSizes(kind == Kind::Hideable);
    if (kind == Kind::Shipped)
        setResizeMode(QListView::Adjust);
    if (avatars)
        connect(avatars, &AvatarCache::loaded, viewport(), qOverload<>(&QWidget::update));
    setFrameShape(QFrame::NoFrame);
    // Keys still move the current index without a selection, which the connection to
    // currentChanged below relies on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);
    viewport()->setAutoFillBackground(false);
    setMouseTracking(true);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (const PrioritisationIssueRow *row = m_model.rowAt(index); row && m_open)
            m_open(row->destination);
    });
    connect(this, &QListView::activated, this, [this](const QModelIndex &index) {
        if (const PrioritisationIssueRow *row = m_model.rowAt(index); row && m_open)
            m_open(row->destination);
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The shipped cards offer no menu and no way to hide an issue.
        if (m_kind == Kind::Shipped)
            return;
        const PrioritisationIssueRow *row = m_model.rowAt(indexAt(at));
        if (!row)
            return;
        // A copy, because exec() runs an event loop in which setRows() can replace the model's
        // rows while the menu is open.
        const PrioritisationIssueRow shown = *row;
        QMenu menu(this);
        HideableRow::MenuItems elsewhere;
        // Captures the destination by value, so the entry does not depend on the row. Without
        // `m_openElsewhere` the function stays empty.
        if (m_openElsewhere)
            elsewhere = [this, destination = shown.destination](QMenu &into) { m_openElsewhere(into, destination); };
        HideableRow::addMenuItems(menu, m_hidden, shown.id, elsewhere, {},
                                  shown.url.isValid() ? std::optional(shown.url) : std::nullopt, {});
        menu.exec(viewport()->mapToGlobal(at));
    });
    // The hidden rows dim and brighten as they are hidden and shown.
    connect(&hidden, &HiddenStore::keysChanged, viewport(), qOverload<>(&QWidget::update));
    // The list does not scroll: a row the keys make current is brought into the page's sight.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            pagescroll::revealInAreas(*this, visualRect(current));
    });
}

// Pictures are looked up while painting, so a repaint is all that a new lookup needs.
void PrioritisationIssueList::setPictureOf(PrioritisationIssueDelegate::PictureOf pictureOf)
{
    m_delegate->setPictureOf(std::move(pictureOf));
    viewport()->update();
}

// Brings "now" up to date, repaints, and sets the timer for the next change of words. Also called
// whenever rows arrive or the list is shown, so the timer follows the current first row.
void PrioritisationIssueList::refreshDates()
{
    const QDateTime now = relative::now();
    m_model.setNow(now);
    viewport()->update();
    // Stopped before the checks, so a hidden list, an empty one or one whose first row has no date
    // is left without a running timer.
    m_dates.stop();
    if (!isVisible())
        return;
    // The newest date changes its words soonest; the list's rows come newest first where they
    // show how long ago, so the first row says how soon to look again.
    const PrioritisationIssueRow *first = m_model.rowAt(m_model.index(0, 0));
    if (first && first->opened)
        m_dates.start(relative::refreshInterval(*first->opened, now));
}

void PrioritisationIssueList::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    // No timer runs while the list is hidden, so the words are caught up here and the timer starts
    // again.
    refreshDates();
}

void PrioritisationIssueList::hideEvent(QHideEvent *event)
{
    QListView::hideEvent(event);
    m_dates.stop();
}

// The model takes the rows first, as both refreshDates() and fitHeight() read them from there.
void PrioritisationIssueList::setRows(QList<PrioritisationIssueRow> rows)
{
    m_model.setRows(std::move(rows));
    refreshDates();
    // A shipped row changed in place may want another height (present mode's larger fonts).
    if (m_kind == Kind::Shipped)
        scheduleDelayedItemsLayout();
    fitHeight();
}

void PrioritisationIssueList::appendRows(QList<PrioritisationIssueRow> rows)
{
    m_model.appendRows(std::move(rows));
    refreshDates();
    fitHeight();
}

// Fixes the list's height to the sum of its rows. An empty list keeps the room of one plain row.
void PrioritisationIssueList::fitHeight()
{
    const int shown = std::max(m_model.rowCount(), 1);
    if (m_kind == Kind::Hideable) {
        setFixedHeight(shown * PrioritisationIssueDelegate::rowHeight + 2 * frameWidth());
        return;
    }
    // The width inside the frame, to match the viewport width that sizeHint() falls back on. If
    // the two differed, titles could wrap differently and the list would be too short or too tall
    // for its rows.
    const int width = this->width() - 2 * frameWidth();
    int height = 0;
    for (int index = 0; index < shown; ++index) {
        const PrioritisationIssueRow *row = m_model.rowAt(m_model.index(index, 0));
        height += row ? PrioritisationIssueDelegate::heightOf(*row, width) : PrioritisationIssueDelegate::rowHeight;
    }
    setFixedHeight(height + 2 * frameWidth());
}

// fitHeight() resizes the list and so leads back here. Only a change of width passes the test
// below, so the height it sets does not start another round.
void PrioritisationIssueList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // A narrower card wraps more titles onto their second line: the rows are measured again (a
    // list flowing top to bottom keeps its rows' sizes otherwise) and the list fits them.
    if (m_kind == Kind::Shipped && event->size().width() != event->oldSize().width()) {
        scheduleDelayedItemsLayout();
        fitHeight();
    }
}

} // namespace fieldnotes
