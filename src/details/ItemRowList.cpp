/*
 * Lays out, paints and explains the two-line rows of issues and pull requests, and puts them in a
 * titled section that opens them. One function, layout(), decides where everything in a row
 * stands; painting, hover help and the list of a row's texts all go through it, so what is hovered
 * matches what is drawn. The section joins a header, a model and a view: a click or a menu entry
 * reads the row from the model, changes to the model's rows update the header's count, and
 * navigation is put off until the click is over.
 */
#include "details/ItemRowList.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/KeptText.h"
#include "ui/Avatar.h"
#include "ui/Interaction.h"
#include "ui/AvatarCache.h"
#include "ui/LabelColor.h"
#include "ui/RelativeDateText.h"
#include "ui/RowList.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTimeZone>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The row's measures: 2 points above and below, 10 between the text and the pictures, 3 between
// the two lines, 6 after the pill, 4 between the caption's items, pictures of 18 overlapping by a
// third, each ringed by 1.5 points of the background, at most four of them.
constexpr int rowInset = 2;
constexpr int peopleGap = 10;
constexpr int lineGap = 3;
constexpr int pillGap = 6;
constexpr int captionGap = 4;
constexpr int faceSize = 18;
// Gives 12: each further face adds 12 points and covers the last 6 of the one before it. Four
// faces take 18 + 3 * 12 = 54 points.
constexpr int faceStep = faceSize * 2 / 3;
constexpr qsizetype shownFaces = 4;
constexpr int markSize = 12;
constexpr qreal faceRing = 1.5;

// This and captionFont() serve measuring as well as painting. A font set in one place alone would
// make texts overrun the rectangles layout() gave them.
QFont titleFont()
{
    return theme::font(TextStyle::Body);
}

QFont captionFont()
{
    return theme::font(TextStyle::Caption);
}

// Expects the faces in order from left to right, as the area is taken from the first and the last
// alone. The row painter's opacity falls on the finished layer in one go, so in a faint row the
// overlapped faces don't shine through each other.
void paintFaces(QPainter *painter, const QList<std::pair<QRectF, QImage>> &faces)
{
    if (faces.isEmpty())
        return;
    // Each picture is set off from the one it overlaps by a ring of whatever lies beneath the row
    // (a hovered, selected or plain background alike): the faces are drawn on a layer of their
    // own, each first clearing a circle a little wider than itself.
    const QRect area = faces.first().first.united(faces.last().first).toAlignedRect().adjusted(-2, -2, 2, 2);
    // The layer has as many pixels as the device shows, so that pictures stay sharp on dense
    // screens, while drawing goes on in the row's own points.
    const qreal ratio = painter->device()->devicePixelRatioF();
    QPixmap layer(area.size() * ratio);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter drawing(&layer);
    drawing.setRenderHint(QPainter::Antialiasing);
    // Lets the faces be drawn at their row coordinates although the layer starts at the area's
    // corner.
    drawing.translate(-area.topLeft());
    for (qsizetype i = 0; i < faces.size(); ++i) {
        const auto &[rect, picture] = faces.at(i);
        // The first face overlaps nothing and needs no ring. Clearing works on the layer's
        // transparency; done on the row's painter it would wipe out the background as well.
        if (i > 0) {
            drawing.setCompositionMode(QPainter::CompositionMode_Clear);
            drawing.setPen(Qt::NoPen);
            drawing.setBrush(Qt::black);
            drawing.drawEllipse(rect.adjusted(-faceRing, -faceRing, faceRing, faceRing));
            drawing.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        Avatar::paintPicture(drawing, rect, picture, ratio);
    }
    // The painter has to let go of the pixmap before the pixmap is drawn from.
    drawing.end();
    painter->drawPixmap(area.topLeft(), layer);
}

} // namespace

// Where everything in one row stands, in the coordinates of the row rectangle passed in. `pieces`
// holds the caption's items from left to right and then the faces; `pill` stays a null rectangle
// without a pill, and `mark` is set whether or not the row is hidden.
struct ItemRowDelegate::Layout
{
    enum class Kind { Text, Symbol, Chip, Face };
    // One item of the caption or one face. A face has no text: its name is in `help` and its
    // address in `picture`. `symbol` is for marks, and `color` for marks and labels.
    struct Piece
    {
        Kind kind = Kind::Text;
        QRect rect;
        QString text;
        QString help;
        QString symbol {};
        QColor color {};
        QUrl picture {};
    };
    QRect pill;
    QRect title;
    QList<Piece> pieces;
    QRect mark;
};

