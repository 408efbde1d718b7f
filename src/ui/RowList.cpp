/*
 * Turns a RowContent value into a painted and clickable list row. The delegate asks content() for
 * the row's parts, layout() turns them into a Geometry of rectangles, and painting, hit testing,
 * tool tips and clicks work from those same rectangles, so a part is pressed where it is seen. A
 * click or key press ends in a setData() with the value the control carries, and the repaint then
 * shows what the model made of it. Row heights come separately from contentSize() and
 * oneLineSize(), which must add up as the two layout methods do. The view lays rows out again when
 * a height changes and can size itself to its content; a second delegate edits rows through a text
 * field.
 */
#include "ui/RowList.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/KeptText.h"
#include "ui/Kit.h"
#include "ui/LabelColor.h"
#include "ui/OutsideName.h"
#include "ui/PageScrollArea.h"
#include "ui/ScrollBars.h"
#include "ui/ChartPalette.h"

#include <QLocale>

#include <algorithm>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

namespace {

// Above and below a row's content: the rows stand as far apart as the rows of a settings form.
constexpr int kRowPadding = theme::spacing::tiny + theme::spacing::standard / 2;
// Between a row's texts and the pictures of its people.
constexpr int kFacesGap = 10;

//! The control a keyboard press works: the row's check state when it has one, else its first.
const RowControl *primaryControl(const RowContent &content)
{
    // Check states win over position: a row with a leading button and a trailing check box gives
    // the check box, and one with buttons alone gives the leading one, or else the first trailing
    // one. Null when the row has no control. The pointer leads into `content`, which must outlive
    // it.
    if (content.leading && content.leading->role == Qt::CheckStateRole)
        return &*content.leading;
    for (const RowControl &control : content.trailing)
        if (control.role == Qt::CheckStateRole)
            return &control;
    if (content.leading)
        return &*content.leading;
    return content.trailing.isEmpty() ? nullptr : &content.trailing.first();
}

// A switch at the size of a small control: 32 by 18 points.
constexpr QSize kSwitchSize{32, 18};

// The capsule centred in `rect`, the knob inset 2 points at the end the switch stands at.
void paintSwitch(QPainter &painter, const QRect &rect, bool on, bool enabled)
{
    const QRectF track(QPointF(rect.center()) - QPointF(kSwitchSize.width() / 2.0, kSwitchSize.height() / 2.0),
                       QSizeF(kSwitchSize));
    QColor fill = theme::color(on ? ThemeColor::Accent : ThemeColor::TextTertiary);
    // A disabled switch keeps its colour at half the opacity, so on and off can still be told
    // apart.
    if (!enabled)
        fill.setAlphaF(fill.alphaF() / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const double radius = track.height() / 2;
    painter.drawRoundedRect(track, radius, radius);
    constexpr double inset = 2;
    const double knob = track.height() - 2 * inset;
    // On an 18 point track the knob is 18 - 2 * 2 = 14 points wide. Off, it starts 2 points from
    // the left edge; on, at 32 - 2 - 14 = 16, so it travels 14 points. QRectF::right() is the true
    // edge, without the one pixel that QRect::right() falls short.
    const double left = on ? track.right() - inset - knob : track.left() + inset;
    painter.setPen(QPen(theme::color(ThemeColor::Separator), 0.5));
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(left, track.top() + inset, knob, knob));
}

// Disabled comes first: a disabled control in an active window still gets the disabled colours.
// The window's state decides between the other two groups.
QPalette::ColorGroup colorGroup(const QStyleOptionViewItem &option, bool enabled)
{
    if (!enabled || !option.state.testFlag(QStyle::State_Enabled))
        return QPalette::Disabled;
    return option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

// One-line rows (a timeline's): the callout font throughout, their parts 8 points apart.
constexpr int kOneLineGap = 8;
// Stands above and below each sub-line, so it counts twice in the line's height, in
// oneLineLayout() and in oneLineSize() alike.
constexpr int kSubLinePadding = 1;
// A least width: times narrower than this leave the texts after them in one column, and a wider
// time pushes its own text to the right.
constexpr int kSubLineTimeWidth = 40;
constexpr int kOneLineSymbolButton = 16;
constexpr int kCountsGap = 4;
constexpr int kBadgePadX = 7;
constexpr int kBadgePadY = 2;
constexpr int kBadgeSymbolGap = 3;

QFont calloutFont() { return theme::font(TextStyle::Callout); }
QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}
QFont labelFont() { return theme::font(TextStyle::Callout, QFont::Medium); }
//! Figures that stand in columns: times, references and line counts.
QFont calloutDigits() { return kit::withMonospacedDigits(calloutFont()); }
QFont captionDigits() { return kit::withMonospacedDigits(theme::font(TextStyle::Caption)); }
QFont badgeFont() { return theme::font(TextStyle::Caption, QFont::Medium); }

// The default locale groups the digits, so 1234 is "+1,234" in American English. Measuring and
// painting both take the text from here, which keeps the width reserved equal to the width drawn.
QString addedText(const RowLineCounts &counts) { return u'+' + QLocale().toString(counts.added); }
QString removedText(const RowLineCounts &counts) { return u'-' + QLocale().toString(counts.removed); }

// Absent counts take no room, whereas counts of zero are present and are measured as "+0" and
// "-0". The sum has to match the steps of paintCounts(): added, gap, removed.
int countsWidth(const std::optional<RowLineCounts> &counts)
{
    if (!counts)
        return 0;
    const QFont font = captionDigits();
    return keptext::advance(font, addedText(*counts)) + kCountsGap + keptext::advance(font, removedText(*counts));
}

// The symbol is as tall as the badge font's ascent, so it scales with the text beside it.
int badgeSymbolSize() { return QFontMetrics(badgeFont()).ascent(); }

// The width is padding, optional symbol with its gap, text, padding: a text 30 wide gives 7 + 30 +
// 7 = 44, and with a symbol of 10 it gives 44 + 10 + 3 = 57. paintOneLine() walks through the same
// widths when it places the symbol and the text.
QSize badgeSize(const QString &text, const QString &symbol)
{
    if (text.isEmpty())
        return {};
    const QFontMetrics metrics(badgeFont());
    const int leading = symbol.isEmpty() ? 0 : badgeSymbolSize() + kBadgeSymbolGap;
    return {2 * kBadgePadX + leading + keptext::advance(badgeFont(), text), metrics.height() + 2 * kBadgePadY};
}

// Draws the two figures side by side in different colours, which needs two draws. The painter's
// font and pen stay changed, so a caller sets its own again before its next text.
void paintCounts(QPainter &painter, const QRect &rect, const RowLineCounts &counts)
{
    const QFont font = captionDigits();
    painter.setFont(font);
    const QString added = addedText(counts);
    QRect part = rect;
    part.setWidth(keptext::advance(font, added));
    painter.setPen(chart::green());
    keptext::draw(painter, part, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, added, Qt::ElideNone);
    // QRect::right() is the last pixel inside, hence the + 1: an added text 20 wide at 100 ends at
    // pixel 119, and the removed text starts at 119 + 1 + 4 = 124.
    part.moveLeft(part.right() + 1 + kCountsGap);
    part.setRight(rect.right() + 1);
    painter.setPen(chart::red());
    keptext::draw(painter, part, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                  removedText(counts), Qt::ElideNone);
}

} // namespace

