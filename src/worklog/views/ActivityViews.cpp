/*
 * Draws a lane per person with pull request bars over time, and a card per person with a grid of
 * weekdays by hours, plus the person cells, column labels and legend note around them. Setting
 * content stores figures already worked out and derives a layout from them: lane tops for the
 * threads, weekday rows and card rectangles for the punchcards. Painting, hit tests, help and
 * menus read that layout through shared rectangle helpers, so what is drawn and what answers the
 * pointer move together. Painting also requests pictures that are not cached yet, and their
 * arrival leads to another paint.
 */
#include "worklog/views/ActivityViews.h"

#include "dates/PeopleDates.h"
#include "dates/TimelineMarkView.h"
#include "platform/FontScale.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/AvatarCache.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"
#include "worklog/Standup.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHelpEvent>
#include <QToolTip>

#include <cmath>

// Ties the pictures to the widget they are painted on. The widget is the context of the
// connection, so Qt drops the connection when the widget goes. Each call with a cache adds a
// connection and removes none, so a widget is meant to be attached once.
void PersonPictures::attach(QWidget *widget, AvatarCache *avatars, std::function<void(const QUrl &)> arrived)
{
    m_widget = widget;
    m_avatars = avatars;
    // Without a cache nothing can arrive, so no connection is made, and paint() passes on an empty
    // image.
    if (!avatars)
        return;
    // A widget that keeps drawn pictures of its own needs the address to know which of them are
    // out of date. One that draws afresh at every paint just needs an update of the whole widget.
    if (arrived)
        QObject::connect(avatars, &AvatarCache::loaded, widget, [arrived = std::move(arrived)](const QUrl &url) { arrived(url); });
    else
        QObject::connect(avatars, &AvatarCache::loaded, widget, [widget] { widget->update(); });
}

// Never waits for a picture: on a cache miss it starts the load, paints with an empty image now,
// and relies on the cache's loaded signal for a later paint that finds the picture.
void PersonPictures::paint(QPainter &painter, const QRectF &square, const Person &person) const
{
    QImage image;
    if (m_avatars && person.avatarUrl) {
        const QUrl url = person.avatarUrl->toUrl();
        if (const std::optional<QImage> cached = m_avatars->cached(url))
            image = *cached;
        else
            m_avatars->load(url); // the cache leaves alone what is on its way or failed a moment ago
    }
    // The pixel ratio of the widget lets the picture be drawn sharply on a dense screen; before
    // attach() there is no widget and 1 is used.
    Avatar::paintPicture(painter, square, image, m_widget ? m_widget->devicePixelRatioF() : 1.0);
}

namespace {

//! Where a person cell's name and summary start, and how wide they may be.
std::pair<double, double> personText(const QRectF &cell)
{
    // A margin of 16, the 22-wide picture and a gap of 8 come before the text, and 8 stay free
    // after it. A cell from 0 to 170 therefore has its text at 46, 116 wide. A cell too narrow for
    // that gets width 0, never a negative one.
    const double left = cell.left() + 16 + 22 + 8;
    return {left, std::max(0.0, cell.right() - left - 8)};
}

} // namespace

// Repeats the eliding that paintPersonCell does, with the same fonts and the same whole-number
// width, and calls a text cut when the elided form differs. A change of font or width there must
// be made here too, or the help would come up for texts that fit. When one of the two lines is
// cut, both are given in full.
QString personCellHelp(const QWidget &widget, const Person &person, const QRectF &cell, const QString &summary)
{
    const double textWidth = personText(cell).second;
    const QString name = standup::displayName(person);
    const bool cut = widget.fontMetrics().elidedText(name, Qt::ElideRight, int(textWidth)) != name
                  || (!summary.isEmpty()
                      && QFontMetrics(theme::font(TextStyle::Caption)).elidedText(summary, Qt::ElideRight, int(textWidth)) != summary);
    if (!cut)
        return {};
    return summary.isEmpty() ? name : name + u'\n' + summary;
}