ItemRowDelegate::ItemRowDelegate(QAbstractItemView *view, AvatarCache &avatars)
    : QStyledItemDelegate(view)
    , m_pictures(new RowPictures(view, avatars, this))
{
}

// Computes the row anew at each call. `withHelp` is false for painting, which spares making the
// hover sentences at every paint; the rectangles come out the same either way.
ItemRowDelegate::Layout ItemRowDelegate::layout(const QRect &rowRect, const ItemRowContent &content, bool withHelp) const
{
    using Kind = Layout::Kind;
    Layout shown;
    const QRect inner = rowRect.adjusted(0, rowInset, 0, -rowInset);
    const QFontMetrics titleMetrics(titleFont());
    const QFont caption = captionFont();
    const QFontMetrics captionMetrics(caption);

    // The people first, from the trailing edge, so the text knows where it has to stop.
    const qsizetype faces = std::min(content.people.size(), shownFaces);
    // QRect::right() is one less than the true edge, hence the + 1 here and below. In a row from 0
    // to 300 with two people, the faces take 18 + 12 = 30 points and start at 270.
    const int peopleWidth = faces > 0 ? faceSize + int(faces - 1) * faceStep : 0;
    const int left = inner.right() + 1 - peopleWidth;
    QList<Layout::Piece> people;
    for (qsizetype i = 0; i < faces; ++i) {
        const QRect face(left + int(i) * faceStep, inner.top(), faceSize, faceSize);
        // Named as the organisation names the person; rows made without names fall back to the login.
        people.append({Kind::Face, face, QString(), content.names.value(i, content.people.at(i)), QString(), QColor(),
                       content.pictures.value(i)});
    }
    // Room for the hidden mark is kept free even in a row that is not hidden, so hiding one moves
    // no text. With the faces starting at 270, the texts end at 270 - 10 - 12 - 4 = 244 and the
    // mark stands from 248 to 260; without people the texts of a row 300 wide end at 284.
    const int textRight = (faces > 0 ? left - peopleGap : inner.right() + 1) - markSize - captionGap;

    int x = inner.left();
    const QRect titleLine(x, inner.top(), std::max(0, textRight - x), titleMetrics.height());
    // The pill keeps its full size and the title gets what is left, down to a width of 0 in a
    // narrow row.
    if (content.pill) {
        const QSize size = capsuleSize(*content.pill);
        shown.pill = QRect(QPoint(x, titleLine.center().y() - size.height() / 2), size);
        x = shown.pill.right() + 1 + pillGap;
    }
    shown.title = QRect(x, titleLine.top(), std::max(0, textRight - x), titleLine.height());

    // The caption's items in order, each with its width (kept, as a row is laid out again at each
    // paint) and its words for the whole caption.
    const int captionTop = titleLine.bottom() + 1 + lineGap;
    const int captionHeight = captionMetrics.height();
    struct Item
    {
        Layout::Piece piece;
        int width = 0;
        QString words;
    };
    QList<Item> items;
    // An empty value adds no item, and so no gap either.
    const auto text = [&](const QString &value, const QString &help = {}) {
        if (!value.isEmpty())
            items.append({{Kind::Text, {}, value, help}, keptext::advance(caption, value), value});
    };
    // The width must match how paintRow() draws a mark: a symbol 2 points lower than the caption,
    // then 2 points, then the text. The words join text and help into one phrase: "2" with the
    // help "Linked items" reads "2 linked items", and a mark without text keeps its help as it is.
    const auto mark = [&](const ItemRowMark &value) {
        const int symbolSize = captionHeight - 2;
        const int width = symbolSize + (value.text.isEmpty() ? 0 : 2 + keptext::advance(caption, value.text));
        QString words = value.help;
        if (!value.text.isEmpty())
            words = value.text + u' ' + (words.isEmpty() ? words : words.left(1).toLower() + words.mid(1));
        items.append({{Kind::Symbol, {}, value.text, value.help, value.symbol, theme::color(value.color)}, width, words.trimmed()});
    };
    text(content.reference);
    text(content.byline);
    text(QStringLiteral("\u00b7"));
    text(content.state);
    if (content.date.isValid())
        text(m_dateTexts.text(content.date, relative::now()),
             withHelp ? relative::helpText(content.date, QTimeZone::systemTimeZone(), QLocale()) : QString());
    if (content.stale)
        mark(*content.stale);
    if (content.linked)
        mark(*content.linked);
    // A label whose colour can't be read as hex takes the secondary text colour.
    for (const IssueLabel &label : content.labels)
        items.append({{Kind::Chip, {}, label.name, QString(), QString(), hexColor(label.color).value_or(theme::color(ThemeColor::TextSecondary))},
                      capsuleSize(label.name).width(), label.name});
    text(content.tail);

    // Placed while they fit; the first that does not ends the caption with "…", the whole caption
    // (and that item's own help) on hover, rather than dropping a fact and going on.
    x = inner.left();
    // With widths of 40, 60 and 50 and the texts ending at 140, the first two items stand at 0 and
    // 44. The third would run from 108 to 158, so the cut starts there with 32 points of room.
    for (qsizetype i = 0; i < items.size(); ++i) {
        Item &item = items[i];
        if (x + item.width <= textRight) {
            item.piece.rect = QRect(x, captionTop, item.width, captionHeight);
            // A capsule has a height of its own and is centred on the caption's line. Its width is
            // the one measured for the item, so the step to the next item holds.
            if (item.piece.kind == Kind::Chip) {
                const QSize size = capsuleSize(item.piece.text);
                item.piece.rect = QRect(x, captionTop + (captionHeight - size.height()) / 2, size.width(), size.height());
            }
            shown.pieces.append(item.piece);
            x += item.width + captionGap;
            continue;
        }
        QStringList rest;
        // The cut text stands for this item and for those after it, even ones that would have
        // fitted by themselves.
        for (qsizetype j = i; j < items.size(); ++j)
            rest.append(items[j].words);
        QString help;
        if (withHelp) {
            QStringList whole;
            for (const Item &each : std::as_const(items))
                whole.append(each.words);
            help = whole.join(u' ');
        }
        // With too little room left even for "…", the item before is cut instead.
        for (qsizetype at = i; at >= 0; --at) {
            // Taking one piece away per step works because each item before `i` added exactly one
            // piece and the people are not in the list yet. If nothing fits even at the first
            // item, the caption stays empty.
            if (at < i) {
                shown.pieces.removeLast();
                rest.prepend(items[at].words);
                x = items[at].piece.rect.left();
            }
            const int room = std::max(0, textRight - x);
            // Always cut: as plain text the rest can be narrower than the labels and marks it
            // stands for.
            const QString restText = rest.join(u' ');
            // One point less than the text needs forces the "…". If the rest is 30 wide and the
            // room is 32, it is cut to 29.
            const int fitted = std::min(room, captionMetrics.horizontalAdvance(restText) - 1);
            const QString cut = captionMetrics.elidedText(restText, Qt::ElideRight, fitted);
            if (cut.isEmpty())
                continue;
            const QString &own = items[at].piece.help;
            // The rectangle spans the whole room and not just the cut text, so the help shows
            // anywhere up to the end of the line.
            shown.pieces.append({Kind::Text, QRect(x, captionTop, room, captionHeight), cut,
                                 own.isEmpty() || !withHelp ? help : help + u'\n' + own});
            break;
        }
        break;
    }
    // Added last: the cut above removes pieces from the end, and parts() puts the hidden mark
    // before the first face it meets.
    shown.pieces.append(people);
    shown.mark = QRect(textRight + captionGap, inner.top(), markSize, markSize);
    return shown;
}