// Reads the state once and works out the opposite value in advance, so a press needs nothing but
// setData() with `setTo`. For Qt::CheckStateRole the values are check states, and a partially
// checked row counts as not checked, so pressing it asks for Qt::Checked. Any other role is read
// and written as a bool.
RowControl RowControl::checkBox(const QModelIndex &index, int role, QString text, QString toolTip)
{
    const bool state = index.data(role).toInt() == Qt::Checked;
    RowControl control;
    control.role = role;
    control.checked = role == Qt::CheckStateRole ? state : index.data(role).toBool();
    control.setTo = role == Qt::CheckStateRole ? QVariant(control.checked ? Qt::Unchecked : Qt::Checked)
                                               : QVariant(!control.checked);
    control.text = std::move(text);
    control.toolTip = std::move(toolTip);
    return control;
}

// A check box in everything but its looks: it toggles the same way, and with Qt::CheckStateRole it
// also counts as the row's primary control. It has no text because a switch has a fixed size and
// is painted without one.
RowControl RowControl::switchToggle(const QModelIndex &index, int role, QString toolTip)
{
    RowControl control = checkBox(index, role, QString(), std::move(toolTip));
    control.asSwitch = true;
    return control;
}

// Unlike a check box, a button reads nothing from the model: `setTo` is written as given at each
// press, and the model takes it as the request to act.
RowControl RowControl::button(int role, QVariant setTo, QString text)
{
    RowControl control;
    control.kind = Kind::Button;
    control.role = role;
    control.setTo = std::move(setTo);
    control.text = std::move(text);
    return control;
}

// Built on button(), so it presses like one. With no text, the tool tip carries the words for what
// the symbol means.
RowControl RowControl::symbolButton(int role, QVariant setTo, QString symbol, QString toolTip)
{
    RowControl control = button(role, std::move(setTo), QString());
    control.flat = true;
    control.symbol = std::move(symbol);
    control.toolTip = std::move(toolTip);
    return control;
}

// The rectangles are in the coordinates of the row rectangle given to the layout, which for a
// view's rows are the viewport's. A part the row does not have keeps a null QRect, which is empty
// and contains no point, so hit tests can ask without checking first. One-line rows and the others
// fill different members.
struct RowDelegate::Geometry
{
    QRect leading;
    QRect avatar;
    QRect time;
    QRect symbol;
    QRect pill;
    //! Where the title is drawn: the row's text column, less the capsule.
    QRect title;
    //! The title's text as drawn: where a title that is a link takes clicks.
    QRect titleText;
    QRect detail;
    // Runs parallel to RowContent::lines, as `trailing` and `subLines` do to their lists: index i
    // here belongs to index i there.
    QList<QRect> lines;
    QRect faces;
    QList<QRect> trailing;
    //! A one-line row's parts.
    QRect label;
    // Set for one-line rows, where the detail's rectangle is as wide as its shown text. In the
    // other rows `detail` spans the whole text column and this stays null.
    QRect detailText;
    QRect counts;
    //! Whether the title or the detail was given less than its whole width: only then is it cut
    //! with "…" (a text measured whole may take a pixel more on the screen it is drawn on).
    bool titleCut = false;
    bool detailCut = false;
    struct SubLine
    {
        QRect time;
        QRect text;
        QRect counts;
        bool textCut = false;
    };
    QList<SubLine> subLines;
};

//! A control of a row and where it is drawn.
struct RowDelegate::Hit
{
    QRect rect;
    // A copy and not a pointer, since controls() makes up the controls for pictures, titles and
    // sub-line texts on the spot; the row content holds none for them.
    RowControl control;
    //! A picture or a title: the pointer shows a hand over it.
    bool link = false;
};

// The cache reports every picture it loads, including those asked for elsewhere, so the list
// repaints just for addresses it has noted itself. The captured view must live as long as this
// connection: RowDelegate sees to that by parentage, the view owning the delegate and the delegate
// owning this object.
RowPictures::RowPictures(QAbstractItemView *view, AvatarCache &avatars, QObject *parent)
    : QObject(parent)
    , m_avatars(avatars)
{
    connect(&m_avatars, &AvatarCache::loaded, this, [this, view](const QUrl &url) {
        if (m_requested.contains(url))
            view->viewport()->update();
    });
}

// Never waits: a picture that is not there yet gives a null image, the row is painted without it,
// and the `loaded` signal repaints the list later. An empty or invalid address starts no load.
QImage RowPictures::picture(const QUrl &url) const
{
    if (!url.isValid() || url.isEmpty())
        return {};
    if (std::optional<QImage> image = m_avatars.cached(url))
        return *image;
    if (!m_requested.contains(url)) {
        // Noting the address keeps each repaint from asking for the same load again. It is noted
        // before load() so that a `loaded` signal sent from within that call would already find
        // it.
        m_requested.insert(url);
        m_avatars.load(url);
    }
    return {};
}

void RowPictures::paintFaces(QPainter *painter, const QRectF &area, const QList<AvatarStack::Face> &faces, double size) const
{
    // The stack asks the cache itself (and again once a failure has rested); the addresses are
    // only noted here, so that their arrival repaints the list.
    for (qsizetype i = 0; i < faces.size() && i < AvatarStack::kMaxShown; ++i)
        if (const std::optional<QUrl> &url = faces.at(i).avatarUrl; url && url->isValid())
            m_requested.insert(*url);
    AvatarStack::paintFaces(painter, area, faces, size, &m_avatars);
}

// Adds 6 points on either side of the text and one above and below: a text 30 wide makes a capsule
// 42 wide. The font must stay the one paintCapsule() draws with, or the text no longer fits its
// box.
QSize capsuleSize(const QString &text)
{
    const QFont font = theme::font(TextStyle::Caption2);
    return {keptext::advance(font, text) + 2 * 6, QFontMetrics(font).height() + 2};
}

namespace {

// A radius of half the height makes the ends half circles. The painter keeps the pen, brush, font
// and antialiasing set here, so a caller sets its own after the call, as paint() does for the
// title.
void paintCapsule(QPainter &painter, const QRect &box, const QString &text, const QColor &fill, const QColor &ink)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
    painter.setPen(ink);
    painter.setFont(theme::font(TextStyle::Caption2));
    keptext::draw(painter, box, Qt::AlignCenter | Qt::TextSingleLine, text, Qt::ElideNone);
}

} // namespace

// Fills the background of a selected row and tells whether its texts need the colours for an
// accent background. False has two meanings: the row is not selected, or it is selected in an
// inactive window, where the grey of the fill is already painted and the ordinary text colours
// stay.
bool paintSelection(QPainter &painter, const QStyleOptionViewItem &option)
{
    if (!option.state.testFlag(QStyle::State_Selected))
        return false;
    const bool active = option.state.testFlag(QStyle::State_Active);
    painter.fillRect(option.rect, theme::color(active ? ThemeColor::SelectionBackground
                                                      : ThemeColor::SelectionBackgroundInactive));
    return active;
}

QColor selectedRowText(bool secondary)
{
    QColor color = theme::color(ThemeColor::TextOnAccent);
    // Secondary text on the accent is the same colour at 80 percent, as there is no separate
    // colour for it here.
    if (secondary)
        color.setAlphaF(0.8f);
    return color;
}

void paintCapsule(QPainter &painter, const QRect &box, const QString &text, const QColor &color)
{
    QColor fill = color;
    // Scales the colour's own alpha instead of replacing it: an opaque colour fills at 0.15, one
    // at half opacity at 0.075. The text keeps the full colour.
    fill.setAlphaF(color.alphaF() * 0.15f);
    paintCapsule(painter, box, text, fill, color);
}

