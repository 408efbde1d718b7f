/*
 * Keeps a list's cards, works out where their texts and marks go, and paints each one from a kept
 * picture. The model makes a card when it is first asked for and remembers heights; the delegate
 * measures and paints through layouts that several delegates can share. A paint runs from the
 * delegate to the kept picture, which settles the layout and its prepared texts first and draws
 * the card only when something in it has changed. Layouts and pictures are kept by issue id, so
 * two cards with one id share an entry.
 */
#include "fieldviews/views/FieldLayoutViews.h"

#include "metrics/DurationFormat.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/AvatarStack.h"
#include "ui/ChartPalette.h"
#include "ui/ChartView.h"
#include "ui/Kit.h"
#include "ui/OutsideName.h"

#include <QHash>
#include <QHelpEvent>
#include <QMimeData>
#include <qdrawutil.h>
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QToolTip>

#include <cmath>
#include <utility>

using fieldlayoutviews::styled;
using fieldlayoutviews::withAlpha;
using fieldlayoutviews::wrapped;
using fieldlayoutviews::avatarsWidth;
using fieldlayoutviews::paintAvatars;

// --- Cards ---------------------------------------------------------------------------------------

FieldCardModel::FieldCardModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Takes cards already worked out. The maker left by an earlier lazy call is dropped, and the count
// of made cards starts at the full number of rows.
void FieldCardModel::setCards(QList<FieldCardData> cards)
{
    beginResetModel();
    m_make = nullptr;
    m_cards.clear();
    m_cards.reserve(cards.size());
    for (FieldCardData &card : cards)
        m_cards.append(std::move(card));
    m_heights.reset(m_cards.size());
    m_made = m_cards.size();
    ++m_generation;
    endResetModel();
}

// Takes only a number of rows and a maker: 5000 rows begin as 5000 empty slots with none made. The
// maker is held until the cards are next replaced, so whatever it captures must live that long.
void FieldCardModel::setCards(qsizetype count, std::function<FieldCardData(qsizetype row)> make)
{
    beginResetModel();
    m_make = std::move(make);
    m_cards.clear();
    m_cards.resize(count);
    m_heights.reset(count);
    m_made = 0;
    ++m_generation;
    endResetModel();
}

// Fills the row's slot on first asking and answers from it afterwards. The row must be within the
// model, as nothing checks it here. The reference points into the model's own list and ends with
// the next setCards(), and so the maker must not replace the cards while it runs.
const FieldCardData &FieldCardModel::card(int row) const
{
    std::optional<FieldCardData> &card = m_cards[row];
    if (!card) {
        card = m_make ? m_make(row) : FieldCardData();
        ++m_made;
    }
    return *card;
}

// Lets the kept heights decide whether `measure` has to run. The row and width they pass on are
// ignored, so the caller's function must already stand for this very row and width. A row outside
// the model is measured directly and nothing is kept for it.
int FieldCardModel::cardHeight(int row, int width, const std::function<int()> &measure) const
{
    if (row < 0 || row >= m_heights.count())
        return measure();
    return m_heights.height(row, width, [&measure](qsizetype, int) { return measure(); });
}

// Unlike cardHeight(), this hands over a measure that takes any row and width, so the kept heights
// are free to measure other rows than the one asked for.
int FieldCardModel::layoutHeight(int row, int width, const CardHeights::Measure &measure) const
{
    if (row < 0 || row >= m_heights.count())
        return measure(row, width);
    return m_heights.layoutHeight(row, width, measure);
}

int FieldCardModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is itself a card and has no rows under it.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant FieldCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    // The card is fetched before the role is looked at, so a lazy row is made by a request for any
    // role.
    const FieldCardData &card = this->card(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return kit::outsideName(card.issue.title, outside::wholeName);
    case IssueIdRole:
        return card.issue.id;
    default:
        return {};
    }
}