// Draws the picture centred on the cell's height, then the name alone or the name over a summary.
// The painter's font and pen are put back at the end, so callers can go on with their own.
void paintPersonCell(QPainter &painter, const QWidget &widget, const PersonPictures &pictures, const Person &person,
                     const QRectF &cell, const QString &summary)
{
    painter.save();
    const auto [left, textWidth] = personText(cell);
    pictures.paint(painter, QRectF(cell.left() + 16, cell.center().y() - 11, 22, 22), person);
    painter.setFont(widget.font());
    painter.setPen(widget.palette().color(QPalette::WindowText));
    const QString name = painter.fontMetrics().elidedText(standup::displayName(person), Qt::ElideRight, int(textWidth));
    if (summary.isEmpty()) {
        painter.drawText(QRectF(left, cell.top(), textWidth, cell.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    } else {
        const QFont caption = theme::font(TextStyle::Caption);
        // Measured while the painter still has the widget's font; after the switch to the caption
        // font below, the same call would give the caption's height.
        const double nameHeight = painter.fontMetrics().height();
        const double captionHeight = QFontMetricsF(caption).height();
        // Centres the two lines as one block with a point between them. With a name 16 high, a
        // caption 13 high and the cell's centre at 50, the block is 30 high, the name starts at 35
        // and the caption at 52.
        const double top = cell.center().y() - (nameHeight + 1 + captionHeight) / 2;
        painter.drawText(QRectF(left, top, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
        painter.setFont(caption);
        painter.setPen(widget.palette().color(QPalette::PlaceholderText));
        painter.drawText(QRectF(left, top + nameHeight + 1, textWidth, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(summary, Qt::ElideRight, int(textWidth)));
    }
    painter.restore();
}

// Shares the width right of `left` equally among the columns: a widget 870 wide with `left` at 170
// and 14 columns gives 50 to each, so column 3 starts at 320. columnLabelHelp does the same
// division backwards and has to be given the same `left` and `height`.
void paintColumnLabels(QPainter &painter, const QWidget &widget, const QList<WorkLogColumn> &columns, WorkLogScale scale,
                       const QTimeZone &zone, double left, double height)
{
    if (columns.isEmpty())
        return;
    const QPalette &colors = widget.palette();
    const QLocale locale;
    const double width = (widget.width() - left) / double(columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        const QRectF label(left + width * c, 0, width, height);
        // The date is read after converting to the view's zone, since the same instant can fall on
        // a neighbouring day in another zone.
        const QDate day = columns[c].start.toTimeZone(zone).date();
        QFont big = theme::scaled(widget.font(), 1.25);
        big.setWeight(QFont::Medium);
        painter.setFont(big);
        painter.setPen(colors.color(QPalette::WindowText));
        // The day number sits at the bottom of the upper half and the month or weekday at the top
        // of the lower half, so the two lines meet at the middle whatever the font sizes.
        painter.drawText(label.adjusted(0, 2, 0, -height / 2), Qt::AlignHCenter | Qt::AlignBottom, QString::number(day.day()));
        QFont small = theme::scaled(widget.font(), 0.8);
        small.setWeight(QFont::DemiBold);
        painter.setFont(small);
        painter.setPen(colors.color(QPalette::PlaceholderText));
        const QString under = scale == WorkLogScale::Weeks ? locale.monthName(day.month(), QLocale::ShortFormat)
                                                           : locale.dayName(day.dayOfWeek(), QLocale::ShortFormat);
        painter.drawText(label.adjusted(0, height / 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, under.toUpper());
    }
    painter.setPen(colors.color(QPalette::Mid));
    // Half a point up puts the one-wide line on the middle of the header's last pixel row; on a
    // whole coordinate, antialiasing would spread it over two rows.
    painter.drawLine(QPointF(0, height - 0.5), QPointF(widget.width(), height - 0.5));
}

// Finds the column by dividing the distance from `left` by the column width paintColumnLabels
// uses. With columns 50 wide from 170, x = 335 gives 165 / 50, so column 3.
QString columnLabelHelp(const QWidget &widget, const QList<WorkLogColumn> &columns, WorkLogScale scale, const QTimeZone &zone,
                        double left, double height, QPointF point)
{
    if (columns.isEmpty() || point.y() < 0 || point.y() >= height || point.x() < left)
        return {};
    const int column = int((point.x() - left) / ((widget.width() - left) / double(columns.size())));
    // A point exactly on the widget's right edge divides to columns.size(), one past the last
    // column.
    if (column < 0 || column >= columns.size())
        return {};
    const QDateTime &start = columns[column].start;
    if (scale == WorkLogScale::Weeks)
        return QStringLiteral("Week of ") + peopledates::abbreviatedDate(start, zone);
    return QLocale().toString(start.toTimeZone(zone).date(), QLocale::LongFormat);
}

ThreadsView::ThreadsView(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and the help in
    // mouseMoveEvent would not follow a plain hover.
    setMouseTracking(true);
    setObjectName(QStringLiteral("threadsView"));
}

// Works out the lane tops once, so painting and hit tests need not add up heights again. The list
// has one entry more than there are lanes, the last being where the lanes end: a header of 44 over
// lanes 60 and 92 high gives 44, 104, 196. With no lanes it holds just the header's height.
void ThreadsView::setContent(QList<WorkLogColumn> columns, WorkLogScale scale, QList<Lane> lanes, QTimeZone zone)
{
    m_columns = std::move(columns);
    m_scale = scale;
    m_lanes = std::move(lanes);
    m_zone = std::move(zone);
    m_tops.clear();
    m_tops.reserve(m_lanes.size() + 1);
    int top = headerHeight;
    for (const Lane &lane : std::as_const(m_lanes)) {
        m_tops.append(top);
        top += threadbands::laneHeight(lane.lane.rowCount);
    }
    m_tops.append(top);
    // The size hints depend on the lane tops just computed, so the layout or scroll area around
    // the view has to ask for them again.
    updateGeometry();
    update();
}

// Maps time to points counted from the right edge of the name column, which is why callers add
// nameWidth to a position. It spans the first column's start to the last column's end, over a
// width of at least 1 even when the view is narrower than the names.
XScale ThreadsView::scale() const
{
    if (m_columns.isEmpty())
        return {};
    return {m_columns.first().start, m_columns.last().end, double(std::max(1, width() - nameWidth))};
}

// Accepts the number of lanes as an index and then returns where the lanes end; the size hint, the
// painting and the foot of the last lane in givenReviewAt rely on that. Other indexes out of range
// are clamped, and before any content is set the answer is the header's height.
int ThreadsView::laneTop(int lane) const
{
    if (m_tops.isEmpty())
        return headerHeight;
    return m_tops[std::clamp<qsizetype>(lane, 0, m_tops.size() - 1)];
}

// Searches the sorted tops by halves. With tops 44, 104 and an end of 196, y = 103.9 gives lane 0
// and y = 104 gives lane 1, since a lane owns its top edge but not its bottom one. The header, the
// legend and a view without lanes give -1, which callers must check before indexing.
int ThreadsView::laneAt(double y) const
{
    if (m_lanes.isEmpty() || y < headerHeight || y >= m_tops.last())
        return -1;
    // The last lane whose top is at or above the point.
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, y, [](double at, int top) { return at < top; });
    return int(after - m_tops.cbegin()) - 1;
}

QSize ThreadsView::sizeHint() const
{
    return {nameWidth + 600, laneTop(int(m_lanes.size())) + legendHeight};
}

// The full height is also the minimum, so a scroll area scrolls the view instead of squeezing its
// lanes; the width may shrink to the name column.
QSize ThreadsView::minimumSizeHint() const
{
    return {nameWidth, sizeHint().height()};
}

// Rows stand 32 apart with the first 8 below the lane's top, and a bar 28 high leaves 4 to the
// next: row 2 starts 72 below the top. A bar is at least 6 wide, so a very short pull request can
// still be seen and clicked.
QRectF ThreadsView::barRect(int lane, const ThreadLanes::Bar &bar) const
{
    const XScale x = scale();
    const double left = x.position(bar.start);
    return {nameWidth + left, double(laneTop(lane) + bar.row * 32 + 8), std::max(6.0, x.position(bar.end) - left), 28.0};
}

// Gives the first bar in list order whose shape holds the point, or null. The pointer leads into
// m_lanes, so it must not be kept past the next setContent().
const ThreadLanes::Bar *ThreadsView::barAt(QPointF point) const
{
    // A lane's bars lie inside it.
    const int l = laneAt(point.y());
    if (l < 0)
        return nullptr;
    for (const ThreadLanes::Bar &bar : m_lanes[l].lane.bars) {
        // The rounded shape takes the click, not the corners outside it.
        QPainterPath shape;
        // The corner radius has to stay that of the painted bar in paintEvent for the clickable
        // shape to match the visible one.
        shape.addRoundedRect(barRect(l, bar), 5, 5);
        if (shape.contains(point))
            return &bar;
    }
    return nullptr;
}

void ThreadsView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    const XScale x = scale();
    // In its scroll area the view is as tall as all its lanes: only the header, lanes and legend
    // the part being painted reaches are drawn (and only their pictures asked for).
    const QRect exposed = event->rect();
    if (exposed.top() < headerHeight)
        paintColumnLabels(painter, *this, m_columns, m_scale, m_zone, nameWidth, headerHeight);
    const int lanesEnd = laneTop(int(m_lanes.size()));
    // laneAt() gives -1 both in the header and below the lanes, so the two cases are told apart
    // first: a paint that starts in the header begins at lane 0, and one that starts below the
    // lanes begins past the last, which skips the loop. Using -1 here would index in front of the
    // list.
    const int firstLane = exposed.top() < headerHeight ? 0 : exposed.top() >= lanesEnd ? int(m_lanes.size()) : laneAt(exposed.top());
    // QRect::bottom() is the last row inside the rectangle, not the one after it, so a lane that
    // starts exactly there still has to be drawn.
    for (int l = firstLane; l < m_lanes.size() && laneTop(l) <= exposed.bottom(); ++l) {
        const Lane &lane = m_lanes[l];
        const double top = laneTop(l);
        const double height = threadbands::laneHeight(lane.lane.rowCount);
        paintPersonCell(painter, *this, m_pictures, lane.lane.person, QRectF(0, top, nameWidth, height), laneSummary(lane.lane));
        painter.setPen(colors.color(QPalette::Mid));
        painter.drawLine(QPointF(nameWidth - 0.5, top), QPointF(nameWidth - 0.5, top + height));
        // The day-off shading, then the bands.
        for (int c = 0; c < m_columns.size() && c < lane.shaded.size(); ++c) {
            // The loop ends at the shorter of the two lists, so columns beyond the lane's flags
            // stay unshaded.
            if (!lane.shaded[c])
                continue;
            // The faintest foreground at a third, as the day grid shades a day off.
            QColor shade = theme::color(ThemeColor::TextQuaternary);
            shade.setAlphaF(shade.alphaF() * 0.35);
            const double left = x.position(m_columns[c].start);
            painter.fillRect(QRectF(nameWidth + left, top, x.position(m_columns[c].end) - left, height), shade);
        }
        // Drawn over the shading and under the bars, in list order, so a later band covers an
        // earlier one; helpAt() walks the list backwards to find the one on top.
        for (const threadbands::Band &band : lane.bands)
            TimelineMarkView::paint(painter, band.mark, bandRect(l, band).toRect());
        // The bars.
        for (const ThreadLanes::Bar &bar : lane.lane.bars) {
            const QRectF rect = barRect(l, bar);
            const QPen border = barBorder(bar);
            // The fill takes the border's hue but replaces its opacity: 0.18 in place of 0.55, not
            // the product of the two.
            QColor fill = border.color();
            fill.setAlphaF(0.18);
            painter.setPen(border);
            painter.setBrush(fill);
            // Drawn half a point inside the rectangle, so the one-wide border does not spill past
            // the area barAt() tests.
            painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            painter.setFont(theme::font(TextStyle::Caption));
            painter.setPen(colors.color(QPalette::WindowText));
            const QRectF text = rect.adjusted(6, 2, -4, 0);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             painter.fontMetrics().elidedText(bar.label(), Qt::ElideRight, int(std::max(0.0, text.width()))));
            // Dots outside the visible range are left out; the others are moved inward to keep
            // clear of the bar's ends. A commit 1 point after the bar's start with radius 3 is
            // drawn 3 points in. On a bar too narrow for the dot the right-hand limit wins: 6 wide
            // with radius 4 puts the centre at 2.
            const auto dot = [&](const QDateTime &at, double r, const QColor &c) {
                if (at < x.from || at > x.to)
                    return;
                const double cx = std::min(rect.width() - r, std::max(r, x.position(at) - (rect.left() - nameWidth)));
                painter.setPen(Qt::NoPen);
                painter.setBrush(c);
                painter.drawEllipse(QPointF(rect.left() + cx, rect.bottom() - 7), r, r);
            };
            // Commits go first, then reviews received, then the merge, so where dots overlap the
            // merge stays visible on top.
            for (const WorkLogCommit &commit : bar.pullRequest.commits)
                dot(commit.authoredAt, ThreadLanes::Bar::commitRadius(commit), chart::paletteColor(0));
            for (const WorkLogReview &review : bar.receivedReviews())
                dot(review.submittedAt, 3, chart::paletteColor(1));
            if (bar.pullRequest.mergedAt)
                dot(*bar.pullRequest.mergedAt, 4, chart::paletteColor(3));
        }
        // The reviews the person gave, 9 points across along the lane's foot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(chart::paletteColor(1));
        // The centre 10.5 above the lane's foot and the radius of 4.5 make the dot reach from 15
        // to 6 above it. givenReviewAt() counts from the same 15, so the two must change together.
        for (const WorkLogEvent &review : lane.lane.reviews)
            painter.drawEllipse(QPointF(nameWidth + x.position(review.at), top + height - 10.5), 4.5, 4.5);
        if (lane.lane.bars.isEmpty() && lane.lane.reviews.isEmpty()) {
            painter.setPen(theme::color(ThemeColor::TextTertiary));
            painter.setFont(theme::font(TextStyle::Callout));
            painter.drawText(QRectF(nameWidth + 10, top, width() - nameWidth - 10, height), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Nothing in this range"));
        }
        painter.setPen(colors.color(QPalette::Mid));
        painter.drawLine(QPointF(0, top + height - 0.5), QPointF(width(), top + height - 0.5));
    }
    if (exposed.bottom() >= lanesEnd)
        paintLegend(painter, lanesEnd);
}

// Lays the legend out from left to right with `x` as a running position, each item moving it past
// itself. It also stores the note it fitted in m_note, which event() reads for the tooltip, so the
// help belongs to the legend as last painted.
void ThreadsView::paintLegend(QPainter &painter, double top)
{
    const QPalette &colors = palette();
    painter.save();
    painter.setFont(theme::font(TextStyle::Callout));
    const QFontMetricsF metrics(painter.font());
    const double middle = top + 12 + metrics.height() / 2;
    double x = 16;
    painter.setPen(Qt::NoPen);
    QColor sample = chart::paletteColor(2);
    sample.setAlphaF(0.3);
    painter.setBrush(sample);
    painter.drawRoundedRect(QRectF(x, middle - 5, 18, 10), 3, 3);
    x += 18 + 6;
    const auto text = [&](const QString &label, const QColor &color) {
        painter.setPen(color);
        painter.drawText(QRectF(x, middle - metrics.height() / 2, metrics.horizontalAdvance(label) + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, label);
        x += metrics.horizontalAdvance(label) + 16;
    };
    text(QStringLiteral("PR"), colors.color(QPalette::WindowText));
    // The kind's number picks the colour here, while paintEvent names slots 0, 1 and 3 directly
    // for commits, reviews and merges. The sample dots match the painted ones as long as the enum
    // keeps those numbers.
    for (WorkLogEvent::Kind kind : {WorkLogEvent::Kind::Commit, WorkLogEvent::Kind::Review, WorkLogEvent::Kind::Merged}) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(chart::paletteColor(int(kind)));
        painter.drawEllipse(QRectF(x, middle - 4.5, 9, 9));
        x += 9 + 6;
        text(WorkLogEvent::kindText(kind), colors.color(QPalette::WindowText));
    }
    painter.setPen(colors.color(QPalette::PlaceholderText));
    // The note gets what is left between the last item and a margin of 16, so a narrow view cuts
    // it rather than the items before it.
    m_note = LegendNote::fit(QStringLiteral("Bars are PRs they opened, from first commit to merge, or to now while open. Reviews on "
                                            "a bar are ones it received; the line beneath is the person reviewing others."),
                             metrics, x, width() - 16, middle);
    m_note.paint(painter);
    painter.restore();
}

// Measures the text as it will be shown but keeps the whole text when it is cut, for helpAt().
// With 300 of room and a text 420 wide, the rectangle covers just the shortened form. A `right`
// before `left` counts as no room.
LegendNote LegendNote::fit(const QString &text, const QFontMetricsF &metrics, double left, double right, double middle)
{
    const double room = std::max(0.0, right - left);
    LegendNote note{metrics.elidedText(text, Qt::ElideRight, room), {}, false};
    note.cut = note.text != text;
    // Has to come before the whole text is put back below: note.text is still the shortened form
    // here, and its width is the one wanted. The extra point guards against rounding, within the
    // room there is.
    note.rect = QRectF(left, middle - metrics.height() / 2, std::min(room, metrics.horizontalAdvance(note.text) + 1), metrics.height());
    if (note.cut)
        note.text = text;
    return note;
}

// Shortens the text again, to the rectangle's width, so the painter must have the font whose
// metrics were given to fit().
void LegendNote::paint(QPainter &painter) const
{
    const QString shown = cut ? QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, rect.width()) : text;
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

QString LegendNote::helpAt(QPointF point) const
{
    return cut && rect.contains(point) ? text : QString();
}

// Merged and open pull requests share one colour, and those closed without a merge get the neutral
// one. An open one is told from a merged one by its dashes, 3 on and 2 off in units of the pen's
// width, which is 1.
QPen ThreadsView::barBorder(const ThreadLanes::Bar &bar)
{
    QColor color = bar.isMerged() || bar.isOpen ? chart::paletteColor(2) : chart::neutralColor();
    color.setAlphaF(0.55);
    QPen pen(color, 1);
    // Square caps would lengthen every dash by the pen's width and shorten the gaps to match.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (bar.isOpen)
        pen.setDashPattern({3, 2});
    return pen;
}

// Counts of zero are left out: one bar and three reviews give "1 PR · 3 reviews", and neither
// gives an empty string, on which paintPersonCell centres the name alone. Painting and help both
// call this, so they judge the same text.
QString ThreadsView::laneSummary(const ThreadLanes::Lane &lane)
{
    QStringList parts;
    if (const qsizetype bars = lane.bars.size(); bars > 0)
        parts.append(bars == 1 ? QStringLiteral("1 PR") : QString::number(bars) + QStringLiteral(" PRs"));
    if (const qsizetype reviews = lane.reviews.size(); reviews > 0)
        parts.append(reviews == 1 ? QStringLiteral("1 review") : QString::number(reviews) + QStringLiteral(" reviews"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

const WorkLogEvent *ThreadsView::givenReviewAt(QPointF point) const
{
    // The dots (and the points around them that take their clicks) lie inside their lane.
    const int l = laneAt(point.y());
    if (l < 0)
        return nullptr;
    const XScale x = scale();
    // The dot's upper edge, measured from the next lane's top, which for the last lane is the end
    // of the lanes. The target below is 15 square, the 9 of the dot plus 3 on each side, and ends
    // 3 above the lane's foot.
    const double dotTop = laneTop(l + 1) - 15;
    for (const WorkLogEvent &review : m_lanes[l].lane.reviews) {
        // The 9-point dot takes clicks 3 points beyond its edge.
        const QRectF target(nameWidth + x.position(review.at) - 4.5 - 3, dotTop - 3, 15, 15);
        if (target.contains(point))
            return &review;
    }
    return nullptr;
}

int ThreadsView::personAt(QPointF point) const
{
    if (point.x() < 0 || point.x() >= nameWidth)
        return -1;
    return laneAt(point.y());
}

// The name column is tried first, then the bars. The callbacks fill the menu, and one left empty
// becomes null so that no empty popup is opened.
std::unique_ptr<QMenu> ThreadsView::menuAt(QPointF point)
{
    auto menu = std::make_unique<QMenu>(this);
    if (const int lane = personAt(point); lane >= 0 && m_menus.person)
        m_menus.person(*menu, m_lanes[lane].lane.person);
    else if (const ThreadLanes::Bar *bar = barAt(point); bar && m_menus.pullRequest)
        m_menus.pullRequest(*menu, bar->pullRequest);
    if (menu->isEmpty())
        return nullptr;
    return menu;
}

void ThreadsView::contextMenuEvent(QContextMenuEvent *event)
{
    // exec() returns once the menu is closed, and the pointer held here keeps the menu alive until
    // then.
    if (std::unique_ptr<QMenu> menu = menuAt(event->pos()))
        menu->exec(event->globalPos());
}

// Tries the name cell, then a bar, a review given, and last a band. Inside a name cell the search
// ends there even when nothing is cut. mousePressEvent also asks for a bar before a review, so
// where they overlap the help and the click concern the same pull request.
QString ThreadsView::helpAt(QPointF point) const
{
    if (const int l = laneAt(point.y()); l >= 0 && point.x() >= 0 && point.x() < nameWidth) {
        const ThreadLanes::Lane &lane = m_lanes[l].lane;
        return personCellHelp(*this, lane.person, QRectF(0, laneTop(l), nameWidth, threadbands::laneHeight(lane.rowCount)),
                              laneSummary(lane));
    }
    if (const ThreadLanes::Bar *bar = barAt(point))
        return bar->helpText(m_zone);
    // A review the person gave: its summary.
    if (const WorkLogEvent *review = givenReviewAt(point))
        return review->summary();
    // A band whose label is cut to its width: the whole label. The band drawn last is on top.
    if (const int l = laneAt(point.y()); l >= 0 && point.x() >= nameWidth) {
        const QList<threadbands::Band> &bands = m_lanes[l].bands;
        for (auto band = bands.crbegin(); band != bands.crend(); ++band) {
            const QRectF rect = bandRect(l, *band);
            if (rect.contains(point))
                return shownBandLabel(*band, rect.width()) == band->mark.label ? QString() : band->mark.label;
        }
    }
    return {};
}

// A band is as high as its lane and at least 1 wide. Unlike laneTop(), this indexes m_lanes
// directly, so `lane` must be a real lane.
QRectF ThreadsView::bandRect(int lane, const threadbands::Band &band) const
{
    const XScale x = scale();
    const double left = x.position(band.from);
    return {nameWidth + left, double(laneTop(lane)), std::max(1.0, x.position(band.to) - left),
            double(threadbands::laneHeight(m_lanes[lane].lane.rowCount))};
}

// The label as it fits the band; helpAt() compares it with the whole label to tell whether it was
// cut. Only the width of the label's rectangle is used, so the height of 1 is a filler.
QString ThreadsView::shownBandLabel(const threadbands::Band &band, double width) const
{
    return TimelineMarkView::shownLabel(band.mark, TimelineMarkView::labelRect(QRect(0, 0, int(width), 1)).width());
}

// Shows help at once instead of after Qt's tooltip delay. In the header it leaves the tooltip
// alone, because that one is shown by event() and would otherwise vanish at the next small move.
void ThreadsView::mouseMoveEvent(QMouseEvent *event)
{
    const QString help = helpAt(event->position());
    if (!help.isEmpty())
        QToolTip::showText(event->globalPosition().toPoint(), help, this);
    else if (event->position().y() >= headerHeight)
        QToolTip::hideText();
}

// Covers what helpAt() does not: the column labels and the cut legend note, shown when the pointer
// rests. Elsewhere the event goes on to QWidget.
bool ThreadsView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QString text = columnLabelHelp(*this, m_columns, m_scale, m_zone, nameWidth, headerHeight, help->pos());
        if (text.isEmpty())
            text = m_note.helpAt(help->pos());
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, this);
            return true;
        }
    }
    return QWidget::event(event);
}

void ThreadsView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_open)
        return;
    if (const ThreadLanes::Bar *bar = barAt(event->position()))
        m_open(bar->pullRequest);
    else if (const WorkLogEvent *review = givenReviewAt(event->position()))
        m_open(review->pullRequest);
}

PunchcardsView::PunchcardsView(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setObjectName(QStringLiteral("punchcardsView"));
}

namespace {

// contentHeight() measures this text and paintEvent() draws it, both wrapped and in the Callout
// font; sharing the one string keeps the reserved height right.
const QString zoneNote = QStringLiteral("Times are in each person's time zone: the one set in their Time off, else commits count "
                                        "at the time on the author's clock and everything else in their usual offset. Shaded "
                                        "hours are their working pattern, or the org's working week from Settings.");

double captionHeight()
{
    return QFontMetricsF(theme::font(TextStyle::Caption)).height();
}

double axisHeight()
{
    return QFontMetricsF(PunchcardsView::hourAxisFont()).height();
}

} // namespace

// Prepares what the layout needs: the weekday rows, kept in step with the cards by index. They
// must be filled before contentHeight() is called, since the height of a card depends on its
// number of rows.
void PunchcardsView::setContent(QList<Card> cards)
{
    m_cards = std::move(cards);
    m_rows.clear();
    m_rows.reserve(m_cards.size());
    for (const Card &card : std::as_const(m_cards))
        m_rows.append(rowsOf(card));
    // Both belong to the old cards. At an unchanged width placed() would otherwise hand back the
    // old rectangles, and the hovered slot names its card by an index that may now mean someone
    // else.
    m_placement.reset();
    m_hovered.reset();
    // As tall as its cards at the width it has: a scroll area around it scrolls the rest.
    setMinimumHeight(contentHeight(width()));
    updateGeometry();
    update();
}

// The width decides how many cards fit side by side and how the note wraps, so the height needed
// changes with it. The resize this may cause keeps the width and asks for the same height again,
// so it settles.
void PunchcardsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setMinimumHeight(contentHeight(width()));
}