// A label's capsule is filled with the label's colour undiluted, so its text needs an ink chosen
// to suit that colour.
void paintLabelCapsule(QPainter &painter, const QRect &box, const QString &text, const QColor &labelColor)
{
    paintCapsule(painter, box, text, labelColor, labelTextColor(labelColor));
}

RowDelegate::RowDelegate(QAbstractItemView *view, AvatarCache &avatars, Hover hover)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_pictures(new RowPictures(view, avatars, this))
    , m_verticalPadding(kRowPadding)
{
    if (hover == Hover::NotShown)
        pagescroll::rowsShowNoHover(view);
}

// Measures a control with the view's font and style, for the layouts and for the size hints alike.
// A change here moves the painted control, its click area and the row's height together.
QSize RowDelegate::controlSize(const RowControl &control) const
{
    if (control.asSwitch)
        return kSwitchSize;
    QStyleOptionButton option;
    option.initFrom(m_view);
    option.text = control.text;
    const QSize text = control.text.isEmpty() ? QSize(0, 0)
                                              : option.fontMetrics.size(Qt::TextShowMnemonic, control.text);
    if (!control.symbol.isEmpty()) {
        // As an auto-raised tool button sizes itself around its icon.
        const int icon = m_view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_view);
        return QSize(icon, icon) + QSize(6, 6);
    }
    if (control.flat && control.kind == RowControl::Kind::Button)
        return text + QSize(2 * theme::spacing::standard, theme::spacing::standard);
    // The style adds what surrounds the text, such as a push button's frame or the box of a check
    // box. That is why a check box without a text still gets a width.
    const QStyle::ContentsType type
        = control.kind == RowControl::Kind::Button ? QStyle::CT_PushButton : QStyle::CT_CheckBox;
    return m_view->style()->sizeFromContents(type, &option, text, m_view);
}

// Places a one-line row from left to right: picture, time and symbol in their columns, then label,
// title, detail, counts, capsule and controls one after another, and the sub-lines below. The
// trailing controls follow the last text instead of standing at the row's right edge as in
// layout(). The leading control, the faces and the caption lines have no place in such a row.
RowDelegate::Geometry RowDelegate::oneLineLayout(const QRect &rowRect, const RowContent &content) const
{
    Geometry geometry;
    const QRect inner = rowRect.adjusted(m_horizontalInset, m_verticalPadding, -m_horizontalInset, 0);
    const QFontMetrics callout(calloutFont());
    // The tallest part sets the height of the line. `symbolDisc` takes part in the height alone;
    // the symbol is drawn at `symbolSize`. oneLineSize() has the same expression, and both must
    // change together or the sub-lines slide out of the row.
    const int lineHeight = std::max({callout.height(), content.symbolDisc, content.symbolSize,
                                     content.avatar ? content.avatarSize : 0});
    const int lineTop = inner.top();
    // Every text of the line stands on the title's baseline.
    const int baseline = lineTop + (lineHeight - callout.height()) / 2 + callout.ascent();
    const auto onBaseline = [baseline](int x, int width, const QFont &font) {
        const QFontMetrics metrics(font);
        return QRect(x, baseline - metrics.ascent(), width, metrics.height());
    };
    const auto centred = [lineTop, lineHeight](int x, QSize size) {
        return QRect(QPoint(x, lineTop + (lineHeight - size.height()) / 2), size);
    };

    int left = inner.left();
    if (content.avatar) {
        geometry.avatar = centred(left, QSize(content.avatarSize, content.avatarSize));
        // No gap is added after the picture or the time: their column widths have to include it.
        // The symbol below is the one that brings kOneLineGap.
        left += std::max(content.avatarColumn, content.avatarSize);
    }
    if (!content.time.isEmpty()) {
        const int width = std::max(content.timeWidth, QFontMetrics(timeFont()).horizontalAdvance(content.time));
        geometry.time = QRect(left, lineTop, width, lineHeight);
        left += width;
    }
    if (!content.symbol.isEmpty()) {
        const int column = std::max(content.symbolColumn, content.symbolSize);
        // Centred within its column, so symbols of different sizes share an axis from row to row:
        // a symbol of 14 in a column of 20 stands 3 in. The texts then start after the column, not
        // after the symbol.
        geometry.symbol = centred(left + (column - content.symbolSize) / 2, QSize(content.symbolSize, content.symbolSize));
        left += column + kOneLineGap;
    }

    // The label, counts, capsule and controls keep their full size; the detail gives way first,
    // then the title.
    const int labelWidth = content.label.isEmpty() ? 0 : keptext::advance(labelFont(), content.label);
    const int titleWidth = keptext::advance(calloutFont(), content.title);
    const QFont detailFont = captionDigits();
    const int detailWidth = content.detail.isEmpty() ? 0 : keptext::advance(detailFont, content.detail);
    // The room kept for a detail however long the title is, so that a cut detail still shows its
    // ellipsis.
    const int detailLeast = content.detail.isEmpty() ? 0 : QFontMetrics(detailFont).horizontalAdvance(QChar(u'…'));
    const int counts = countsWidth(content.counts);
    const QSize badge = badgeSize(content.pill, content.pillSymbol);
    QList<QSize> controls;
    int fixed = labelWidth + counts + badge.width();
    // Counts the parts that will stand on the line, because n parts have n - 1 gaps between them.
    // It must agree with the conditions under which `advance` is called below.
    int parts = int(!content.label.isEmpty()) + int(!content.title.isEmpty()) + int(!content.detail.isEmpty())
        + int(content.counts.has_value()) + int(!content.pill.isEmpty());
    for (const RowControl &control : content.trailing) {
        // A symbol button on the line (a fold chevron) stands in a small square of its own.
        controls.append(control.symbol.isEmpty() ? controlSize(control) : QSize(kOneLineSymbolButton, kOneLineSymbolButton));
        fixed += controls.last().width();
        ++parts;
    }
    const int room = std::max(0, inner.right() + 1 - left - fixed - std::max(0, parts - 1) * kOneLineGap);
    // The title gets everything but the detail's least room, and the detail gets what the title
    // leaves. Take a title of 150, a detail of 100 and an ellipsis of 8: with room for 200 the
    // title is whole and the detail is cut to 50; with room for 120 the title is cut to 112 and
    // the detail to 8. The clamps keep both at 0 or more in a row that is too narrow.
    const int titleShown = std::clamp(room - std::min(detailWidth, detailLeast), 0, titleWidth);
    const int detailShown = std::clamp(room - titleShown, 0, detailWidth);

    geometry.titleCut = titleShown < titleWidth;
    geometry.detailCut = detailShown < detailWidth;
    int x = left;
    // Moves x past a part and its gap. It is called just for parts that are present, so a missing
    // one leaves no double gap.
    const auto advance = [&x](const QRect &rect) { x = rect.right() + 1 + kOneLineGap; };
    if (!content.label.isEmpty()) {
        geometry.label = onBaseline(x, labelWidth, labelFont());
        advance(geometry.label);
    }
    // The rectangle is already as narrow as the shown text, so the place to draw and the place to
    // click are the same. An empty title gives a width of 0 and does not move x.
    geometry.title = geometry.titleText = onBaseline(x, titleShown, calloutFont());
    if (!content.title.isEmpty())
        advance(geometry.title);
    if (!content.detail.isEmpty()) {
        geometry.detail = geometry.detailText = onBaseline(x, detailShown, detailFont);
        advance(geometry.detail);
    }
    if (content.counts) {
        geometry.counts = onBaseline(x, counts, detailFont);
        advance(geometry.counts);
    }
    if (!content.pill.isEmpty()) {
        const QFontMetrics metrics(badgeFont());
        // Starts above the line by the ascent and the padding, so the capsule's own text stands on
        // the common baseline while its background reaches past it.
        geometry.pill = QRect(QPoint(x, baseline - metrics.ascent() - kBadgePadY), badge);
        advance(geometry.pill);
    }
    for (const QSize &size : std::as_const(controls)) {
        geometry.trailing.append(centred(x, size));
        advance(geometry.trailing.last());
    }

    // The padding below the line separates it from its first sub-line. A row without sub-lines
    // ends there, which makes the same padding its bottom margin.
    int top = lineTop + lineHeight + m_verticalPadding;
    const QFontMetrics digits(calloutDigits());
    for (const RowSubLine &line : content.subLines) {
        const int lineBaseline = top + kSubLinePadding + callout.ascent();
        const auto at = [lineBaseline](int px, int width, const QFont &font) {
            const QFontMetrics metrics(font);
            return QRect(px, lineBaseline - metrics.ascent(), width, metrics.height());
        };
        Geometry::SubLine sub;
        int px = inner.left() + content.subLineIndent;
        // Measured in the font the time is drawn in, whose figures are all equally wide, so times
        // with the same pattern end at the same place.
        sub.time = at(px, std::max(kSubLineTimeWidth, digits.horizontalAdvance(line.time)), calloutDigits());
        px = sub.time.right() + 1 + kOneLineGap;
        const int lineCounts = countsWidth(line.counts);
        // The counts and their gap are taken off first, so a long text is cut and the counts stay
        // whole. With 300 left and counts of 60, the text gets 300 - 60 - 8 = 232.
        const int textRoom = std::max(0, inner.right() + 1 - px - (line.counts ? lineCounts + kOneLineGap : 0));
        const int textWidth = keptext::advance(calloutFont(), line.text);
        sub.text = at(px, std::min(textWidth, textRoom), calloutFont());
        sub.textCut = textWidth > textRoom;
        // The counts follow the text where it ends, so they do not form a column at the right edge
        // when the texts differ in length.
        px = sub.text.right() + 1 + kOneLineGap;
        if (line.counts)
            sub.counts = at(px, lineCounts, captionDigits());
        geometry.subLines.append(sub);
        top += callout.height() + 2 * kSubLinePadding;
    }
    return geometry;
}