// Empty for an index that is invalid or belongs to another kind of model, a proxy included.
QList<ItemRowDelegate::Part> ItemRowDelegate::parts(const QRect &rowRect, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ItemRowsModel *>(index.model());
    const ItemRow *row = model ? model->rowAt(index) : nullptr;
    if (!row)
        return {};
    return parts(rowRect, row->content, row->hidden);
}

QList<ItemRowDelegate::Part> ItemRowDelegate::parts(const QRect &rowRect, const ItemRowContent &content, bool hidden) const
{
    const Layout shown = layout(rowRect, content, true);
    QList<Part> found;
    if (content.pill)
        found.append({shown.pill, *content.pill, QString()});
    // A title cut with "…" shows whole on hover.
    const bool titleCut = keptext::advance(titleFont(), content.title) > shown.title.width();
    found.append({shown.title, content.title, titleCut ? content.title : QString()});
    // A hidden row's mark stands after the texts, before the people.
    const Part mark{shown.mark, QStringLiteral("eye.slash"), QStringLiteral("Hidden")};
    // A row that is not hidden counts as marked from the start. In a hidden row without people the
    // loop meets no face, and the mark is added after it.
    bool marked = !hidden;
    for (const Layout::Piece &piece : shown.pieces) {
        if (!marked && piece.kind == Layout::Kind::Face) {
            found.append(mark);
            marked = true;
        }
        found.append({piece.rect, piece.kind == Layout::Kind::Symbol ? piece.symbol + u' ' + piece.text : piece.text,
                      piece.help});
    }
    if (!marked)
        found.append(mark);
    return found;
}