Qt::ItemFlags FieldCardModel::flags(const QModelIndex &index) const
{
    // Cards can be picked and dragged but are no drop targets themselves: a drop is taken by the
    // board's cell as a whole.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

QStringList FieldCardModel::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

// Writes the dragged issues' ids one to a line, which FieldBoardCell::dropEvent() splits again at
// the line breaks. Empty and repeated ids are left out, the order of the indexes is kept, and the
// caller owns the result.
QMimeData *FieldCardModel::mimeData(const QModelIndexList &indexes) const
{
    QStringList ids;
    for (const QModelIndex &index : indexes) {
        const QString id = index.data(IssueIdRole).toString();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    auto *data = new QMimeData;
    data->setText(ids.join(u'\n'));
    return data;
}

// Where everything in a card goes, in the coordinates of the rectangle given to layOut(). The chip
// lists run in step with the card's own chips, and an optional part is unset when the card has
// nothing to show there.
struct FieldCardDelegate::Parts
{
    QRectF card;
    QStringList titleLines;
    QRectF title;
    QRectF reference;
    std::optional<QRectF> badge;
    //! Chip rectangles, wrapping like a flowing row.
    QList<QRectF> chips;
    std::optional<QRectF> status;
    QString statusText;
    std::optional<QRectF> progress;
    QString progressText;
    QRectF avatars;
    // Includes the margin above the title and the one below the last row.
    double height = 0;
    //! The texts as laid out once for painting: the title's lines, the reference, the chips' texts
    //! (elided; empty for a symbol chip), the time in status and in progress.
    QList<QStaticText> titleTexts;
    QStaticText referenceText;
    QList<QStaticText> chipTexts;
    QStaticText statusStatic;
    QStaticText progressStatic;
    // prepareTexts() appends to the lists above, so a second run would double them; this flag
    // stops it.
    bool prepared = false;
};

// Delegates given the same layouts reuse each other's measuring, as a board's cells do; with none
// given, the delegate makes its own.
FieldCardDelegate::FieldCardDelegate(FieldAvatars avatars, QObject *parent, std::shared_ptr<FieldCardLayouts> layouts)
    : QStyledItemDelegate(parent)
    , m_avatars(std::move(avatars))
    , m_layouts(layouts ? std::move(layouts) : std::make_shared<FieldCardLayouts>())
{
}

// Works down the card with `y` as the top of the next row. Only the rectangle's corner and width
// are read; the height comes out of the content.
FieldCardDelegate::Parts FieldCardDelegate::layOut(const FieldCardData &card, const QRect &rect)
{
    Parts parts;
    const double inner = 10;
    const double left = rect.left() + inner;
    // A rectangle 200 wide leaves 180 for the content; one of 50 would leave 30 and is given 40
    // instead.
    const double width = std::max(40.0, double(rect.width()) - 2 * inner);
    double y = rect.top() + inner;
    const QFont body = styled(TextStyle::Body);
    const QFontMetricsF bodyMetrics(body);
    parts.titleLines = wrapped(kit::outsideName(card.issue.title, outside::wholeName), body, int(width), 3);
    // An empty title still takes up one line, so the reference below it does not slide up into its
    // place.
    parts.title = QRectF(left, y, width, bodyMetrics.height() * double(std::max<qsizetype>(1, parts.titleLines.size())));
    y = parts.title.bottom() + 6;

    const QFontMetricsF caption(styled(TextStyle::Caption));
    const double line = caption.height();
    parts.reference = QRectF(left, y, caption.horizontalAdvance(kit::outsideName(card.reference)) + 1, line);
    if (!card.signals.flags.isEmpty())
        parts.badge = QRectF(left + width - 14, y + (line - 14) / 2, 14, 14);
    y += line + 6;

    if (!card.chips.isEmpty()) {
        const QFontMetricsF small(styled(TextStyle::Caption2));
        const double chipHeight = small.height() + 4;
        double x = left;
        double rowTop = y;
        for (qsizetype i = 0; i < card.chips.size(); ++i) {
            // The 12 is a margin of 6 at each end. A text chip adds a dot of 6, a gap of 4 and its
            // text, so a text 30 wide makes a chip of 52; a symbol chip adds a square as high as
            // the text line. drawCard() and prepareTexts() repeat these distances and must change
            // with them.
            const double w = 12 + (card.chipSymbols.at(i).isEmpty() ? 6 + 4 + small.horizontalAdvance(card.chips.at(i))
                                                                    : small.height());
            // With 180 to fill, chips of 100 and 90 do not share a row: the second would start at
            // 104 and end at 194. The first chip of a row never wraps, however wide, since that
            // would only leave an empty row above it.
            if (x > left && x + w > left + width) {
                x = left;
                rowTop += chipHeight + 4;
            }
            parts.chips.append(QRectF(x, rowTop, std::min(w, width), chipHeight));
            // Moves on by the uncut width, so a chip that was cut to the row pushes the next one
            // onto a new row.
            x += w + 4;
        }
        y = rowTop + chipHeight + 6;
    }

    const QFontMetricsF small(statusFont());
    // At least 18, the size of the faces drawn in this row.
    const double rowHeight = std::max(18.0, small.height() + 2);
    double x = left;
    if (card.signals.timeInStatus) {
        parts.statusText = formatDuration(*card.signals.timeInStatus);
        parts.status = QRectF(x, y + (rowHeight - small.height() - 2) / 2, small.horizontalAdvance(parts.statusText) + 10,
                              small.height() + 2);
        x = parts.status->right() + 6;
    }
    if (card.signals.inProgress) {
        parts.progressText = formatDuration(*card.signals.inProgress);
        // A clock of 14, a gap of 3, then the text; drawCard() starts the text at the same 17.
        parts.progress = QRectF(x, y, 14 + 3 + QFontMetricsF(progressFont()).horizontalAdvance(parts.progressText), rowHeight);
        x = parts.progress->right() + 6;
    }
    const double faces = avatarsWidth(card.issue.assignees.size(), 18);
    parts.avatars = QRectF(left + width - faces, y, faces, rowHeight);
    const bool timeRow = parts.status || parts.progress || faces > 0;
    if (timeRow)
        y += rowHeight;
    else
        y -= 6; // no time row: no gap before it either
    parts.height = y + inner - rect.top();
    parts.card = QRectF(rect.left(), rect.top(), rect.width(), parts.height);
    return parts;
}

// Kept apart from layOut() because only painting needs it: a card that is merely measured never
// pays for it. The fonts must be those the layout was measured with.
void FieldCardDelegate::prepareTexts(Parts &parts, const FieldCardData &card)
{
    if (parts.prepared)
        return;
    parts.prepared = true;
    const QFont body = styled(TextStyle::Body);
    const auto prepared = [](const QString &text, const QFont &font) {
        QStaticText laid(text);
        // Without this the text's format is guessed, and a title that looks like markup would be
        // drawn as rich text.
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.prepare(QTransform(), font);
        return laid;
    };
    for (const QString &line : std::as_const(parts.titleLines))
        parts.titleTexts.append(prepared(line, body));
    parts.referenceText = prepared(kit::outsideName(card.reference), styled(TextStyle::Caption));
    const QFont chipFont = styled(TextStyle::Caption2);
    const QFontMetricsF chipMetrics(chipFont);
    // The 22 is the dot's side (16) and the end margin (6), so a chip of 52 leaves its text of 30
    // whole. A symbol chip gets an empty text to keep the two lists in step.
    for (qsizetype i = 0; i < parts.chips.size(); ++i)
        parts.chipTexts.append(card.chipSymbols.at(i).isEmpty()
                                   ? prepared(chipMetrics.elidedText(card.chips.at(i), Qt::ElideRight, parts.chips.at(i).width() - 22),
                                              chipFont)
                                   : QStaticText());
    if (parts.status)
        parts.statusStatic = prepared(parts.statusText, statusFont());
    if (parts.progress)
        parts.progressStatic = prepared(parts.progressText, progressFont());
}

QFont FieldCardDelegate::statusFont()
{
    // Measuring, preparing and drawing all ask here, so the pill always fits the text drawn in it.
    return kit::withMonospacedDigits(styled(TextStyle::Caption2, QFont::DemiBold));
}

QFont FieldCardDelegate::progressFont()
{
    return kit::withMonospacedDigits(styled(TextStyle::Caption2));
}

namespace {

// In a board's cell a card is as wide as the cell's cards are, whatever rectangle the list offers
// while it lays them out or paints, so that each card is laid out at one width.
int cardWidth(const QStyleOptionViewItem &option)
{
    // A view without a width yet is answered with the board's card width too.
    if (qobject_cast<const FieldBoardCell *>(option.widget) || option.rect.width() <= 0)
        return FieldBoardCell::kCardWidth;
    return option.rect.width();
}

} // namespace

QSize FieldCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const FieldCardModel *>(index.model());
    if (!model)
        return {FieldBoardCell::kCardWidth, 60};
    const int width = cardWidth(option);
    const int row = index.row();
    // Works out the card if need be, then rounds up, so a height of 87.2 takes 88 and its lower
    // border is not cut off. picture() rounds the same way.
    const auto measure = [this, model](qsizetype at, int w) {
        return int(std::ceil(m_layouts->height(model->card(int(at)), w)));
    };
    // While FieldBoardCell::fittedHeight() adds up its rows the model is estimating, which spares
    // making and measuring every card of a long cell.
    if (model->isEstimating())
        return {width, model->layoutHeight(row, width, measure)};
    return {width, model->cardHeight(row, width, [&measure, row, width] { return measure(row, width); })};
}

double FieldCardLayouts::height(const FieldCardData &card, int width)
{
    return parts(card, width).height;
}

// Holds what layOut() reads of a card, and the width. Anything new that moves or resizes a part
// must be added here, or an old layout is kept. Chip colours are left to the picture's own check,
// and assignees count only by number, since the faces' width depends on nothing else.
FieldCardLayouts::Look FieldCardLayouts::lookOf(const FieldCardData &card, int width)
{
    return {card.issue.title, card.reference, card.signals, card.chips, card.chipSymbols, card.issue.assignees.size(), width};
}

const FieldCardDelegate::Parts &FieldCardLayouts::paintedParts(const FieldCardData &card, int width)
{
    // Brings the entry up to date first, so the lookup below finds a current layout and the texts
    // are prepared in that one.
    parts(card, width);
    const std::shared_ptr<FieldCardDelegate::Parts> &kept = m_kept[card.issue.id].parts;
    FieldCardDelegate::prepareTexts(*kept, card);
    return *kept;
}

const FieldCardDelegate::Parts &FieldCardLayouts::parts(const FieldCardData &card, int width)
{
    Look look = lookOf(card, width);
    Kept &kept = m_kept[card.issue.id];
    if (!kept.parts || kept.look != look) {
        // A changed card gets a new object rather than new contents in the old one, since
        // picture() tells a change by the pointer. Places start at (0, 0), as the picture's do,
        // and layOut() does not read the 1000.
        kept.parts = std::make_shared<FieldCardDelegate::Parts>(FieldCardDelegate::layOut(card, QRect(0, 0, width, 1000)));
        kept.look = std::move(look);
        ++m_laidOut;
    }
    return *kept.parts;
}

namespace {

// A card's background and border: one small picture of the rounded frame, its corners kept and
// its sides stretched over the card, since drawing the smoothed outline anew for every card was most
// of a board's repaint.
void paintCardFrame(QPainter *painter, const QRectF &card)
{
    static QPixmap kept;
    static QColor keptFill;
    static QColor keptLine;
    static qreal keptRatio = 0;
    const QColor fill = theme::color(ThemeColor::WindowBackground);
    const QColor line = theme::color(ThemeColor::Separator);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    constexpr int corner = 10;
    // Two fixed corners of 10 with 2 between them to stretch, 22 in all; at a ratio of 2 the
    // pixmap is 44 pixels a side. The corners must stay larger than the outline's radius of 8, or
    // the curve would be stretched too.
    constexpr int side = 2 * corner + 2;
    if (kept.isNull() || fill != keptFill || line != keptLine || ratio != keptRatio) {
        QPixmap frame(QSize(side, side) * ratio);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter on(&frame);
        on.setRenderHint(QPainter::Antialiasing);
        on.setPen(QPen(line, 1));
        on.setBrush(fill);
        // Moved in by half a unit so that the line, 1 wide, lies wholly inside the picture.
        on.drawRoundedRect(QRectF(0, 0, side, side).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        on.end();
        kept = frame;
        keptFill = fill;
        keptLine = line;
        keptRatio = ratio;
    }
    qDrawBorderPixmap(painter, card.toAlignedRect(), QMargins(corner, corner, corner, corner), kept);
}

// `text` in `rect`, at its leading edge or centred across, and centred down, as drawText places it.
void drawIn(QPainter *painter, const QRectF &rect, const QStaticText &text, bool centred = false)
{
    const QSizeF size = text.size();
    const double x = centred ? rect.left() + (rect.width() - size.width()) / 2 : rect.left();
    painter->drawStaticText(QPointF(x, rect.top() + (rect.height() - size.height()) / 2), text);
}


//! A card's symbol, its pixmap kept by what it is drawn from: asking the symbols for each card at
//! every paint named each one anew in a formatted key, the most of a board's repaint after a pick.
struct SymbolKey
{
    QString name;
    QRgb tint = 0;
    QSize size;
    qreal ratio = 1;
    friend bool operator==(const SymbolKey &, const SymbolKey &) = default;
};

// Mixes in the same fields that equality compares; two equal keys must hash alike for the lookup
// to find the kept pixmap.
size_t qHash(const SymbolKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.tint, key.size.width(), key.size.height(), key.ratio);
}

void paintSymbol(QPainter *painter, const QString &name, const QColor &tint, const QRect &rect)
{
    static QHash<SymbolKey, QPixmap> kept;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const SymbolKey key{name, tint.rgba(), rect.size(), ratio};
    auto found = kept.constFind(key);
    if (found == kept.cend())
        found = kept.insert(key, Symbols::pixmap(name, tint, rect.size(), ratio));
    painter->drawPixmap(rect, *found);
}

} // namespace

namespace {

// A card drawn at its parts' places: its frame, texts, chips, times and faces.
void drawCard(QPainter *painter, const FieldCardData &card, const FieldCardDelegate::Parts &parts, bool selected,
              const FieldAvatars &avatars)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The frame's fill covers the whole card, so it goes first; the selection's outline, the texts
    // and the marks lie on top.
    paintCardFrame(painter, parts.card);
    if (selected) {
        painter->setPen(QPen(theme::color(ThemeColor::Accent), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(parts.card.adjusted(1, 1, -1, -1), 8, 8);
    }

    const QFont body = styled(TextStyle::Body);
    // The same line height layOut() sized the title with, so the lines fill its rectangle exactly.
    const double bodyLine = QFontMetricsF(body).height();
    painter->setFont(body);
    painter->setPen(theme::color(ThemeColor::TextPrimary));
    // The texts were laid out with the card: painting only places them.
    for (qsizetype i = 0; i < parts.titleTexts.size(); ++i)
        drawIn(painter, QRectF(parts.title.left(), parts.title.top() + bodyLine * double(i), parts.title.width(), bodyLine),
               parts.titleTexts.at(i));

    painter->setFont(styled(TextStyle::Caption));
    painter->setPen(theme::color(ThemeColor::TextSecondary));
    drawIn(painter, parts.reference, parts.referenceText);
    if (parts.badge)
        paintSymbol(painter, QStringLiteral("exclamationmark.triangle.fill"), chart::amber(), parts.badge->toRect());

    const QFont chipFont = styled(TextStyle::Caption2);
    for (qsizetype i = 0; i < parts.chips.size(); ++i) {
        const QRectF chip = parts.chips.at(i);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(theme::color(ThemeColor::TextQuaternary), 0.6));
        painter->drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
        if (!card.chipSymbols.at(i).isEmpty()) {
            // Takes off the 4 that layOut() added to the chip's height, giving back the square its
            // width was reckoned with.
            const double s = chip.height() - 4;
            paintSymbol(painter, card.chipSymbols.at(i), theme::color(ThemeColor::TextSecondary),
                        QRectF(chip.left() + 6, chip.top() + 2, s, s).toRect());
            continue;
        }
        painter->setBrush(card.chipColors.at(i));
        painter->drawEllipse(QRectF(chip.left() + 6, chip.center().y() - 3, 6, 6));
        painter->setPen(theme::color(ThemeColor::TextPrimary));
        painter->setFont(chipFont);
        drawIn(painter, chip.adjusted(16, 0, -6, 0), parts.chipTexts.at(i));
    }

    if (parts.status) {
        // The time can be read without a check because layOut() sets the status part only when
        // there is one.
        const QColor tone = statusColor(fieldcard::durationTone(*card.signals.timeInStatus));
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(tone, 0.25));
        painter->drawRoundedRect(*parts.status, parts.status->height() / 2, parts.status->height() / 2);
        painter->setPen(theme::color(ThemeColor::TextPrimary));
        painter->setFont(FieldCardDelegate::statusFont());
        drawIn(painter, *parts.status, parts.statusStatic, true);
    }
    if (parts.progress) {
        const QRectF clock(parts.progress->left(), parts.progress->center().y() - 7, 14, 14);
        paintSymbol(painter, QStringLiteral("clock"), theme::color(ThemeColor::TextSecondary), clock.toRect());
        painter->setPen(theme::color(ThemeColor::TextSecondary));
        painter->setFont(FieldCardDelegate::progressFont());
        drawIn(painter, parts.progress->adjusted(17, 0, 0, 0), parts.progressStatic);
    }
    paintAvatars(painter, parts.avatars, card.issue.assignees, 18, avatars);
    painter->restore();
}

// The theme's colours a card is drawn in.
QList<QRgb> cardTheme()
{
    // Compared by value with the colours a kept picture was drawn in, so a change of theme draws
    // the card anew. A theme colour newly used in drawCard() belongs in this list, or old pictures
    // would outlive the change.
    QList<QRgb> colours;
    for (ThemeColor each : {ThemeColor::WindowBackground, ThemeColor::Separator, ThemeColor::Accent, ThemeColor::TextPrimary,
                            ThemeColor::TextSecondary, ThemeColor::TextQuaternary, ThemeColor::Gray, ThemeColor::TextOnAccent})
        colours.append(theme::color(each).rgba());
    return colours;
}

} // namespace