// The height is exact and has to equal what oneLineLayout() uses; the width is merely what the row
// asks for at least, since title and detail can shrink.
QSize RowDelegate::oneLineSize(const RowContent &content) const
{
    const QFontMetrics callout(calloutFont());
    const int lineHeight = std::max({callout.height(), content.symbolDisc, content.symbolSize,
                                     content.avatar ? content.avatarSize : 0});
    int width = 0;
    if (content.avatar)
        width += std::max(content.avatarColumn, content.avatarSize);
    if (!content.time.isEmpty())
        width += std::max(content.timeWidth, QFontMetrics(timeFont()).horizontalAdvance(content.time));
    if (!content.symbol.isEmpty())
        width += std::max(content.symbolColumn, content.symbolSize) + kOneLineGap;
    // The title and the detail ask for no more than an ellipsis: they are cut to the row's width.
    width += keptext::advance(labelFont(), content.label) + callout.horizontalAdvance(QChar(u'…'))
        + countsWidth(content.counts) + badgeSize(content.pill, content.pillSymbol).width();
    for (const RowControl &control : content.trailing)
        width += (control.symbol.isEmpty() ? controlSize(control).width() : kOneLineSymbolButton) + kOneLineGap;
    // With a padding of 6, a line of 20 and two sub-lines in a font 16 high, this is 6 + 20 + 6 +
    // 2 * (16 + 2) = 68, which is where the layout's `top` stands after its last sub-line.
    const int height = m_verticalPadding + lineHeight + m_verticalPadding
        + int(content.subLines.size()) * (callout.height() + 2 * kSubLinePadding);
    return {width + 2 * m_horizontalInset, height};
}

// Paints the texts, counts and capsule of the line and then its sub-lines. paint() has drawn the
// picture, time and symbol before this and draws the controls after it, and its save and restore
// undo the font and pen left here.
void RowDelegate::paintOneLine(QPainter *painter, const Geometry &geometry, const RowContent &shown,
                               const QColor &secondary) const
{
    const QColor primary = theme::color(ThemeColor::TextPrimary);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (!shown.label.isEmpty()) {
        painter->setFont(labelFont());
        painter->setPen(primary);
        keptext::draw(*painter, geometry.label, flags | Qt::TextDontClip, shown.label, Qt::ElideNone);
    }
    // A text given its whole width is drawn whole; one given less is cut.
    const auto text = [painter, flags](const QRect &rect, const QString &shownText, bool cut) {
        keptext::draw(*painter, rect, cut ? flags : flags | Qt::TextDontClip, shownText, cut ? Qt::ElideRight : Qt::ElideNone);
    };
    painter->setFont(calloutFont());
    painter->setPen(primary);
    text(geometry.title, outside::name(shown.title, outside::wholeName), geometry.titleCut);
    if (!shown.detail.isEmpty()) {
        painter->setFont(captionDigits());
        painter->setPen(secondary);
        text(geometry.detail, shown.detail, geometry.detailCut);
    }
    if (shown.counts)
        paintCounts(*painter, geometry.counts, *shown.counts);
    if (!shown.pill.isEmpty()) {
        const QRect box = geometry.pill;
        QColor fill = shown.pillColor;
        // The badge's text and symbol have the full colour, and its background is the same colour
        // at 14 percent of its alpha.
        fill.setAlphaF(shown.pillColor.alphaF() * 0.14f);
        // Saved so that antialiasing, pen and brush do not carry over from the capsule to the
        // sub-lines.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
        int x = box.left() + kBadgePadX;
        if (!shown.pillSymbol.isEmpty()) {
            const int size = badgeSymbolSize();
            // The pixmap is made for the device's pixel ratio, so that it stays sharp on a screen
            // with more than one pixel to the point.
            painter->drawPixmap(QPoint(x, box.top() + (box.height() - size) / 2),
                Symbols::pixmap(shown.pillSymbol, shown.pillColor, QSize(size, size), painter->device()->devicePixelRatioF()));
            x += size + kBadgeSymbolGap;
        }
        painter->setFont(badgeFont());
        painter->setPen(shown.pillColor);
        keptext::draw(*painter, QRect(x, box.top(), box.right() + 1 - kBadgePadX - x, box.height()),
                      flags | Qt::TextDontClip, shown.pill, Qt::ElideNone);
        painter->restore();
    }
    for (qsizetype i = 0; i < shown.subLines.size() && i < geometry.subLines.size(); ++i) {
        const RowSubLine &line = shown.subLines.at(i);
        const Geometry::SubLine &where = geometry.subLines.at(i);
        painter->setFont(calloutDigits());
        painter->setPen(theme::color(ThemeColor::TextTertiary));
        keptext::draw(*painter, where.time, flags | Qt::TextDontClip, line.time, Qt::ElideNone);
        painter->setFont(calloutFont());
        painter->setPen(primary);
        text(where.text, outside::name(line.text, outside::wholeName), where.textCut);
        if (line.counts)
            paintCounts(*painter, where.counts, *line.counts);
    }
}

