#include "boardtools/views/BoardCards.h"

#include "boards/BoardLayout.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"
#include "ui/LabelColor.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmapCache>
#include <QScreen>
#include <QStaticText>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPadding = 10;
constexpr double kGap = 6;
constexpr double kTopRow = 18;
constexpr double kFaceInChip = 20;
constexpr int kTitleLines = 3;
constexpr double kChipSpacing = 4;
constexpr double kBarWidth = 50;
constexpr int kLeastCardWidth = 120;

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal)
{
    return theme::font(style, weight);
}

// The fonts a card is set in with their measures, made again only when the application's font
// changes: a board measures thousands of cards, and measures of a font cost more than its use.
struct CardFonts
{
    QFont application;
    QFont body;
    QFont caption;
    QFontMetricsF bodyMetrics{body};
    QFontMetricsF captionMetrics{caption};
    //! The body font's advance of each letter met so far.
    mutable QHash<char16_t, qreal> advances;
    //! The caption font's width of each chip text met so far: a board's chips repeat a few values.
    mutable QHash<QString, qreal> chipWidths;
    //! Each chip text met so far, laid out in the caption font.
    mutable QHash<QString, QStaticText> chipTexts;
    //! Tells these fonts from those before them: a card's kept look names the fonts it was set in.
    quint64 generation = 0;
};

const CardFonts &cardFonts()
{
    static std::optional<CardFonts> fonts;
    static quint64 generations = 0;
    const QFont application = QGuiApplication::font();
    if (!fonts || fonts->application != application) {
        const QFont body = font(TextStyle::Body);
        const QFont caption = font(TextStyle::Caption);
        fonts.emplace(CardFonts{application, body, caption, QFontMetricsF(body), QFontMetricsF(caption), {}, {}, {}, ++generations});
    }
    return *fonts;
}

// Whether a title's width is the sum of its letters' advances: Latin letters, digits and signs,
// no marks that combine and no scripts that join or reorder.
bool addsUp(const QString &title)
{
    return std::all_of(title.begin(), title.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x0300; });
}

qreal chipTextWidth(const QString &text)
{
    const CardFonts &fonts = cardFonts();
    const auto known = fonts.chipWidths.constFind(text);
    if (known != fonts.chipWidths.cend())
        return known.value();
    const qreal width = fonts.captionMetrics.horizontalAdvance(text);
    // A bound on what is kept, should a board's chips hold free text.
    if (fonts.chipWidths.size() > 20000)
        fonts.chipWidths.clear();
    fonts.chipWidths.insert(text, width);
    return width;
}

// A text laid out once in `font`, to be drawn without shaping it again.
QStaticText staticText(const QString &text, const QFont &font)
{
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.prepare(QTransform(), font);
    return prepared;
}

// A chip's text as laid out in the caption font, kept: a board's chips repeat a few values.
const QStaticText &chipStaticText(const QString &text)
{
    const CardFonts &fonts = cardFonts();
    const auto known = fonts.chipTexts.constFind(text);
    if (known != fonts.chipTexts.cend())
        return known.value();
    if (fonts.chipTexts.size() > 20000)
        fonts.chipTexts.clear();
    return fonts.chipTexts.insert(text, staticText(text, fonts.caption)).value();
}

// Draws a chip's text from its left edge, centred on `middle` from top to bottom, cut at `right`
// should it be wider than the room left for it.
void drawChipText(QPainter *painter, const QString &text, double left, double middle, double right)
{
    const CardFonts &fonts = cardFonts();
    const QPointF at(left, middle - fonts.captionMetrics.height() / 2);
    if (left + chipTextWidth(text) <= right + 0.5) {
        painter->drawStaticText(at, chipStaticText(text));
        return;
    }
    painter->save();
    painter->setClipRect(QRectF(left, middle - fonts.captionMetrics.height(), std::max(0.0, right - left),
                                2 * fonts.captionMetrics.height()),
                         Qt::IntersectClip);
    painter->drawStaticText(at, chipStaticText(text));
    painter->restore();
}

qreal letterAdvance(QChar c)
{
    const CardFonts &fonts = cardFonts();
    const auto known = fonts.advances.constFind(c.unicode());
    if (known != fonts.advances.cend())
        return known.value();
    const qreal advance = fonts.bodyMetrics.horizontalAdvance(c);
    fonts.advances.insert(c.unicode(), advance);
    return advance;
}