// A card without a chosen day shows the whole week. With one, a card for day 2 whose counts also
// hold day 3 gets the rows 2 and 3. The set drops repeats but has no order, hence the sort.
QList<int> PunchcardsView::rowsOf(const Card &card)
{
    if (!card.day)
        return {0, 1, 2, 3, 4, 5, 6};
    // The day itself, and any other weekday its activity reached on the person's clock.
    QSet<int> days{*card.day};
    for (auto it = card.card.counts.cbegin(); it != card.card.counts.cend(); ++it)
        days.insert(it.key().day);
    QList<int> rows(days.cbegin(), days.cend());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The square root makes the dot's area, not its radius, follow the count. In a cell 20 by 18 the
// largest radius is 8, so a count of 4 against a busiest of 16 gives 4. A count of 1 against 100
// would give 0.8 and is raised to 1.5. A busiest below 2 divides by 1, which also keeps a zero out
// of the division.
double PunchcardsView::dotRadius(qint64 count, qint64 busiest, double cellWidth, double rowHeight)
{
    const double scale = busiest >= 2 ? double(busiest) : 1.0;
    return std::max(1.5, std::sqrt(double(count) / scale) * (std::min(cellWidth, rowHeight) / 2 - 1));
}

double PunchcardsView::cardHeight(int card) const
{
    const Card &shown = m_cards[card];
    // Adds up the parts from top to bottom: header, grid, hour axis, caption. The same gaps are
    // written into gridRect(), captionRect() and paintCard(), so a change to one has to be made in
    // the others or the content would leave its card.
    double height = inset + 22 + 8 + m_rows[card].size() * rowHeight(shown) + 2 + axisHeight() + 8 + captionHeight();
    if (shown.daysOff.holiday > 0 || shown.daysOff.sick > 0)
        height += 8 + captionHeight();
    return height + inset;
}

int PunchcardsView::columnCount() const
{
    // A row of n cards has n - 1 gaps, so one gap is added to the width before dividing. With
    // cards of at least 300 and gaps of 16, a width of 616 gives 632 / 316, exactly 2, and 615
    // gives 1.
    return std::max(1, (width() + spacing) / (minimumCardWidth + spacing));
}

// Fills the columns row by row. Cards keep their own heights, and the next row starts below the
// tallest. The result refers to the one placement kept, so a call with another width changes what
// an earlier reference reads.
const PunchcardsView::Placement &PunchcardsView::placed(double width) const
{
    // Kept for the width last asked: every paint, hover and help reads it.
    if (m_placement && m_placement->width == width)
        return *m_placement;
    Placement placement{width, {}, 0};
    const int columns = std::max(1, int((width + spacing) / (minimumCardWidth + spacing)));
    // The cards share the width the gaps leave: at 700 wide with two columns and a gap of 16, each
    // is 342.
    const double cardWidth = (width - spacing * (columns - 1)) / columns;
    double top = 0;
    for (int first = 0; first < m_cards.size(); first += columns) {
        double tallest = 0;
        for (int c = first; c < std::min<qsizetype>(first + columns, m_cards.size()); ++c) {
            const double height = cardHeight(c);
            placement.rects.append(QRectF((cardWidth + spacing) * (c - first), top, cardWidth, height));
            tallest = std::max(tallest, height);
        }
        top += tallest + spacing;
    }
    // Every row added a gap after itself, so the one below the last row is taken off again;
    // without cards there is none to take.
    placement.height = m_cards.isEmpty() ? 0 : top - spacing;
    m_placement = std::move(placement);
    return *m_placement;
}

// An index out of range gives a null rectangle, which gridRect() passes on as an empty one.
QRectF PunchcardsView::cardRect(int card) const
{
    const QList<QRectF> &rects = placed(width()).rects;
    return card >= 0 && card < rects.size() ? rects[card] : QRectF();
}

int PunchcardsView::cardAt(QPointF point) const
{
    const QList<QRectF> &rects = placed(width()).rects;
    for (int c = 0; c < rects.size(); ++c)
        if (rects[c].contains(point))
            return c;
    return -1;
}

std::unique_ptr<QMenu> PunchcardsView::menuAt(QPointF point)
{
    const int card = cardAt(point);
    if (card < 0 || !m_menus.person)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    m_menus.person(*menu, m_cards[card].card.person);
    if (menu->isEmpty())
        return nullptr;
    return menu;
}

void PunchcardsView::contextMenuEvent(QContextMenuEvent *event)
{
    if (std::unique_ptr<QMenu> menu = menuAt(event->pos()))
        menu->exec(event->globalPos());
}

QRectF PunchcardsView::avatarRect(int card) const
{
    const QRectF rect = cardRect(card);
    return {rect.left() + inset, rect.top() + inset, 22, 22};
}

QRectF PunchcardsView::zoneRect(int card) const
{
    const QRectF rect = cardRect(card);
    const double width = QFontMetricsF(theme::font(TextStyle::Caption)).horizontalAdvance(m_cards[card].card.zoneLabel());
    return {rect.right() - inset - width - 1, rect.top() + inset, width + 1, 22};
}

// Takes the space between the picture and the zone label, less 8 on both sides. The label's
// rectangle starts one point before its text, hence the 1 added back. A very long label leaves a
// width of 0.
QRectF PunchcardsView::nameRect(int card) const
{
    const QRectF picture = avatarRect(card);
    const double left = picture.right() + 8;
    return {left, picture.top(), std::max(0.0, zoneRect(card).left() + 1 - 8 - left), 22};
}

QRectF PunchcardsView::captionRect(int card) const
{
    const QRectF grid = gridRect(card);
    return {grid.left(), grid.bottom() + 2 + axisHeight() + 8, grid.width(), captionHeight()};
}

// Includes the day labels' gutter at its left; the 24 hour columns share the width after
// labelWidth, both in paintCard() and in slotAt().
QRectF PunchcardsView::gridRect(int card) const
{
    const QRectF rect = cardRect(card);
    if (rect.isNull())
        return {};
    return {rect.left() + inset, rect.top() + inset + 22 + 8, rect.width() - 2 * inset,
            m_rows[card].size() * rowHeight(m_cards[card])};
}

// The cards' height plus the wrapped note, with 12 between them when there are cards. paintEvent()
// places the note by the same rule.
int PunchcardsView::contentHeight(int width) const
{
    const QRectF note = QFontMetricsF(theme::font(TextStyle::Callout))
                            .boundingRect(QRectF(0, 0, std::max(1, width), 1000), Qt::TextWordWrap, zoneNote);
    const double cards = placed(width).height;
    return int(std::ceil(cards + (m_cards.isEmpty() ? 0 : 12) + note.height()));
}

QSize PunchcardsView::sizeHint() const
{
    // A view narrower than one card is measured as if it had the minimum width. That can leave the
    // kept placement at that width, and the next placed(width()) works it out again.
    return {minimumCardWidth, contentHeight(std::max(width(), minimumCardWidth))};
}

std::optional<std::pair<int, Punchcard::Slot>> PunchcardsView::slotAt(QPointF point) const
{
    const QList<QRectF> &rects = placed(width()).rects;
    for (int c = 0; c < rects.size(); ++c) {
        if (!rects[c].contains(point))
            continue;
        const QRectF grid = gridRect(c);
        if (!grid.contains(point))
            continue;
        // The day labels' gutter selects nothing.
        const double x = point.x() - grid.left();
        const double cellWidth = (grid.width() - labelWidth) / 24;
        if (x < labelWidth || cellWidth <= 0)
            return std::nullopt;
        // With a gutter of 30 and cells 10 wide, a point 95 into the grid gives 65 / 10, so hour
        // 6. The row is found the same way from the top, then looked up in the card's rows, since
        // a card for a single day does not start at day 0.
        const int hour = int((x - labelWidth) / cellWidth);
        const int position = int((point.y() - grid.top()) / rowHeight(m_cards[c]));
        const QList<int> &rows = m_rows[c];
        // QRectF::contains() counts the edges as inside, so a point on the right edge gives hour
        // 24 and one on the bottom edge gives a row past the last.
        if (hour < 0 || hour > 23 || position < 0 || position >= rows.size())
            return std::nullopt;
        return std::pair(c, Punchcard::Slot{rows[position], hour});
    }
    return std::nullopt;
}

// The hovered slot is passed on only for the card it lies in; the others get their caption for no
// slot.
QString PunchcardsView::captionOf(int card) const
{
    if (card < 0 || card >= m_cards.size())
        return {};
    return m_cards[card].card.caption(m_hovered && m_hovered->first == card ? std::optional(m_hovered->second) : std::nullopt);
}

void PunchcardsView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In its scroll area the view is as tall as all its cards: only those the part being painted
    // reaches are drawn (and only their pictures asked for).
    const QRectF exposed = event->rect();
    const QList<QRectF> &rects = placed(width()).rects;
    for (int c = 0; c < m_cards.size(); ++c)
        if (rects[c].intersects(exposed))
            paintCard(painter, c);
    const double cards = placed(width()).height;
    painter.setFont(theme::font(TextStyle::Callout));
    painter.setPen(theme::color(ThemeColor::TextTertiary));
    painter.drawText(QRectF(0, cards + (m_cards.isEmpty() ? 0 : 12), width(), height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     zoneNote);
}

void PunchcardsView::paintCard(QPainter &painter, int index)
{
    const Card &shown = m_cards[index];
    const Punchcard &card = shown.card;
    const QRectF rect = cardRect(index);
    const QLocale locale;
    painter.save();
    QColor fill = theme::color(ThemeColor::TextQuaternary);
    // Multiplied rather than set, so a colour the theme already makes translucent stays
    // proportionally fainter.
    fill.setAlphaF(fill.alphaF() * 0.3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, 8, 8);

    // The header: picture, name, and the zone label at the trailing edge.
    const QRectF picture = avatarRect(index);
    m_pictures.paint(painter, picture, card.person);
    const QFont caption = theme::font(TextStyle::Caption);
    const QFontMetricsF captionMetrics(caption);
    painter.setFont(caption);
    painter.setPen(theme::color(ThemeColor::TextSecondary));
    painter.drawText(zoneRect(index), Qt::AlignRight | Qt::AlignVCenter, card.zoneLabel());
    painter.setFont(font());
    painter.setPen(theme::color(ThemeColor::TextPrimary));
    const QRectF name = nameRect(index);
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(standup::displayName(card.person), Qt::ElideRight, int(name.width())));

    // The grid: working hours, the hovered cell, the dots; the day labels over it.
    const QRectF grid = gridRect(index);
    const QList<int> &rows = m_rows[index];
    const double rowHeight = PunchcardsView::rowHeight(shown);
    const double cellWidth = (grid.width() - labelWidth) / 24;
    // Dots are sized against this card's own busiest slot, so their sizes compare hours of one
    // person and not one person with another. A card with no busiest slot uses 1.
    const qint64 busiest = card.busiestSlotCount().value_or(1);
    QColor working = theme::color(ThemeColor::TextSecondary);
    working.setAlphaF(working.alphaF() * 0.14);
    QColor dot = theme::color(ThemeColor::TextPrimary);
    dot.setAlphaF(dot.alphaF() * 0.75);
    for (int r = 0; r < rows.size(); ++r) {
        const int day = rows[r];
        for (int hour = 0; hour < 24; ++hour) {
            const QRectF cell(grid.left() + labelWidth + hour * cellWidth, grid.top() + r * rowHeight, cellWidth, rowHeight);
            // The shading stops half a point short at the top and bottom, so the days stay apart
            // by a point while neighbouring hours join into one strip.
            if (workweek::isWorking(shown.week, Punchcard::weekdayNumber(day), hour))
                painter.fillRect(cell.adjusted(0, 0.5, 0, -0.5), working);
            if (m_hovered && m_hovered->first == index && m_hovered->second == Punchcard::Slot{day, hour}) {
                painter.setPen(QPen(theme::color(ThemeColor::TextSecondary), 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            }
            qint64 sum = 0;
            for (qint64 n : card.counts.value({day, hour}))
                sum += n;
            // An hour without activity must be skipped here, because dotRadius() never goes below
            // 1.5 and would draw a dot for it.
            if (sum == 0)
                continue;
            const double r2 = dotRadius(sum, busiest, cellWidth, rowHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot);
            painter.drawEllipse(cell.center(), r2, r2);
        }
        painter.setFont(theme::font(TextStyle::Caption2));
        painter.setPen(theme::color(ThemeColor::TextSecondary));
        // Rows count days from 0, while QLocale counts from 1 for Monday, so day 0 is labelled
        // Monday.
        painter.drawText(QRectF(grid.left(), grid.top() + r * rowHeight, 28, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         locale.dayName(day + 1, QLocale::ShortFormat));
    }
    // The hour axis, each label from its hour's column.
    painter.setFont(hourAxisFont());
    painter.setPen(theme::color(ThemeColor::TextTertiary));
    const QStringList axis = Punchcard::hourAxis();
    // A quarter of the hour columns is six hours, so label i starts at the column of hour 6 × i.
    const double quarter = (grid.width() - labelWidth) / 4;
    for (int i = 0; i < axis.size(); ++i)
        painter.drawText(QRectF(grid.left() + labelWidth + i * quarter, grid.bottom() + 2, quarter, axisHeight()),
                         Qt::AlignLeft | Qt::AlignTop, axis[i]);

    // The caption, then the time off.
    const QRectF captionLine = captionRect(index);
    painter.setFont(caption);
    painter.setPen(theme::color(m_hovered && m_hovered->first == index ? ThemeColor::TextPrimary : ThemeColor::TextSecondary));
    painter.drawText(captionLine, Qt::AlignLeft | Qt::AlignVCenter,
                     captionMetrics.elidedText(captionOf(index), Qt::ElideRight, captionLine.width()));
    double y = captionLine.bottom() + 8;
    const DaysOffSummary &off = shown.daysOff;
    // The same condition adds the line in cardHeight(); if the two differed, the line would be
    // drawn with no room kept for it, or leave a blank.
    if (off.holiday > 0 || off.sick > 0) {
        double x = grid.left();
        const double middle = y + captionMetrics.height() / 2;
        const auto item = [&](double days, int slot, const QString &label) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(chart::paletteColor(slot));
            painter.drawEllipse(QRectF(x, middle - 3.5, 7, 7));
            x += 7 + 4;
            const QString text = peopledates::daysText(days, locale) + u' ' + label;
            painter.setPen(theme::color(ThemeColor::TextPrimary));
            // This form of drawText takes the baseline, so about half the ascent is added to the
            // middle to centre the text beside its dot.
            painter.drawText(QPointF(x, middle + captionMetrics.ascent() / 2 - 1), text);
            x += captionMetrics.horizontalAdvance(text) + 10;
        };
        if (off.holiday > 0)
            item(off.holiday, 6, QStringLiteral("holiday"));
        if (off.sick > 0)
            item(off.sick, 7, QStringLiteral("sick"));
        if (off.activeWhileOff > 0) {
            painter.setPen(theme::color(ThemeColor::TextSecondary));
            painter.drawText(QPointF(x, middle + captionMetrics.ascent() / 2 - 1),
                             QStringLiteral("active on %1 of them").arg(off.activeWhileOff));
        }
    }
    painter.restore();
}

void PunchcardsView::mouseMoveEvent(QMouseEvent *event)
{
    const auto slot = slotAt(event->position());
    // Moves within one slot change nothing and repaint nothing.
    if (slot != m_hovered) {
        // Only the cards whose grid and caption change are painted again.
        const int before = m_hovered ? m_hovered->first : -1;
        m_hovered = slot;
        for (const int card : {before, slot ? slot->first : -1})
            if (card >= 0)
                update(cardRect(card).toAlignedRect());
    }
}

// Used both to draw the axis and, through axisHeight(), to reserve its height, so the two agree.
QFont PunchcardsView::hourAxisFont()
{
    return kit::withMonospacedDigits(theme::font(TextStyle::Caption2));
}

// A time zone set for the person wins over an offset found from commits, and with neither the text
// says the viewer's own zone is used.
QString PunchcardsView::zoneHelp(const Punchcard &card)
{
    if (card.timeZone)
        return QStringLiteral("Set in their Time off");
    if (card.utcOffset)
        return QStringLiteral("Their most common offset across their commits");
    return QStringLiteral("No commits to tell their time zone from, so this is shown in yours");
}

QString PunchcardsView::helpAt(QPointF point) const
{
    const int c = cardAt(point);
    if (c < 0)
        return {};
    const QRectF rect = cardRect(c);
    // The right half of the header row, so the zone's help does not need the short label itself to
    // be hit: on a card 300 wide with an inset of 12 it runs from 150 to 288. The name is tested
    // first because a long one can reach into this half, and a name that fits falls through to
    // here.
    const QRectF header(rect.left() + rect.width() / 2, rect.top() + inset, rect.width() / 2 - inset, 22);
    const QRectF name = nameRect(c);
    // A name or caption cut with "…" shows whole on hover.
    if (name.contains(point)) {
        const QString whole = standup::displayName(m_cards[c].card.person);
        if (QFontMetricsF(font()).horizontalAdvance(whole) > name.width())
            return whole;
    }
    if (header.contains(point))
        return zoneHelp(m_cards[c].card);
    if (const QRectF caption = captionRect(c); caption.contains(point)) {
        const QString whole = captionOf(c);
        if (QFontMetricsF(theme::font(TextStyle::Caption)).horizontalAdvance(whole) > caption.width())
            return whole;
    }
    return {};
}

bool PunchcardsView::event(QEvent *event)
{
    // Reports the event as handled even without help, after hiding a tooltip that may still show
    // from another spot.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const QString text = helpAt(help->pos()); !text.isEmpty())
            QToolTip::showText(help->globalPos(), text, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void PunchcardsView::leaveEvent(QEvent *)
{
    if (m_hovered) {
        // The index is read before the reset, as it is needed to repaint the card that loses its
        // outlined cell and hover caption.
        const int card = m_hovered->first;
        m_hovered.reset();
        update(cardRect(card).toAlignedRect());
    }
}