// Works from both ends: leading control, picture, time and symbol from the left, controls and
// faces from the right, and the texts get the column that remains. Nothing is stored, so each
// paint, hit test and tool tip calls this again with the row's current rectangle and content.
RowDelegate::Geometry RowDelegate::layout(const QRect &rowRect, const RowContent &content) const
{
    if (content.oneLine)
        return oneLineLayout(rowRect, content);
    Geometry geometry;
    const QRect inner = rowRect.adjusted(m_horizontalInset, m_verticalPadding, -m_horizontalInset, -m_verticalPadding);
    const int titleHeight = QFontMetrics(m_view->font()).height();
    const int detailHeight = QFontMetrics(theme::font(TextStyle::Caption)).height();
    // Beside the title when the row stands at the top, else in the row's middle.
    const auto placed = [&](int x, QSize size) {
        // At the top, a part is centred on the title line: a symbol of 12 beside a title of 16
        // stands 2 lower. The maximum keeps a part taller than the title, such as a picture of 32,
        // from rising above the row's padding.
        const int top = content.alignTop ? inner.top() + std::max(0, (titleHeight - size.height()) / 2)
                                         : inner.top() + (inner.height() - size.height()) / 2;
        return QRect(QPoint(x, top), size);
    };

    int left = inner.left();
    if (content.leading) {
        geometry.leading = placed(left, controlSize(*content.leading));
        left = geometry.leading.right() + 1 + theme::spacing::standard;
    }
    if (content.avatar) {
        geometry.avatar = placed(left, QSize(content.avatarSize, content.avatarSize));
        left = geometry.avatar.right() + 1 + theme::spacing::standard;
    }
    if (!content.time.isEmpty()) {
        // The column keeps its width, and grows for a locale whose times are longer (seconds).
        const int timeWidth = std::max(content.timeWidth, QFontMetrics(timeFont()).horizontalAdvance(content.time));
        geometry.time = placed(left, QSize(timeWidth, titleHeight));
        left = geometry.time.right() + 1 + theme::spacing::standard;
    }
    if (!content.symbol.isEmpty()) {
        geometry.symbol = placed(left, QSize(content.symbolSize, content.symbolSize));
        left = geometry.symbol.right() + 1 + theme::spacing::standard;
    }

    int right = inner.right() + 1;
    // Sized in advance because the loop fills it from the end: the last control stands at the
    // right edge, and the others line up to its left in the order of the list.
    geometry.trailing.resize(content.trailing.size());
    for (qsizetype i = content.trailing.size() - 1; i >= 0; --i) {
        const QSize size = controlSize(content.trailing.at(i));
        geometry.trailing[i] = placed(right - size.width(), size);
        right = geometry.trailing.at(i).left() - theme::spacing::large;
    }
    if (!content.trailing.isEmpty())
        right += theme::spacing::large - theme::spacing::standard;
    // A width of 0 means there are no faces to show; the rectangle then stays null, which paint()
    // takes as the sign to skip them.
    if (const int facesWidth = AvatarStack::facesWidth(content.faces.size(), content.facesSize)) {
        geometry.faces = placed(right - facesWidth, QSize(facesWidth, content.facesSize));
        right = geometry.faces.left() - kFacesGap;
    }

    // The number of caption lines under the title. A title 16 high with a detail and two lines of
    // 13 and gaps of 2 makes a block of 16 + 3 * 15 = 61, which is centred as a whole unless the
    // row stands at the top. contentSize() adds up the same heights.
    const int below = (content.detail.isEmpty() ? 0 : 1) + int(content.lines.size());
    const int height = titleHeight + below * (theme::spacing::hairline + detailHeight);
    const int top = content.alignTop ? inner.top() : inner.top() + (inner.height() - height) / 2;
    // Never negative, even when the parts on both sides leave no room between them.
    const int width = std::max(0, right - left);
    geometry.title = QRect(left, top, width, titleHeight);
    // Measured from a kept line: a row is laid out again at every paint and every hit test.
    const int titleWidth = keptext::advance(weighted(m_view->font(), content.titleWeight), content.title);
    if (!content.pill.isEmpty()) {
        constexpr int pillGap = 6;
        const QSize size = capsuleSize(content.pill);
        const int pillTop = geometry.title.center().y() - size.height() / 2;
        if (content.pillAfterTitle) {
            // The title gives way so that the capsule stays whole right behind it. In a column of
            // 200 with a capsule of 42 and a gap of 6, a title of 180 is cut to 152 and the
            // capsule starts at 158; a title of 50 stays whole and the capsule starts at 56.
            const int shown = std::clamp(width - size.width() - pillGap, 0, titleWidth);
            geometry.pill = QRect(QPoint(left + shown + pillGap, pillTop), size);
            geometry.title.setWidth(shown);
        } else {
            geometry.pill = QRect(QPoint(left, pillTop), size);
            // setLeft() keeps the right edge, so the title loses the capsule's width and the gap.
            // In a column narrower than the capsule this leaves a negative width, which the inner
            // maximum below turns into 0.
            geometry.title.setLeft(geometry.pill.right() + 1 + pillGap);
        }
    }
    // The title's rectangle can reach far beyond a short text. A link takes clicks on the words
    // alone, so the empty rest of the column still belongs to the row.
    geometry.titleText = QRect(geometry.title.topLeft(),
                               QSize(std::clamp(titleWidth, 0, std::max(0, geometry.title.width())), titleHeight));
    int next = top + titleHeight + theme::spacing::hairline;
    if (!content.detail.isEmpty()) {
        geometry.detail = QRect(left, next, width, detailHeight);
        next = geometry.detail.bottom() + 1 + theme::spacing::hairline;
    }
    for (qsizetype i = 0; i < content.lines.size(); ++i) {
        geometry.lines.append(QRect(left, next, width, detailHeight));
        next += detailHeight + theme::spacing::hairline;
    }
    return geometry;
}

// Collects what can be pressed, with its rectangle. The order matters: controlAt() and
// controlRect() take the first match, so where two areas overlap the earlier one gets the press.
QList<RowDelegate::Hit> RowDelegate::controls(const Geometry &geometry, const RowContent &content) const
{
    QList<Hit> hits;
    if (content.leading)
        hits.append({geometry.leading, *content.leading});
    // A role of 0 stands for "not a link". As 0 is also Qt::DisplayRole, that role cannot be used
    // for a picture, a title or a sub-line.
    if (content.avatar && content.avatarRole != 0) {
        // The picture acts as a button that writes `true` to its role; the model takes the write
        // as the click. The title below works the same way.
        RowControl picture = RowControl::button(content.avatarRole, true, QString());
        picture.enabled = content.avatarEnabled;
        picture.toolTip = content.avatarToolTip;
        hits.append({geometry.avatar, picture, true});
    }
    if (content.titleRole != 0) {
        RowControl title = RowControl::button(content.titleRole, true, QString());
        title.toolTip = content.titleToolTip;
        hits.append({geometry.titleText, title, true});
    }
    for (qsizetype i = 0; i < content.trailing.size() && i < geometry.trailing.size(); ++i)
        hits.append({geometry.trailing.at(i), content.trailing.at(i)});
    for (qsizetype i = 0; i < content.subLines.size() && i < geometry.subLines.size(); ++i) {
        const RowSubLine &line = content.subLines.at(i);
        if (line.role == 0)
            continue;
        RowControl text = RowControl::button(line.role, line.setTo, QString());
        // A disabled text stays in the list: it still has its tool tip and still takes the press,
        // but editorEvent() writes nothing for it.
        text.enabled = line.enabled;
        text.toolTip = line.toolTip;
        hits.append({geometry.subLines.at(i).text, text, true});
    }
    return hits;
}