// A title of letters that add up, broken into lines at spaces (a word wider than a line at a
// letter) by the sum of their advances; the last of `most` lines holds the rest of the title.
QStringList wrappedLines(const QString &title, double width, int most)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype lastSpace = -1;
    qreal lineWidth = 0;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        const qreal advance = letterAdvance(c);
        if (lineWidth + advance > width && i > start && c != u' ') {
            const bool atSpace = lastSpace > start;
            const qsizetype end = atSpace ? lastSpace : i;
            lines.append(title.mid(start, end - start).trimmed());
            start = atSpace ? lastSpace + 1 : i;
            lastSpace = -1;
            if (lines.size() == most - 1) {
                lines.append(title.mid(start).trimmed());
                return lines;
            }
            lineWidth = 0;
            for (qsizetype j = start; j < i; ++j)
                lineWidth += letterAdvance(title.at(j));
        }
        if (c == u' ')
            lastSpace = i;
        lineWidth += advance;
    }
    lines.append(title.mid(start).trimmed());
    return lines;
}

// The title's lines at `width`, three at most, the last cut with "…" when more would follow (only
// when `painted`: a measure needs only how many lines there are).
QStringList titleLines(const QString &title, double width, bool painted)
{
    // Most titles are set in letters whose advances add up: breaking them by those sums spares
    // shaping every title of a large board to measure its card.
    if (addsUp(title)) {
        QStringList lines = wrappedLines(title, width, kTitleLines);
        if (painted && lines.size() == kTitleLines)
            lines.last() = cardFonts().bodyMetrics.elidedText(lines.last(), Qt::ElideRight, width);
        return lines;
    }
    QStringList lines;
    QTextLayout layout(title, cardFonts().body);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == kTitleLines - 1) {
            const QString rest = title.mid(line.textStart());
            lines.append(painted ? cardFonts().bodyMetrics.elidedText(rest, Qt::ElideRight, width) : rest);
            break;
        }
        lines.append(title.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

double facesWidth(qsizetype people, double size)
{
    const qsizetype shown = std::min<qsizetype>(people, AvatarStack::kMaxShown);
    return shown == 0 ? 0 : size + double(shown - 1) * size * 2.0 / 3.0;
}

// The size of a chip's content (without its capsule's padding).
QSizeF chipContent(const boardcells::FieldCell &cell)
{
    const QFontMetricsF &caption = cardFonts().captionMetrics;
    if (const auto *faces = std::get_if<boardcells::Avatars>(&cell))
        return {facesWidth(faces->people.size(), kFaceInChip), kFaceInChip};
    if (const auto *labels = std::get_if<boardcells::Labels>(&cell)) {
        double width = 0;
        for (const IssueLabel &label : labels->labels)
            width += chipTextWidth(label.name) + 12 + (width > 0 ? 4 : 0);
        return {width, caption.height() + 2};
    }
    if (const auto *progress = std::get_if<boardcells::Progress>(&cell))
        return {kBarWidth + 6 + chipTextWidth(progress->text), caption.height()};
    if (const auto *value = std::get_if<boardcells::ValueLabel>(&cell))
        return {(value->dot ? 13 : 0) + chipTextWidth(value->text), caption.height()};
    return {0, 0};
}

QSizeF chipSizeOf(const boardcells::FieldCell &cell)
{
    const QSizeF content = chipContent(cell);
    return {content.width() + 12, content.height() + 4};
}

} // namespace

//! Where a card's parts go, from its top left; as painted, also its texts laid out.
struct BoardCardLook
{
    QRectF reference;
    QRectF faces;
    QStringList title;
    QRectF titleRect;
    QList<QRectF> chips;
    double height = 0;
    //! The generation of the fonts the texts were set in.
    quint64 fonts = 0;
    //! The reference cut to its room, and the title's lines.
    QStaticText referenceText;
    QList<QStaticText> titleText;
};