// Returns the kept picture while nothing that shows has changed, else calls `draw` once on a new
// one. The reference is good only until the next call, which may push the picture out of the cache
// or replace the spare copy.
const QPixmap &FieldCardLayouts::picture(const FieldCardData &card, int width, const Dressing &dressing,
                                         const std::function<void(QPainter *, const FieldCardDelegate::Parts &)> &draw)
{
    paintedParts(card, width);
    const std::shared_ptr<FieldCardDelegate::Parts> &parts = m_kept[card.issue.id].parts;
    QList<QRgb> theme = cardTheme();
    // Comparing pointers is enough for the layout: the kept picture shares ownership of its parts,
    // so a newer layout cannot turn up at the same address.
    if (Picture *kept = m_pictures.object(card.issue.id); kept && kept->parts == parts && kept->chipColors == card.chipColors
        && kept->assignees == card.issue.assignees && kept->dressing == dressing && kept->theme == theme)
        return kept->pixmap;
    const QSize size(width, int(std::ceil(parts->height)));
    // A card 240 wide and 87.2 high at a ratio of 1.5 gets 360 by 132 pixels, while `draw` still
    // works in the card's own units.
    QPixmap pixmap(size * dressing.ratio);
    pixmap.setDevicePixelRatio(dressing.ratio);
    pixmap.fill(Qt::transparent);
    {
        // The painter ends with this block, before the pixmap is copied and handed on.
        QPainter on(&pixmap);
        draw(&on, *parts);
    }
    ++m_drawn;
    // The cost in the cache, at 4 bytes a pixel: 360 by 132 comes to 185. The widening comes
    // before the multiplication so that a large picture does not overflow, and the smallest still
    // costs 1.
    const qsizetype kilobytes = std::max<qsizetype>(1, qsizetype(pixmap.width()) * pixmap.height() * 4 / 1024);
    // Held before the insert, because the cache deletes at once an entry that costs more than its
    // whole limit.
    m_unkept = pixmap;
    m_pictures.insert(card.issue.id, new Picture{parts, card.chipColors, card.issue.assignees, dressing, std::move(theme), std::move(pixmap)},
                      kilobytes);
    // A picture larger than all the cache keeps is drawn from the copy held until the next.
    if (Picture *kept = m_pictures.object(card.issue.id))
        return kept->pixmap;
    return m_unkept;
}

void FieldCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const FieldCardModel *>(index.model());
    if (!model)
        return;
    const FieldCardData &card = model->card(index.row());
    // Gathers what changes a card's look without moving its parts: selection, the screen's ratio
    // and the faces loaded so far.
    FieldCardLayouts::Dressing dressing;
    dressing.selected = option.state.testFlag(QStyle::State_Selected);
    dressing.ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A face's picture that loads later draws the card again.
    for (qsizetype i = 0; i < std::min<qsizetype>(card.issue.assignees.size(), AvatarStack::kMaxShown); ++i) {
        std::optional<QImage> image;
        if (m_avatars.cache && m_avatars.address)
            image = m_avatars.cache->cached(m_avatars.address(card.issue.assignees.at(i)));
        // A face not yet loaded counts as 0. Once its image is there the key differs, and the kept
        // picture no longer matches.
        dressing.faces.append(image ? image->cacheKey() : 0);
    }
    // Runs only if a new picture is needed, and before picture() returns, so capturing the locals
    // by reference is sound.
    const QPixmap &picture = m_layouts->picture(card, cardWidth(option), dressing, [this, &card, &dressing](QPainter *on, const Parts &parts) {
        drawCard(on, card, parts, dressing.selected, m_avatars);
    });
    painter->drawPixmap(option.rect.topLeft(), picture);
}