// Finds a control by the role it writes to. If several share the role the first is returned, and a
// role the row does not have gives a null rectangle.
QRect RowDelegate::controlRect(const QRect &rowRect, const QModelIndex &index, int role) const
{
    const RowContent shown = content(index);
    for (const Hit &hit : controls(layout(rowRect, shown), shown))
        if (hit.control.role == role)
            return hit.rect;
    return {};
}

bool RowDelegate::isOverLink(const QRect &rowRect, const QModelIndex &index, const QPoint &pos) const
{
    const RowContent shown = content(index);
    const std::optional<Hit> hit = controlAt(layout(rowRect, shown), shown, pos);
    return hit && hit->link && hit->control.enabled;
}

// Asks the parts in turn: control, symbol, capsule, faces. A control without a tool tip does not
// end the search, so a picture or symbol beneath it can still answer. An empty text means there is
// nothing to show.
QString RowDelegate::toolTipAt(const QRect &rowRect, const QModelIndex &index, const QPoint &pos) const
{
    const RowContent shown = content(index);
    const Geometry geometry = layout(rowRect, shown);
    if (const std::optional<Hit> hit = controlAt(geometry, shown, pos); hit && !hit->control.toolTip.isEmpty())
        return hit->control.toolTip;
    if (!shown.symbol.isEmpty() && geometry.symbol.contains(pos))
        return shown.symbolToolTip;
    if (!shown.pill.isEmpty() && geometry.pill.contains(pos))
        return shown.pillToolTip;
    if (geometry.faces.contains(pos)) {
        // Each face covers a third of the one before it: the last one under the pointer is seen.
        const qsizetype count = std::min<qsizetype>(shown.faces.size(), AvatarStack::kMaxShown);
        // With faces of 24 the step is 16, so they start at 0, 16 and 32. A pointer 20 in lies on
        // both the first (0 to 24) and the second (16 to 40); counting down from the last finds
        // the second, which is the one painted on top.
        const double step = shown.facesSize * 2.0 / 3.0;
        for (qsizetype i = count - 1; i >= 0; --i) {
            const double left = geometry.faces.left() + step * double(i);
            if (pos.x() >= left && pos.x() < left + shown.facesSize)
                return AvatarStack::helpText(shown.faces.at(i));
        }
    }
    return {};
}

// Equally wide figures keep the column of times steady from row to row. Measuring and painting
// both take the font from here, which the widths in the layouts rely on.
QFont RowDelegate::timeFont() const
{
    return kit::withMonospacedDigits(m_view->font());
}

QRect RowDelegate::partRect(const QRect &rowRect, const QModelIndex &index, Part part) const
{
    const Geometry geometry = layout(rowRect, content(index));
    switch (part) {
    case Part::Time: return geometry.time;
    case Part::Symbol: return geometry.symbol;
    case Part::Title: return geometry.titleText;
    case Part::Pill: return geometry.pill;
    case Part::Faces: return geometry.faces;
    // value() gives a null rectangle when the row has no lines, where at() would need an index
    // that exists.
    case Part::FirstLine: return geometry.lines.value(0);
    case Part::Label: return geometry.label;
    case Part::Detail: return geometry.detailText;
    case Part::Counts: return geometry.counts;
    case Part::SubLineTime:
    case Part::SubLineText:
    // The parts of a sub-line are those of the first one here; subLineRect() reaches the others.
    case Part::SubLineCounts: return subLineRect(rowRect, index, 0, part);
    }
    return {};
}

// A line number outside the list, or a part that does not belong to a sub-line, gives a null
// rectangle.
QRect RowDelegate::subLineRect(const QRect &rowRect, const QModelIndex &index, int line, Part part) const
{
    const Geometry geometry = layout(rowRect, content(index));
    if (line < 0 || line >= geometry.subLines.size())
        return {};
    const Geometry::SubLine &sub = geometry.subLines.at(line);
    switch (part) {
    case Part::SubLineTime: return sub.time;
    case Part::SubLineText: return sub.text;
    case Part::SubLineCounts: return sub.counts;
    default: return {};
    }
}

// Disabled controls are found as well, so callers look at `enabled` themselves. No value means
// that the point belongs to the row and not to a control.
std::optional<RowDelegate::Hit> RowDelegate::controlAt(const Geometry &geometry, const RowContent &content,
    const QPoint &pos) const
{
    for (const Hit &hit : controls(geometry, content))
        if (hit.rect.contains(pos))
            return hit;
    return std::nullopt;
}

// The row's option says whether the row is enabled and its window active, and the control adds its
// own `enabled`: it looks enabled when both agree.
void RowDelegate::paintControl(QPainter *painter, const QStyleOptionViewItem &item, const QRect &rect,
    const RowControl &control) const
{
    painter->save();
    painter->setFont(m_view->font());
    QStyleOptionButton option;
    option.initFrom(m_view);
    option.rect = rect;
    option.text = control.text;
    option.palette = item.palette;
    const bool enabled = control.enabled && item.state.testFlag(QStyle::State_Enabled);
    option.palette.setCurrentColorGroup(colorGroup(item, control.enabled));
    // initFrom() has copied the state of the whole view, including focus and hover. Left in place,
    // it would make every control look focused or hovered whenever the view is.
    option.state = QStyle::State_None;
    if (enabled)
        option.state |= QStyle::State_Enabled;
    if (item.state.testFlag(QStyle::State_Active))
        option.state |= QStyle::State_Active;
    // The more special kinds are tested first: a symbol button is also flat and a button, and a
    // switch is otherwise a check box, so in a later branch they would be drawn as those.
    if (!control.symbol.isEmpty()) {
        // The style's small icon, smaller in a frame too small for it with its margin.
        const int icon = std::min(m_view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_view), rect.height() - 6);
        Symbols::icon(control.symbol)
            .paint(painter, QRect(rect.center() - QPoint(icon / 2, icon / 2), QSize(icon, icon)), Qt::AlignCenter,
                enabled ? QIcon::Normal : QIcon::Disabled);
    } else if (control.asSwitch) {
        paintSwitch(*painter, rect, control.checked, enabled);
    } else if (control.kind == RowControl::Kind::Button && control.flat) {
        painter->setPen(option.palette.color(QPalette::ButtonText));
        painter->drawText(rect, Qt::AlignCenter, control.text);
    } else if (control.kind == RowControl::Kind::Button) {
        option.state |= QStyle::State_Raised;
        m_view->style()->drawControl(QStyle::CE_PushButton, &option, painter, m_view);
    } else {
        option.state |= control.checked ? QStyle::State_On : QStyle::State_Off;
        m_view->style()->drawControl(QStyle::CE_CheckBox, &option, painter, m_view);
    }
    painter->restore();
}