namespace {

using CardParts = BoardCardLook;

CardParts layOut(const BoardCardData &card, double width, bool painted)
{
    CardParts parts;
    const double inner = width - 2 * kPadding;
    double y = kPadding;
    parts.faces = QRectF(kPadding, y, inner, kTopRow);
    parts.reference = QRectF(kPadding, y, inner - facesWidth(card.assignees.size(), 18) - 6, kTopRow);
    y += kTopRow + kGap;
    parts.title = titleLines(card.item.title, inner, painted);
    const double lineHeight = cardFonts().bodyMetrics.lineSpacing();
    parts.titleRect = QRectF(kPadding, y, inner, lineHeight * double(parts.title.size()));
    y += parts.titleRect.height();
    if (!card.chips.isEmpty()) {
        y += kGap;
        QList<QSizeF> sizes;
        for (const auto &chip : card.chips)
            sizes.append(chipSizeOf(chip.second));
        const boardcells::FlowPlacement placement = boardcells::flowRow(sizes, kChipSpacing, inner);
        for (qsizetype i = 0; i < sizes.size(); ++i)
            parts.chips.append(QRectF(QPointF(kPadding, y) + placement.origins.at(i), sizes.at(i)));
        y += placement.size.height();
    }
    parts.height = std::ceil(y + kPadding);
    if (painted) {
        const CardFonts &fonts = cardFonts();
        parts.fonts = fonts.generation;
        if (!card.reference.isEmpty())
            parts.referenceText =
                staticText(fonts.captionMetrics.elidedText(card.reference, Qt::ElideRight, parts.reference.width()), fonts.caption);
        for (const QString &line : std::as_const(parts.title))
            parts.titleText.append(staticText(line, fonts.body));
    }
    return parts;
}

// A card's frame and fill, drawn once per size and state: a column's cards share a few heights,
// and filling a rounded shape with smoothed edges costs more than copying it.
QPixmap cardFrame(const QSizeF &size, bool hovered, qreal ratio)
{
    const QColor edge = theme::color(ThemeColor::TextQuaternary);
    const QColor fill = theme::color(hovered ? ThemeColor::ControlBackground : ThemeColor::WindowBackground);
    const QString key = QStringLiteral("dovrin-card-%1x%2-%3-%4-%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(edge.rgba())
                            .arg(fill.rgba());
    QPixmap frame;
    if (QPixmapCache::find(key, &frame))
        return frame;
    // Half a point around the shape for the edge's outer half.
    frame = QPixmap((QSizeF(size.width() + 1, size.height() + 1) * ratio).toSize());
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0.5, 0.5);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), 8, 8);
    painter.end();
    QPixmapCache::insert(key, frame);
    return frame;
}

void paintChip(QPainter *painter, const QRectF &rect, const boardcells::FieldCell &cell, AvatarCache &avatars)
{
    QColor fill = theme::color(ThemeColor::TextQuaternary);
    fill.setAlphaF(fill.alphaF() * 0.6);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    const QRectF content = rect.adjusted(6, 2, -6, -2);
    if (const auto *faces = std::get_if<boardcells::Avatars>(&cell)) {
        AvatarStack::paintFaces(painter, content, AvatarStack::facesOf(faces->people), kFaceInChip, &avatars);
    } else if (const auto *labels = std::get_if<boardcells::Labels>(&cell)) {
        double x = content.left();
        for (const IssueLabel &label : labels->labels) {
            const double width = chipTextWidth(label.name) + 12;
            const QRectF capsule(x, content.top(), width, content.height());
            const QColor color = hexColor(label.color).value_or(theme::color(ThemeColor::TextSecondary));
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            painter->drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
            painter->setPen(labelTextColor(color));
            drawChipText(painter, label.name, capsule.left() + 6, capsule.center().y(), capsule.right());
            x += width + 4;
        }
    } else if (const auto *progress = std::get_if<boardcells::Progress>(&cell)) {
        const QRectF track(content.left(), content.center().y() - 2, kBarWidth, 4);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::color(ThemeColor::Separator));
        painter->drawRoundedRect(track, 2, 2);
        QRectF done = track;
        done.setWidth(kBarWidth * std::clamp(progress->percent, 0.0, 100.0) / 100.0);
        painter->setBrush(theme::color(ThemeColor::Accent));
        painter->drawRoundedRect(done, 2, 2);
        painter->setPen(theme::color(ThemeColor::TextSecondary));
        drawChipText(painter, progress->text, content.left() + kBarWidth + 6, content.center().y(), content.right());
    } else if (const auto *value = std::get_if<boardcells::ValueLabel>(&cell)) {
        double x = content.left();
        if (value->dot) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(*value->dot);
            painter->drawEllipse(QRectF(x, content.center().y() - 4, 8, 8));
            x += 13;
        }
        painter->setPen(theme::color(value->secondary ? ThemeColor::TextSecondary : ThemeColor::TextPrimary));
        drawChipText(painter, value->text, x, content.center().y(), content.right());
    }
}

} // namespace