// Draws the hover background and the row's content itself and doesn't call the base class, so the
// style adds no selection or focus frame of its own.
void ItemRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const ItemRowsModel *>(index.model());
    const ItemRow *row = model ? model->rowAt(index) : nullptr;
    if (!row)
        return;
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, theme::color(ThemeColor::SelectionBackgroundInactive));
    paintRow(painter, option.rect, row->content, row->hidden);
}

// Usable without a model or a view's option: the rectangle and the content are enough. `onAccent`
// changes the colours of the title, the plain caption texts and the hidden mark; the pill, labels
// and marks with a colour of their own keep it.
void ItemRowDelegate::paintRow(QPainter *painter, const QRect &rect, const ItemRowContent &content, bool hidden,
                               bool onAccent) const
{
    const Layout shown = layout(rect, content, false);
    painter->save();
    // A hidden item is drawn faint, its mark not.
    if (hidden)
        painter->setOpacity(0.45);

    if (content.pill)
        paintCapsule(*painter, shown.pill, *content.pill, theme::color(content.pillColor));
    painter->setFont(titleFont());
    painter->setPen(onAccent ? selectedRowText(false) : theme::color(ThemeColor::TextPrimary));
    // Each text from a kept line: shaped once, not at every paint.
    keptext::draw(*painter, shown.title, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, content.title);

    const QColor secondary = onAccent ? selectedRowText(true) : theme::color(ThemeColor::TextSecondary);
    QList<std::pair<QRectF, QImage>> faces;
    for (const Layout::Piece &piece : shown.pieces) {
        switch (piece.kind) {
        case Layout::Kind::Text:
            // Set again for each piece, because a mark drawn in between leaves its own pen behind.
            // Nothing is elided here, as layout() has already cut the text.
            painter->setFont(captionFont());
            painter->setPen(secondary);
            keptext::draw(*painter, piece.rect, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, piece.text, Qt::ElideNone);
            break;
        case Layout::Kind::Symbol: {
            // Repeats the measures layout() counted with. In a caption 14 high the symbol is 12
            // wide, with 1 point above and below, and the text starts at 14.
            const int size = piece.rect.height() - 2;
            const QRect symbol(piece.rect.left(), piece.rect.top() + 1, size, size);
            Symbols::icon(piece.symbol, piece.color).paint(painter, symbol);
            if (!piece.text.isEmpty()) {
                painter->setFont(captionFont());
                painter->setPen(piece.color);
                keptext::draw(*painter, piece.rect.adjusted(size + 2, 0, 0, 0), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                              piece.text, Qt::ElideNone);
            }
            break;
        }
        case Layout::Kind::Chip:
            paintLabelCapsule(*painter, piece.rect, piece.text, piece.color);
            break;
        case Layout::Kind::Face:
            // Gathered first and drawn together after the loop, since a face has to clear a ring
            // out of the one before it.
            faces.append({QRectF(piece.rect), m_pictures->picture(piece.picture)});
            break;
        }
    }
    // Has to come before the opacity is set back, or the faces of a hidden row would stand out at
    // full strength.
    paintFaces(painter, faces);
    if (hidden) {
        painter->setOpacity(1.0);
        Symbols::icon(u"eye.slash", secondary).paint(painter, shown.mark);
    }
    painter->restore();
}

// Depends on the fonts alone, so all rows are equally high whatever they hold. With fonts 16 and
// 13 high it is 2 * 2 + max(16 + 3 + 13, 18) = 36.
int ItemRowDelegate::rowHeight()
{
    const int text = QFontMetrics(titleFont()).height() + lineGap + QFontMetrics(captionFont()).height();
    return 2 * rowInset + std::max(text, faceSize);
}

QSize ItemRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), rowHeight()};
}

// Writes a part that has help as its text followed by the help in brackets: the mark of a hidden
// row reads "eye.slash [Hidden]".
QStringList ItemRowDelegate::texts(const QRect &rowRect, const ItemRowContent &content, bool hidden) const
{
    QStringList found;
    for (const Part &part : parts(rowRect, content, hidden))
        found.append(part.help.isEmpty() ? part.text : part.text + QStringLiteral(" [") + part.help + u']');
    return found;
}

