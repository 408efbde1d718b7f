/*
 * Paints a chart value into a cached pixmap and reports where the pointer stands over it. A new
 * chart, a palette, font or style change and hiding drop the picture; a size or pixel ratio that
 * no longer matches makes it stale. Painting redraws a stale picture and then copies the exposed
 * part, while a single-shot timer tries to have it ready beforehand. Drawing and pointer lookups
 * both go through chartLayout(), so they agree on where things stand. Pointer handlers run on
 * moves, on leaving and when an ancestor moves the chart under a still pointer.
 */
#include "ui/ChartView.h"

#include "platform/Theme.h"

#include <QHash>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

QFont labelFont()
{
    return theme::font(TextStyle::Caption);
}

// Lays the entries out from the left in one line, with no wrapping or eliding: entries wider than
// the strip run on past it. The painter's font must be the one the strip was measured with.
void paintLegend(QPainter &painter, const QRectF &strip, const QList<chart::LegendEntry> &entries, double spacing)
{
    const QFontMetricsF metrics(painter.font());
    const double dot = metrics.height() * 0.55;
    double x = strip.left();
    for (const chart::LegendEntry &entry : entries) {
        const QRectF square(x, strip.center().y() - dot / 2, dot, dot);
        if (entry.shape == chart::PointShape::Cross) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(entry.color, 1.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(square.topLeft(), square.bottomRight());
            painter.drawLine(square.topRight(), square.bottomLeft());
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(entry.color);
            painter.drawEllipse(square);
        }
        x += dot + theme::spacing::small;
        painter.setPen(theme::color(ThemeColor::TextSecondary));
        painter.drawText(QPointF(x, strip.top() + metrics.ascent()), entry.name);
        x += metrics.horizontalAdvance(entry.name) + spacing;
    }
}

//! Dots drawn once per look (shape, colour, opacity, size and where they fall within a pixel, to
//! a quarter) and copied where each stands: the same pixels as drawing each, within a quarter of
//! a pixel, for a copy's cost.
class PointStamps
{
public:
    explicit PointStamps(qreal ratio)
        : m_ratio(ratio)
    {
    }

    void paint(QPainter &painter, const chart::PointMark &point, const QRectF &square)
    {
        // The stamp's pixel grid is the device's: its place is counted in device pixels.
        const double deviceLeft = square.left() * m_ratio;
        const double deviceTop = square.top() * m_ratio;
        // Splits the place into a whole device pixel, where the stamp is copied, and a remainder
        // that goes into the key. At ratio 2 a left edge of 10.3 is 20.6 device pixels: whole
        // pixel 20, remainder 0.6, which rounds to 2 quarters, so the dot is drawn at 20.5.
        const double left = std::floor(deviceLeft);
        const double top = std::floor(deviceTop);
        // Real numbers are rounded to integers so that nearly equal looks share a stamp: opacity
        // to thousandths, side and remainder to quarters of a device pixel. A remainder of 0.9
        // rounds to 4 quarters, a whole pixel, so the fractions run from 0 to 4. Whatever else
        // draw() comes to depend on must be added here, or points of different looks would share a
        // picture.
        const Key key{point.shape,
                      point.color.rgba(),
                      int(std::lround(point.opacity * 1000)),
                      int(std::lround(square.width() * m_ratio * 4)),
                      int(std::lround((deviceLeft - left) * 4)),
                      int(std::lround((deviceTop - top) * 4))};
        auto found = m_stamps.constFind(key);
        if (found == m_stamps.cend())
            found = m_stamps.insert(key, draw(point, square.width() * m_ratio, key.fractionX / 4.0, key.fractionY / 4.0));
        // The dot's square starts `margin` pixels inside the stamp, so the copy starts that much
        // earlier. The division returns to the painter's logical coordinates and still lands on a
        // whole device pixel.
        painter.drawPixmap(QPointF((left - found->margin) / m_ratio, (top - found->margin) / m_ratio), found->picture);
    }

private:
    struct Stamp
    {
        QPixmap picture;
        //! Device pixels around the dot's square: room for its antialiased edge and a cross's
        //! round caps.
        int margin = 0;
    };