// Paints from back to front: selection, the parts beside the texts, the texts, then faces,
// controls and the focus frame. The content is asked for once and the geometry made from it, so
// their lists match index by index.
void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RowContent shown = content(index);
    const Geometry geometry = layout(option.rect, shown);
    painter->save();
    // A delegate that does not paint selections skips the call altogether, so neither the
    // background nor the text colours change.
    const bool onAccent = paintsSelection() && paintSelection(*painter, option);
    const QColor secondary = onAccent ? selectedRowText(true) : theme::color(ThemeColor::TextSecondary);

    if (shown.leading)
        paintControl(painter, option, geometry.leading, *shown.leading);
    if (shown.avatar)
        Avatar::paintPicture(*painter, QRectF(geometry.avatar), m_pictures->picture(*shown.avatar),
            painter->device()->devicePixelRatioF());
    if (!shown.time.isEmpty()) {
        painter->setFont(timeFont());
        painter->setPen(secondary);
        // Sized for the text already; the device's metrics may differ by a pixel, so never cut it.
        keptext::draw(*painter, geometry.time, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, shown.time,
            Qt::ElideNone);
    }
    // A symbol without a valid colour of its own takes the colour of secondary text.
    if (!shown.symbol.isEmpty())
        painter->drawPixmap(geometry.symbol.topLeft(),
            Symbols::pixmap(shown.symbol,
                shown.symbolColor.isValid() ? shown.symbolColor : theme::color(ThemeColor::TextSecondary),
                geometry.symbol.size(), painter->device()->devicePixelRatioF()));

    if (shown.oneLine) {
        paintOneLine(painter, geometry, shown, secondary);
        for (qsizetype i = 0; i < shown.trailing.size() && i < geometry.trailing.size(); ++i)
            paintControl(painter, option, geometry.trailing.at(i), shown.trailing.at(i));
        // This way out needs its own restore() to match the save() above; a further early return
        // would need one too.
        painter->restore();
        return;
    }

    // The capsule is painted before the title's font and pen are set, because painting it changes
    // both.
    const QRect titleRect = geometry.title;
    if (!shown.pill.isEmpty())
        paintCapsule(*painter, geometry.pill, shown.pill, shown.pillColor);
    painter->setFont(weighted(m_view->font(), shown.titleWeight));
    painter->setPen(onAccent ? selectedRowText(false)
                             : option.palette.color(colorGroup(option, true), QPalette::WindowText));
    // The title is usually an outside name: on a line of its own, and unable to turn the text
    // after it (the cut's ellipsis).
    // Its texts from kept lines: the rows a scroll brings back are shaped once, not at every paint.
    keptext::draw(*painter, titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        outside::name(shown.title, outside::wholeName));
    if (!shown.detail.isEmpty() || !shown.lines.isEmpty()) {
        painter->setFont(theme::font(TextStyle::Caption));
        painter->setPen(secondary);
        const auto caption = [painter](const QRect &rect, const QString &text) {
            keptext::draw(*painter, rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        };
        if (!shown.detail.isEmpty())
            caption(geometry.detail, shown.detail);
        for (qsizetype i = 0; i < shown.lines.size(); ++i)
            caption(geometry.lines.at(i), shown.lines.at(i));
    }

    if (!geometry.faces.isEmpty())
        m_pictures->paintFaces(painter, QRectF(geometry.faces), shown.faces, shown.facesSize);
    for (qsizetype i = 0; i < shown.trailing.size(); ++i)
        paintControl(painter, option, geometry.trailing.at(i), shown.trailing.at(i));

    // The keyboard works the row's primary control: show where the focus is.
    if (option.state.testFlag(QStyle::State_HasFocus) && m_view->hasFocus()) {
        if (const RowControl *primary = primaryControl(shown)) {
            QStyleOptionFocusRect focus;
            focus.initFrom(m_view);
            // The layout is run again to look the control up by its role, and the frame is drawn 2
            // points outside it on every side.
            focus.rect = controlRect(option.rect, index, primary->role).adjusted(-2, -2, 2, 2);
            m_view->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_view);
        }
    }
    painter->restore();
}

// The option is ignored: the fonts come from the view and the theme, and the width of the row has
// no say in its height here.
QSize RowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return contentSize(content(index));
}

QSize RowDelegate::contentSize(const RowContent &shown) const
{
    if (shown.oneLine)
        return oneLineSize(shown);
    const QFontMetrics titleMetrics(m_view->font());
    int height = titleMetrics.height();
    // The texts are cut to the row's width, so they ask for no more than an ellipsis: a name
    // hundreds of characters long would otherwise widen the list past its view.
    int width = shown.title.isEmpty() ? 0 : titleMetrics.horizontalAdvance(QChar(u'…'));
    const QFontMetrics detailMetrics(theme::font(TextStyle::Caption));
    if (!shown.detail.isEmpty()) {
        height += theme::spacing::hairline + detailMetrics.height();
        width = std::max(width, detailMetrics.horizontalAdvance(QChar(u'…')));
    }
    if (!shown.lines.isEmpty()) {
        height += int(shown.lines.size()) * (theme::spacing::hairline + detailMetrics.height());
        width = std::max(width, detailMetrics.horizontalAdvance(QChar(u'…')));
    }
    // Parts stand side by side, so widths and gaps add up while the tallest part sets the height.
    // The height starts as that of the text block: texts of 61 with a picture of 32 stay 61, and a
    // title of 16 alone grows to 32.
    const auto take = [&](QSize size, int spacing) {
        height = std::max(height, size.height());
        width += size.width() + spacing;
    };
    if (shown.leading)
        take(controlSize(*shown.leading), theme::spacing::standard);
    if (shown.avatar)
        take(QSize(shown.avatarSize, shown.avatarSize), theme::spacing::standard);
    if (!shown.time.isEmpty())
        take(QSize(std::max(shown.timeWidth, QFontMetrics(timeFont()).horizontalAdvance(shown.time)), titleMetrics.height()),
             theme::spacing::standard);
    // The capsule adds to the width but not to the height, as it is centred on the title line. The
    // 6 is the gap that layout() leaves beside it.
    if (!shown.pill.isEmpty())
        width += capsuleSize(shown.pill).width() + 6;
    if (!shown.symbol.isEmpty())
        take(QSize(shown.symbolSize, shown.symbolSize), theme::spacing::standard);
    if (const int facesWidth = AvatarStack::facesWidth(shown.faces.size(), shown.facesSize))
        take(QSize(facesWidth, shown.facesSize), kFacesGap);
    for (const RowControl &control : shown.trailing)
        take(controlSize(control), theme::spacing::large);
    return { width + 2 * m_horizontalInset, height + 2 * m_verticalPadding };
}

// Mouse events and keys end in the same setData() call, with the value and role of the control.
// Returning false leaves the event to the view, as for other mouse buttons and for points beside
// the controls.
bool RowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
    const QModelIndex &index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const RowContent shown = content(index);
        const std::optional<Hit> hit = controlAt(layout(option.rect, shown), shown, mouse->position().toPoint());
        if (!hit)
            return false;
        // A press on a control is the control's: the row neither selects nor starts anything else.
        if (event->type() == QEvent::MouseButtonRelease && hit->control.enabled)
            model->setData(index, hit->control.setTo, hit->control.role);
        // Also reached for a press, for a double click and for a disabled control: they are taken
        // without a write, so the row does not react to them. The write comes with the release,
        // and a double click has two releases, so where the model accepts them a check box toggles
        // twice.
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        const RowContent shown = content(index);
        const RowControl *primary = primaryControl(shown);
        // Without a usable control the key is not taken, and the view may handle it in its own
        // way.
        if (!primary || !primary->enabled)
            return false;
        model->setData(index, primary->setTo, primary->role);
        return true;
    }
    default:
        return false;
    }
}