bool FieldCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    const auto *model = qobject_cast<const FieldCardModel *>(index.model());
    if (!model || !event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const FieldCardData &card = model->card(index.row());
    // Laid out at the list's own rectangle, since the kept layout starts at (0, 0) and the
    // pointer's position is in the view's coordinates.
    const Parts parts = layOut(card, option.rect);
    const QPointF at = event->pos();
    QString text;
    // The first part under the pointer that has a text wins: flags, status, progress, chips, then
    // faces.
    if (parts.badge && parts.badge->contains(at))
        text = card.flagsHelp;
    else if (parts.status && parts.status->contains(at))
        text = kit::outsideName(fieldcard::statusHelp(card.signals.status, parts.statusText), outside::wholeName);
    else if (parts.progress && parts.progress->contains(at))
        text = parts.progressText + QStringLiteral(" in progress so far");
    for (qsizetype i = 0; text.isEmpty() && i < parts.chips.size(); ++i) {
        if (parts.chips.at(i).contains(at))
            text = card.chipHelp.at(i);
    }
    if (text.isEmpty() && parts.avatars.contains(at))
        text = card.issue.assignees.mid(0, AvatarStack::kMaxShown).join(QStringLiteral(", "));
    // Bare card, or a part whose help is empty: no tooltip is shown and the event counts as not
    // handled.
    if (text.isEmpty())
        return false;
    QToolTip::showText(event->globalPos(), text, view);
    return true;
}