    struct Key
    {
        chart::PointShape shape;
        QRgb color;
        int opacity;
        int side;
        int fractionX;
        int fractionY;
        friend bool operator==(const Key &, const Key &) = default;
        // Takes in the same fields as the comparison, since equal keys must hash alike.
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, int(key.shape), key.color, key.opacity, key.side, key.fractionX, key.fractionY);
        }
    };

    Stamp draw(const chart::PointMark &point, double side, double dx, double dy) const
    {
        // The cross fills the same area's square, its strokes a fifth of its side.
        const double stroke = std::max(1.5 * m_ratio, side / 5);
        const int margin = point.shape == chart::PointShape::Cross ? int(std::ceil(stroke / 2)) + 2 : 2;
        // Room for the dot, its shift within the pixel (up to a whole one) and the margin on both
        // sides. A circle with side 8 and shifts of 0.5 and 0.25 gives 9 + 4 + 1 = 14 pixels.
        const int extent = int(std::ceil(side + std::max(dx, dy))) + 2 * margin + 1;
        QPixmap stamp(extent, extent);
        stamp.fill(Qt::transparent);
        QPainter painter(&stamp);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(point.opacity);
        const QRectF square(margin + dx, margin + dy, side, side);
        if (point.shape == chart::PointShape::Cross) {
            painter.setPen(QPen(point.color, stroke, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(square.topLeft(), square.bottomRight());
            painter.drawLine(square.topRight(), square.bottomLeft());
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(point.color);
            painter.drawEllipse(square);
        }
        // The painter has to let go of the pixmap before it is handed on. The pixel ratio is set
        // only now because the drawing above counts in device pixels; set earlier, it would scale
        // the dot a second time.
        painter.end();
        stamp.setDevicePixelRatio(m_ratio);
        return {stamp, margin};
    }

    qreal m_ratio;
    QHash<Key, Stamp> m_stamps;
};

} // namespace

ChartView::ChartView(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unreported.
    setMouseTracking(true);
    setFont(labelFont());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChartView::setChart(chart::Chart chart)
{
    // Pages set their charts again whenever their numbers are read again (a sync, a window's
    // metrics worked out anew); the same chart keeps its picture.
    if (chart == m_chart)
        return;
    m_chart = std::move(chart);
    m_drawn = QPixmap();
    update();
    drawAheadLater();
}

// Worked out anew at each call from the present chart, size and font, so there is no stored layout
// to keep in step with them. Code that needs several positions should hold on to one result, as
// draw() does.
chart::ChartLayout ChartView::chartLayout() const
{
    return chart::ChartLayout(m_chart, QRectF(rect()), QFontMetricsF(font()));
}

void ChartView::setPointerHandler(std::function<void(std::optional<double>)> handler)
{
    m_onPointer = std::move(handler);
}

void ChartView::setClickHandler(std::function<void(std::optional<double>)> handler)
{
    m_onClick = std::move(handler);
}

void ChartView::setPositionHandler(std::function<void(std::optional<QPointF>)> handler)
{
    m_onPosition = std::move(handler);
}

void ChartView::setPositionClickHandler(std::function<void(QPointF)> handler)
{
    m_onPositionClick = std::move(handler);
}

std::optional<double> ChartView::timeAt(const QPointF &position) const
{
    return chartLayout().timeAt(position.x());
}

// Compares the picture's size and pixel ratio with the widget's, so neither a resize nor a move to
// a screen of another ratio has to drop the picture itself.
bool ChartView::pictureCurrent() const
{
    return !m_drawn.isNull() && m_drawn.deviceIndependentSize() == QSizeF(size())
        && m_drawn.devicePixelRatio() == devicePixelRatioF();
}

// The ratio is set before the painter opens, so draw() works in the widget's logical coordinates.
// The fill is needed because a new pixmap's content is undefined, and it lets the widget's
// background show through.
void ChartView::drawPicture()
{
    const qreal ratio = devicePixelRatioF();
    m_drawn = QPixmap(size() * ratio);
    m_drawn.setDevicePixelRatio(ratio);
    m_drawn.fill(Qt::transparent);
    QPainter drawing(&m_drawn);
    draw(drawing);
    ++m_drawings;
}

// Only a visible chart is drawn ahead. Starting a timer that already runs restarts it, so a burst
// of resizes ends in one drawing after the last of them; a paint that comes first draws at once
// and leaves the timer nothing to do.
void ChartView::drawAheadLater()
{
    if (!isVisible())
        return;
    if (!m_ahead) {
        m_ahead = new QTimer(this);
        m_ahead->setSingleShot(true);
        // After the turns of a show, a resize or a burst of them have passed.
        m_ahead->setInterval(aheadDelay);
        connect(m_ahead, &QTimer::timeout, this, [this] {
            // Hidden since (a page switched away) or painted since (in sight): nothing to do.
            if (isVisible() && !size().isEmpty() && !pictureCurrent())
                drawPicture();
        });
    }
    m_ahead->start();
}

void ChartView::paintEvent(QPaintEvent *event)
{
    const qreal ratio = devicePixelRatioF();
    if (!pictureCurrent())
        drawPicture();
    QPainter painter(this);
    const QRect exposed = event->rect();
    // The target is in logical coordinates, the source in the pixmap's own pixels: at ratio 2 an
    // exposed strip from x 10, 20 wide, is copied from x 20, 40 wide.
    painter.drawPixmap(exposed, m_drawn, QRectF(QPointF(exposed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio));
}

void ChartView::changeEvent(QEvent *event)
{
    // The colours and fonts are read as the chart is drawn.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange
        || event->type() == QEvent::StyleChange) {
        m_drawn = QPixmap();
        drawAheadLater();
    }
    QWidget::changeEvent(event);
}

void ChartView::hideEvent(QHideEvent *event)
{
    // A hidden page keeps no pictures of its charts.
    m_drawn = QPixmap();
    QWidget::hideEvent(event);
}

// Hiding dropped the picture, so a chart shown again needs a new one.
void ChartView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    drawAheadLater();
}