BoardCardData BoardCardData::of(const Board &board, const BoardItem &item, const QStringList &fields)
{
    BoardCardData card;
    card.item = item;
    card.reference = boardcells::referenceText(item).value_or(QString());
    card.assignees = AvatarStack::facesOf(item.assignees);
    for (const QString &field : fields) {
        const boardcells::FieldCell cell = boardcells::fieldCell(board, item, field);
        if (!std::holds_alternative<std::monostate>(cell))
            card.chips.append({field, cell});
    }
    return card;
}

void BoardCardModel::setCards(QList<BoardCardData> cards)
{
    beginResetModel();
    m_make = nullptr;
    m_cards.clear();
    m_cards.reserve(cards.size());
    for (BoardCardData &card : cards)
        m_cards.append(std::move(card));
    m_heights.reset(m_cards.size());
    m_looks.clear();
    m_looksWidth = -1;
    m_looksMade = 0;
    endResetModel();
}

void BoardCardModel::setCards(qsizetype count, std::function<BoardCardData(qsizetype row)> make)
{
    beginResetModel();
    m_make = std::move(make);
    m_cards.clear();
    m_cards.resize(count);
    m_heights.reset(count);
    m_looks.clear();
    m_looksWidth = -1;
    m_looksMade = 0;
    endResetModel();
}

const BoardCardData &BoardCardModel::card(int row) const
{
    std::optional<BoardCardData> &card = m_cards[row];
    if (!card)
        card = m_make ? m_make(row) : BoardCardData();
    return *card;
}

CardHeights::Measure BoardCardModel::byRow(const Measure &measure) const
{
    return [this, &measure](qsizetype row, int width) { return measure(card(int(row)), width); };
}

int BoardCardModel::height(int row, int width, const Measure &measure) const
{
    return m_heights.height(row, width, byRow(measure));
}

int BoardCardModel::layoutHeight(int row, int width, const Measure &measure) const
{
    return m_heights.layoutHeight(row, width, byRow(measure));
}

bool BoardCardModel::isMeasured(int row, int width) const
{
    return m_heights.isMeasured(row, width);
}

qsizetype BoardCardModel::measured() const
{
    return m_heights.measured();
}

const BoardCardLook &BoardCardModel::look(int row, int width, quint64 fonts, const Look &make) const
{
    if (width != m_looksWidth || m_looks.size() != m_cards.size()) {
        m_looks.clear();
        m_looks.resize(m_cards.size());
        m_looksWidth = width;
    }
    std::shared_ptr<const BoardCardLook> &kept = m_looks[row];
    if (!kept || kept->fonts != fonts) {
        kept = std::make_shared<const BoardCardLook>(make(card(row), width));
        ++m_looksMade;
    }
    return *kept;
}

qsizetype BoardCardModel::looksKept() const
{
    return std::count_if(m_looks.cbegin(), m_looks.cend(), [](const auto &look) { return look != nullptr; });
}

int BoardCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant BoardCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const BoardCardData &card = this->card(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return card.item.title;
    if (role == Qt::ToolTipRole)
        return card.reference.isEmpty() ? card.item.title : card.reference + u' ' + card.item.title;
    if (role == Qt::UserRole)
        return card.item.id;
    return {};
}

BoardCardDelegate::BoardCardDelegate(AvatarCache &avatars, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_avatars(avatars)
{
}

QSizeF BoardCardDelegate::chipSize(const boardcells::FieldCell &cell)
{
    return chipSizeOf(cell);
}

QString BoardCardDelegate::chipText(const boardcells::FieldCell &cell)
{
    return boardcells::fieldCellText(cell);
}

QSize BoardCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BoardCardModel *>(index.model());
    // A card is as wide as its list, whatever rectangle the list offers while it lays them out, so
    // that each card is measured once.
    const int offered = option.widget ? option.widget->contentsRect().width() : option.rect.width();
    const int width = std::max(offered, kLeastCardWidth);
    if (!model)
        return {width, 60};
    // Measured as painted: the card is drawn half a point inside its row on each side.
    const auto measure = [](const BoardCardData &card, int at) { return int(layOut(card, at - 1, false).height) + 8; };
    const int row = index.row();
    return {width, model->isEstimating() ? model->layoutHeight(row, width, measure) : model->height(row, width, measure)};
}

void BoardCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BoardCardModel *>(index.model());
    if (!model)
        return;
    const BoardCardData &card = model->card(index.row());
    // 8 points between cards: the card takes its row less the gap below it.
    const QRectF whole = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -8.5);
    // Laid out the first time it is painted at this width; a repaint draws what was laid out.
    const CardFonts &fonts = cardFonts();
    const BoardCardLook &parts = model->look(index.row(), option.rect.width(), fonts.generation,
                                             [](const BoardCardData &shown, int width) { return layOut(shown, width - 1, true); });
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(whole.topLeft());
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The frame's pixmap holds the edge's outer half too: it starts half a point before the shape.
    painter->drawPixmap(QPointF(-0.5, -0.5), cardFrame(whole.size(), hovered, ratio));
    // Each text set from its top left, centred in its line as the text of a line is.
    if (!card.reference.isEmpty()) {
        painter->setFont(fonts.caption);
        painter->setPen(theme::color(ThemeColor::TextSecondary));
        painter->drawStaticText(
            QPointF(parts.reference.left(), parts.reference.center().y() - fonts.captionMetrics.height() / 2),
            parts.referenceText);
    }
    AvatarStack::paintFaces(painter, parts.faces, card.assignees, 18, &m_avatars);
    painter->setFont(fonts.body);
    painter->setPen(theme::color(ThemeColor::TextPrimary));
    const double lineHeight = fonts.bodyMetrics.lineSpacing();
    const double inLine = (lineHeight - fonts.bodyMetrics.height()) / 2;
    for (qsizetype i = 0; i < parts.titleText.size(); ++i)
        painter->drawStaticText(QPointF(parts.titleRect.left(), parts.titleRect.top() + lineHeight * double(i) + inLine),
                                parts.titleText.at(i));
    painter->setFont(fonts.caption);
    for (qsizetype i = 0; i < parts.chips.size() && i < card.chips.size(); ++i)
        paintChip(painter, parts.chips.at(i), card.chips.at(i).second, m_avatars);
    painter->restore();
}

BoardCardList::BoardCardList(AvatarCache &avatars, QWidget *parent)
    : EstimatedCardList(parent)
    , m_cards(new BoardCardModel(this))
{
    setObjectName(QStringLiteral("BoardCardList"));
    setModel(m_cards);
    setItemDelegate(new BoardCardDelegate(avatars, this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setCursor(Qt::PointingHandCursor);
    connect(&avatars, &AvatarCache::loaded, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (onOpen && index.isValid())
            onOpen(m_cards->card(index.row()).item);
    });
}

void BoardCardList::setCards(QList<BoardCardData> cards)
{
    m_cards->setCards(std::move(cards));
    fitToCards();
}

void BoardCardList::setCards(qsizetype count, std::function<BoardCardData(qsizetype row)> make)
{
    m_cards->setCards(count, std::move(make));
    fitToCards();
}

int BoardCardList::fittedHeight()
{
    int height = 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The list has no frame or bars of its own: its viewport is as wide as it, also before a hidden
    // list's viewport has followed a new width.
    option.rect = QRect(0, 0, width() - 2 * frameWidth(), 0);
    // The cards a first look meets, and those the column's end shows, are measured now, so that
    // the first paint and a jump to the end find them laid out at their own heights rather than
    // laying the column out again.
    const int ahead = std::max(window()->height(), screen() ? screen()->geometry().height() : 0) + 400;
    int first = 0;
    for (int top = 0; first < m_cards->rowCount() && top < ahead; ++first)
        top += itemDelegate()->sizeHint(option, m_cards->index(first)).height();
    for (int row = m_cards->rowCount() - 1, bottom = 0; row >= first && bottom < ahead; --row)
        bottom += itemDelegate()->sizeHint(option, m_cards->index(row)).height();
    m_cards->setEstimating(true);
    for (int row = 0; row < m_cards->rowCount(); ++row)
        height += itemDelegate()->sizeHint(option, m_cards->index(row)).height();
    m_cards->setEstimating(false);
    m_fittedWidth = option.rect.width();
    return std::max(height, 1);
}

void BoardCardList::fitToCards()
{
    setFixedHeight(fittedHeight());
}

void BoardCardList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    if (width() - 2 * frameWidth() != m_fittedWidth) {
        fitToCards();
        doItemsLayout();
    }
}

bool BoardCardList::isMeasured(int row) const
{
    // The width the delegate measures cards at.
    return m_cards->isMeasured(row, std::max(contentsRect().width(), kLeastCardWidth));
}

void BoardCardList::paintEvent(QPaintEvent *event)
{
    measureBeforePaint(event->rect());
    QListView::paintEvent(event);
}

void BoardCardList::fillMenu(QMenu &menu, int row) const
{
    if (itemMenu && row >= 0 && row < m_cards->rowCount())
        itemMenu(menu, m_cards->card(row).item);
}

void BoardCardList::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QMenu menu(this);
    fillMenu(menu, index.row());
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}