bool RowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
    const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const RowContent shown = content(index);
        const std::optional<Hit> hit = controlAt(layout(option.rect, shown), shown, event->pos());
        if (hit && !hit->control.toolTip.isEmpty()) {
            // The rectangle ties the tool tip to its control: Qt hides it once the pointer leaves
            // that area.
            QToolTip::showText(event->globalPos(), hit->control.toolTip, view, hit->rect);
            return true;
        }
        // Reached when the pointer is on no control, or on one without a tool tip of its own; this
        // asks the symbol, the capsule and the faces.
        const QString toolTip = toolTipAt(option.rect, index, event->pos());
        if (!toolTip.isEmpty()) {
            const Geometry geometry = layout(option.rect, shown);
            QToolTip::showText(event->globalPos(), toolTip, view,
                geometry.symbol.contains(event->pos()) ? geometry.symbol : geometry.pill);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// --- The view ---------------------------------------------------------------------------------------

RowListView::RowListView(Sizing sizing, QWidget *parent)
    : QListView(parent)
    , m_sizing(sizing)
{
    pagescroll::reachEndsByKey(this);
    // Rows are not selected, but the view still has a current row, and that is the one keys and
    // the keyboard's context menu work on.
    setSelectionMode(QAbstractItemView::NoSelection);
    // No click or key opens an editor by itself; a direct call of edit() still does. The
    // delegate's editorEvent() gets its events regardless of the triggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::flatScrollBars(this);
    viewport()->setAutoFillBackground(false);
    // The pointer shows a hand over a row's links.
    setMouseTracking(true);
    // A list that fits its content does not scroll: it has no vertical bar, and the fixed policy
    // makes a layout give it exactly the height of sizeHint().
    if (m_sizing == Sizing::FitsContent) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
}

QSize RowListView::sizeHint() const
{
    if (m_sizing == Sizing::Scrolls)
        return QListView::sizeHint();
    // The height is the one updateGeometries() measured last, plus the frame at top and bottom, as
    // the rows are laid out inside it.
    return { QListView::sizeHint().width(), m_contentHeight + 2 * frameWidth() };
}

QSize RowListView::minimumSizeHint() const
{
    if (m_sizing == Sizing::Scrolls)
        return QListView::minimumSizeHint();
    // The minimum is the full height: with no scroll bar, rows squeezed out of such a list could
    // not be reached.
    return { QListView::minimumSizeHint().width(), sizeHint().height() };
}

std::unique_ptr<QMenu> RowListView::menuFor(const QModelIndex &index)
{
    return menuFor(index, visualRect(index).center());
}

// The maker that takes a position goes before the plain one when both are set. Null comes back for
// an invalid index, for a view without a maker and for a menu left without actions, so no empty
// menu opens. The caller owns the result; the view is its parent as well, and deleting the menu
// first detaches it.
std::unique_ptr<QMenu> RowListView::menuFor(const QModelIndex &index, const QPoint &pos)
{
    if ((!m_rowMenu && !m_rowMenuAt) || !index.isValid())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    if (m_rowMenuAt)
        m_rowMenuAt(*menu, index, pos);
    else
        m_rowMenu(*menu, index);
    if (menu->actions().isEmpty())
        return nullptr;
    return menu;
}

void RowListView::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard the menu is the current row's.
    const bool mouse = event->reason() == QContextMenuEvent::Mouse;
    // A click below the last row gives an invalid index, for which menuFor() returns null, and the
    // event goes on to the base class.
    const QModelIndex index = mouse ? indexAt(event->pos()) : currentIndex();
    if (std::unique_ptr<QMenu> menu = mouse ? menuFor(index, event->pos()) : menuFor(index)) {
        const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                      : viewport()->mapToGlobal(visualRect(index).center());
        // exec() returns when the menu has closed, so the menu lives until its action is done and
        // is deleted with the end of this block.
        menu->exec(at);
        event->accept();
        return;
    }
    QListView::contextMenuEvent(event);
}

void RowListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const auto *delegate = qobject_cast<const RowDelegate *>(itemDelegate());
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // With a delegate of another type the cast gives null and the pointer keeps its usual shape,
    // as it does beside the rows and over a disabled link.
    const bool link = delegate && index.isValid() && delegate->isOverLink(visualRect(index), index, pos);
    if (link)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

// A row whose content grew or shrank (commits unfolded) is laid out again; rows that keep their
// height are only repainted.
void RowListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QListView::dataChanged(topLeft, bottomRight, roles);
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex index = topLeft.siblingAtRow(row);
        const QRect shown = visualRect(index);
        // Compares the height the row now asks for with the one it was laid out at: a row shown at
        // 40 that asks for 76 needs a new layout. An invalid rectangle has nothing to compare with
        // and is skipped.
        if (shown.isValid() && itemDelegateForIndex(index)->sizeHint(option, index).height() != shown.height()) {
            // One delayed layout covers all rows, so the first row that differs ends the search.
            scheduleDelayedItemsLayout();
            return;
        }
    }
}

void RowListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // A change of height alone starts no layout, since the flag concerns rows that depend on the
    // width. A list that fits its content therefore does not lay itself out again because of its
    // own new height.
    if (m_rowsFollowWidth && event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}

// Laid out afresh after every change of rows: a list that fits its content asks for its new
// height.
void RowListView::updateGeometries()
{
    // The base class goes first, so that the content size read below is the one of the current
    // layout.
    QListView::updateGeometries();
    if (m_sizing != Sizing::FitsContent)
        return;
    const int height = model() && model()->rowCount(rootIndex()) > 0 ? contentsSize().height() : 0;
    // updateGeometry() makes the parent lay out again, which can resize this view and lead back
    // here. Telling it of real changes alone ends that circle as soon as the height settles.
    if (height != m_contentHeight) {
        m_contentHeight = height;
        updateGeometry();
    }
}

// --- Rows with a text field ----------------------------------------------------------------------

FieldRowDelegate::FieldRowDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

// Does nothing by itself. createEditor() calls it for each new field before the view fills in the
// text, so what is set up here, such as a placeholder or a limit, is in place by then.
void FieldRowDelegate::prepareField(QLineEdit &, const QModelIndex &) const
{
}

QWidget *FieldRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *field = new QLineEdit(parent);
    prepareField(*field, index);
    // Remembered for openField(), which gets no editor back from edit().
    m_opened = field;
    // Every keystroke is written, as a field of its own would.
    auto *self = const_cast<FieldRowDelegate *>(this);
    // textEdited reports the user's changes and not those made by setText(), so the text filled in
    // by setEditorData() is not written back. The cast is needed because createEditor() is const
    // while emitting the signal is not.
    connect(field, &QLineEdit::textEdited, self, [self, field] { Q_EMIT self->commitData(field); });
    return field;
}

void FieldRowDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *field = qobject_cast<QLineEdit *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // Each keystroke changes the model, and the model's change brings the view back here. Setting
    // an equal text again would send the cursor to the end, so a letter typed in the middle of a
    // word would throw the user out of place. A text the model has altered does differ and is
    // shown.
    if (field && field->text() != text)
        field->setText(text);
}

void FieldRowDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The view commits once more when the editor closes; as the text was written while typing, the
    // comparison spares the model a second, equal write.
    if (auto *field = qobject_cast<QLineEdit *>(editor); field && field->text() != index.data(Qt::EditRole).toString())
        model->setData(index, field->text(), Qt::EditRole);
}

void FieldRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    editor->setGeometry(fieldRect(option.rect, index));
}

// Opens the row's field with the cursor where it was clicked. `pos` is in the viewport's
// coordinates, the same ones the field's geometry is in.
void FieldRowDelegate::openField(const QModelIndex &index, const QPoint &pos)
{
    // createEditor() runs within this call and sets `m_opened`, so the field can be used right
    // after it.
    m_view->edit(index);
    // The view selects an editor's whole text; a click in a field places the cursor instead.
    if (m_opened) {
        m_opened->deselect();
        // cursorPositionAt() counts from the field's own corner: a click at (85, 12) in a field
        // that starts at (60, 4) is asked for as (25, 8).
        m_opened->setCursorPosition(m_opened->cursorPositionAt(pos - m_opened->geometry().topLeft()));
    }
}