void ChartView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    drawAheadLater();
}

// The whole text of the row label under `position` if it was drawn shortened, else an empty
// string. The 6 is the gap draw() leaves beside the plot, and the two must match. With 220 points
// for labels the plot starts at 226, so a label 300 wide is cut and comes back whole, while one
// 150 wide gives nothing.
QString ChartView::cutRowLabelAt(QPointF position) const
{
    const chart::ChartLayout layout = chartLayout();
    const double room = layout.plot().left() - 6;
    if (position.x() < 0 || position.x() > room)
        return {};
    const QFontMetricsF metrics(font());
    for (qsizetype row = 0; row < m_chart.rows.size(); ++row) {
        const QRectF band = layout.rowBand(row);
        if (position.y() >= band.top() && position.y() < band.bottom())
            return metrics.horizontalAdvance(m_chart.rows[row]) > room ? m_chart.rows[row] : QString();
    }
    return {};
}

// Answers a tooltip request itself only over a shortened row label; elsewhere the base class
// handles it, so a tooltip set on the widget still works.
bool ChartView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString whole = cutRowLabelAt(help->pos());
        if (!whole.isEmpty()) {
            QToolTip::showText(help->globalPos(), whole, this);
            return true;
        }
    }
    return QWidget::event(event);
}

// Paints from back to front: grid and axis labels, bars, lines, points, time rules, value rules,
// then annotations, legend and axis title. Pen, brush and opacity carry over from one group to the
// next, so a group that changes them relies on the next one setting its own, and the opacity goes
// back to 1 before lines and value rules.
void ChartView::draw(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const chart::ChartLayout layout = chartLayout();
    const QRectF plot = layout.plot();
    const QFontMetricsF metrics(font());

    // Grid lines and value labels first, so the marks lie over them.
    for (const chart::ValueTick &tick : m_chart.valueTicks) {
        const double y = layout.yAt(tick.value);
        // Set again for each tick, because the label below changes the pen.
        painter.setPen(QPen(theme::color(ThemeColor::TextQuaternary), 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        if (tick.label.isEmpty())
            continue;
        painter.setPen(theme::color(ThemeColor::TextSecondary));
        const double width = metrics.horizontalAdvance(tick.label);
        // Text is drawn from its baseline, so half the ascent below the line sets the digits
        // roughly centred on it. The 6 matches the gap the layout keeps between labels and plot.
        painter.drawText(QPointF(plot.left() - width - 6, y + metrics.ascent() / 2 - 1), tick.label);
    }
    for (qsizetype row = 0; row < m_chart.rows.size(); ++row) {
        const QRectF band = layout.rowBand(row);
        painter.setPen(theme::color(ThemeColor::TextSecondary));
        const QString text = metrics.elidedText(m_chart.rows[row], Qt::ElideMiddle, plot.left() - 6);
        const double width = metrics.horizontalAdvance(text);
        painter.drawText(QPointF(plot.left() - width - 6, band.center().y() + metrics.ascent() / 2 - 1), text);
    }
    if (m_chart.timeGridLines) {
        painter.setPen(QPen(theme::color(ThemeColor::TextQuaternary), 1));
        for (const chart::AxisLabel &label : m_chart.timeLabels)
            painter.drawLine(QPointF(layout.xAt(label.at), plot.top()), QPointF(layout.xAt(label.at), plot.bottom()));
    }
    painter.setPen(theme::color(ThemeColor::TextSecondary));
    for (const chart::AxisLabel &label : m_chart.timeLabels) {
        const double width = metrics.horizontalAdvance(label.text);
        painter.drawText(QPointF(layout.xAt(label.at) - width / 2, layout.timeLabelBaseline()), label.text);
    }

    painter.setPen(Qt::NoPen);
    for (const chart::BarMark &bar : m_chart.bars) {
        const QRectF shape = layout.barRect(bar);
        // No more than half of either side: a bar 3 points high with a corner radius of 4 is
        // rounded by 1.5.
        const double radius = std::min({bar.cornerRadius, shape.width() / 2, shape.height() / 2});
        painter.setOpacity(bar.opacity);
        painter.setBrush(bar.color);
        painter.drawRoundedRect(shape, radius, radius);
    }
    for (const chart::RangeBarMark &bar : m_chart.rangeBars) {
        const QRectF shape = layout.rangeBarRect(bar);
        const double radius = std::min({bar.cornerRadius, shape.width() / 2, shape.height() / 2});
        painter.setOpacity(bar.opacity);
        painter.setBrush(bar.color);
        painter.drawRoundedRect(shape, radius, radius);
    }
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    for (const chart::LineMark &line : m_chart.lines) {
        QPolygonF polygon;
        for (const QPointF &point : line.points)
            polygon.append(layout.position(point.x(), point.y()));
        painter.setPen(QPen(line.color, line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The curve is fitted to the points after they are placed in the widget, so its shape
        // depends on the distances seen on screen and not on seconds against values. Two points
        // would only give a straight piece, which the polyline draws as well.
        if (line.smooth && polygon.size() > 2) {
            QPainterPath path(polygon.first());
            for (const chart::CubicSegment &segment : chart::catmullRom(polygon))
                path.cubicTo(segment.control1, segment.control2, segment.end);
            painter.drawPath(path);
        } else {
            painter.drawPolyline(polygon);
        }
    }
    painter.setPen(Qt::NoPen);
    // A scatter has thousands of dots of a few looks: each look is drawn once, a quarter of a pixel
    // apart, and stamped where its dots stand.
    PointStamps stamps(painter.device()->devicePixelRatioF());
    for (const chart::PointMark &point : m_chart.points)
        stamps.paint(painter, point, layout.pointRect(point));
    painter.setBrush(Qt::NoBrush);
    for (const chart::RuleMark &rule : m_chart.rules) {
        painter.setOpacity(rule.opacity);
        painter.setPen(QPen(rule.color, rule.width, rule.dashed ? Qt::DashLine : Qt::SolidLine));
        const double x = layout.xAt(rule.x);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    painter.setOpacity(1);
    // Holds pointers into m_chart.valueRules, which stay good because nothing changes the chart
    // during this call.
    QList<std::pair<const chart::ValueRule *, double>> annotations;
    for (const chart::ValueRule &rule : m_chart.valueRules) {
        QPen pen(rule.color, rule.width);
        if (!rule.dash.isEmpty()) {
            // Qt counts dash lengths in pen widths.
            QList<qreal> pattern;
            for (double length : rule.dash)
                pattern.append(length / std::max(rule.width, 0.1));
            // A dash of 4 points with a pen 2 wide becomes 2 pen widths. The lower bound of 0.1
            // above keeps a width of 0 from dividing by zero.
            pen.setDashPattern(pattern);
        }
        painter.setPen(pen);
        const double y = layout.yAt(rule.value);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        if (!rule.annotation.isEmpty())
            annotations.append({&rule, y});
    }
    // Annotations go on after every rule, each above its rule on a faint backing so that dots do
    // not hide it; one that would overlap an annotation already placed moves up above it.
    QList<QRectF> asked;
    for (const auto &[rule, y] : std::as_const(annotations)) {
        // The font chosen here and the one set when the text is drawn below must be the same, or
        // the box would not fit its words.
        const QFontMetricsF words(rule->leadingCaption ? theme::font(TextStyle::Caption2) : painter.font());
        const double width = words.horizontalAdvance(rule->annotation);
        const double left = rule->leadingCaption ? plot.left() + 4 : plot.right() - width;
        // The box is 2 wider than its words on each side and ends 2 above the rule. With words 14
        // high, a rule at 100 gets the box from 84 to 98; a second at 95 asks for 79 to 93,
        // overlaps if they meet across, and is moved up to end at 83.
        asked.append(QRectF(left - 2, y - 2 - words.height(), width + 4, words.height()));
    }
    const QList<QRectF> placed = chart::stackedAnnotations(asked);
    for (qsizetype i = 0; i < annotations.size(); ++i) {
        const chart::ValueRule *rule = annotations.at(i).first;
        const QRectF &box = placed.at(i);
        // Restoring the font matters beyond this box: the next annotation, the legend and the axis
        // title read or use the painter's font.
        painter.save();
        const QFont font = rule->leadingCaption ? theme::font(TextStyle::Caption2) : painter.font();
        painter.setFont(font);
        QColor backing = theme::color(ThemeColor::WindowBackground);
        backing.setAlphaF(0.8);
        painter.fillRect(box, backing);
        painter.setPen(rule->annotationColor.value_or(theme::color(ThemeColor::TextSecondary)));
        painter.drawText(QPointF(box.left() + 2, box.bottom() - QFontMetricsF(font).descent()), rule->annotation);
        painter.restore();
    }
    if (!m_chart.legend.isEmpty())
        paintLegend(painter, layout.legend(), m_chart.legend, m_chart.legendSpacing);
    if (!m_chart.valueAxisTitle.isEmpty()) {
        painter.setPen(theme::color(ThemeColor::TextSecondary));
        painter.drawText(layout.valueAxisTitle(), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_chart.valueAxisTitle, Qt::ElideRight, layout.valueAxisTitle().width()));
    }
}

// The time handler gets none both when the pointer is gone and when the chart has no time span or
// no width; only the position handler tells these apart.
void ChartView::reportPointer(std::optional<QPointF> position)
{
    if (m_onPointer)
        m_onPointer(position ? timeAt(*position) : std::nullopt);
    if (m_onPosition)
        m_onPosition(position);
}

// Always removes the earlier filters first, so calling it twice does not list an ancestor twice.
// The guarded pointers turn null when an ancestor is destroyed. The climb stops below the window,
// which is not watched.
void ChartView::watchAncestors(bool watch)
{
    for (const QPointer<QWidget> &ancestor : std::as_const(m_watched))
        if (ancestor)
            ancestor->removeEventFilter(this);
    m_watched.clear();
    if (!watch)
        return;
    for (QWidget *ancestor = parentWidget(); ancestor && !ancestor->isWindow(); ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        m_watched.append(ancestor);
    }
}

bool ChartView::eventFilter(QObject *watched, QEvent *event)
{
    // No pointer event comes when the page moves the chart under a pointer that stays still.
    if (event->type() == QEvent::Move && m_pointer) {
        // The pointer is kept in global coordinates because those hold while the page moves. If
        // the page scrolls the chart up by 40, the same global point maps to a position 40 further
        // down in the chart.
        const QPointF position = mapFromGlobal(*m_pointer);
        if (rect().contains(position.toPoint())) {
            reportPointer(position);
        } else {
            // The chart has moved out from under the pointer, so this clears the same state as
            // leaving does. A button held meanwhile no longer makes a click.
            m_pointer.reset();
            m_pressed = false;
            watchAncestors(false);
            reportPointer(std::nullopt);
        }
    }
    // The event is only observed, so the ancestor still handles its own move.
    return QWidget::eventFilter(watched, event);
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    // Has to come before m_pointer is set: an unset pointer marks the first move since the pointer
    // came in, so the filters go on once per visit and only if a handler wants positions.
    if (!m_pointer && (m_onPointer || m_onPosition))
        watchAncestors(true);
    m_pointer = event->globalPosition();
    reportPointer(event->position());
    QWidget::mouseMoveEvent(event);
}

void ChartView::leaveEvent(QEvent *event)
{
    m_pressed = false;
    m_pointer.reset();
    watchAncestors(false);
    reportPointer(std::nullopt);
    QWidget::leaveEvent(event);
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button overwrites the flag, so a right press during a left one cancels the
    // click. Accepting the press keeps it from passing to the parent and brings the release here.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a press and a release of the left button over the chart.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the handlers run, so the press is used up whatever they do. A click on a
    // chart without a time span still reaches the click handler, with no time.
    m_pressed = false;
    if (click && m_onClick)
        m_onClick(timeAt(event->position()));
    if (click && m_onPositionClick)
        m_onPositionClick(event->position());
    event->accept();
}