// The event's position and `rowRect` must be in the same coordinates. The first part under the
// pointer that has help is shown, and its rectangle goes along so that the tip closes once the
// pointer leaves that part. Returns false when there was nothing to show.
bool ItemRowDelegate::showHelp(QHelpEvent *event, QAbstractItemView *view, const QRect &rowRect,
                               const ItemRowContent &content, bool hidden) const
{
    if (event->type() != QEvent::ToolTip)
        return false;
    for (const Part &part : parts(rowRect, content, hidden)) {
        if (!part.help.isEmpty() && part.rect.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), part.help, view, part.rect);
            return true;
        }
    }
    return false;
}

// Where the row has no help at that point, the base class answers with the model's own tool tip,
// if it has one.
bool ItemRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    const auto *model = qobject_cast<const ItemRowsModel *>(index.model());
    if (const ItemRow *row = model ? model->rowAt(index) : nullptr;
        row && showHelp(event, view, option.rect, row->content, row->hidden))
        return true;
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// --- The section ---------------------------------------------------------------------------------

ItemSection::ItemSection(const QString &title, QList<ItemRowContent> items, const ColumnEnvironment &environment,
                         QWidget *parent)
    : QWidget(parent)
    , m_header(new SectionHeader(title, items.size(), this))
    , m_model(new ItemRowsModel(environment.hidden, std::move(items), this))
    , m_view(new RowListView(RowListView::Sizing::FitsContent, this))
    , m_delegate(new ItemRowDelegate(m_view, environment.avatars))
    , m_navigate(environment.navigate)
    , m_openUrl(environment.openUrl)
    , m_openElsewhere(environment.openElsewhere)
{
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setMouseTracking(true);
    m_view->setCursor(Qt::PointingHandCursor);
    // The filler runs with the row's index. When there is no row it adds nothing.
    m_view->setRowMenu([this](QMenu &menu, const QModelIndex &index) {
        const ItemRow *row = m_model->rowAt(index);
        if (!row)
            return;
        // Copies: the row is replaced when the hidden keys change.
        const QString key = row->content.id;
        const QUrl url = row->content.url;
        const bool hidden = row->hidden;
        // The alternatives of `opens` have different types, and std::visit needs one return type
        // for all of them, so each is turned into a DetailSelection.
        if (m_openElsewhere)
            m_openElsewhere(menu, std::visit([](const auto &opens) -> DetailSelection { return opens; }, row->content.opens));
        // The action looks the row up again by its key when it is chosen, as rows may have moved
        // or gone while the menu was open; a key no longer found changes nothing. It sets the
        // opposite of what the entry's text was made from.
        if (m_model->canHide())
            menu.addAction(hidden ? QStringLiteral("Unhide") : QStringLiteral("Hide"), this, [this, key, hidden] {
                const QModelIndex at = m_model->indexOf(key);
                if (at.isValid())
                    m_model->setData(at, !hidden, ItemRowsModel::HiddenRole);
            });
        if (url.isValid() && m_openUrl)
            menu.addAction(QStringLiteral("Open on GitHub"), this, [this, url] { m_openUrl(url); });
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_view);
    connect(m_view, &QAbstractItemView::clicked, this, &ItemSection::activate);
    connect(m_view, &QAbstractItemView::activated, this, &ItemSection::activate);
    // The count is the rows' own.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, [this] { m_header->setCount(m_model->rowCount()); });
    // Connected apart from the two signals above, because its parameters differ and the list in
    // the loop can hold just one type of signal.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_header->setCount(m_model->rowCount()); });
}

// Does nothing for an index without a row or when no navigation was given. The destination and the
// function are copied now, so the delayed call reads neither the row nor this section's members.
void ItemSection::activate(const QModelIndex &index)
{
    const ItemRowContent *content = m_model->contentAt(index);
    if (!content || !m_navigate)
        return;
    // After the click has returned: the page this opens may take the place of this list.
    kit::later(this, [navigate = m_navigate,
                      destination = std::visit([](const auto &opens) -> DetailSelection { return opens; }, content->opens)] {
        navigate(destination);
    });
}

// Gives the view's menu for the row to the caller, who then owns it.
std::unique_ptr<QMenu> ItemSection::menuFor(const QModelIndex &index)
{
    return m_view->menuFor(index);
}
