/*
 * Puts one shared proxy style on chosen scroll bars, which sets their metrics, works out their
 * geometry and paints them. The two functions at the end attach it to a bar or to both bars of a
 * scroll area, after which Qt calls the overrides. Painting takes the thumb from subControlRect,
 * which Qt also asks when it tests what the mouse is on, so the drawn thumb and the one that can
 * be dragged agree. Other controls pass to the base style. Since many bars share the object, the
 * overrides work from the option they are given and keep nothing between calls.
 */
#include "ui/ScrollBars.h"

#include "ui/Kit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace {

// Across the bar: its thickness and the thumb's inset from its sides.
constexpr int barExtent = kit::flatBarExtent;
// Taken off when painting only, so the mouse still catches the bar's full breadth. A bar 10 across
// shows a thumb 6 across.
constexpr int thumbInset = 2;
// Keeps the thumb of a long document large enough to grab; a bar shorter than this gets a thumb of
// its own length.
constexpr int thumbMinimumLength = 24;

//! The application's style but for scroll bars, which it draws as a thumb alone.
class FlatScrollBarStyle final : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
            return barExtent;
        case PM_ScrollBarSliderMin:
            return thumbMinimumLength;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, part, widget);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const QRect whole = bar->rect;
        const int length = horizontal ? whole.width() : whole.height();
        // Widened before subtracting, as the span between two ints can overflow an int.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        // The thumb is to the whole length as a page is to the document.
        int thumb = range <= 0 ? length
                               : int(qint64(length) * bar->pageStep / std::max<qint64>(1, range + bar->pageStep));
        // A bar 200 long with range 900 and page 100 gives 200 * 100 / 1000 = 20, raised here to
        // 24. The inner minimum keeps the lower bound from passing the upper one, which std::clamp
        // does not allow.
        thumb = std::clamp(thumb, std::min(thumbMinimumLength, length), length);
        // The thumb travels over what it leaves free: 176 in that example, so position 450 of 900
        // starts it at 88.
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb,
                                                  bar->upsideDown);
        const auto along = [&](int from, int size) {
            return horizontal ? QRect(whole.left() + from, whole.top(), size, whole.height())
                              : QRect(whole.left(), whole.top() + from, whole.width(), size);
        };
        // Page areas and thumb tile the bar without gap or overlap: 0 to 88, 88 to 112 and 112 to
        // 200 in the example.
        switch (part) {
        case SC_ScrollBarSlider:
            return along(start, thumb);
        case SC_ScrollBarSubPage:
            return along(0, start);
        case SC_ScrollBarAddPage:
            return along(start + thumb, length - start - thumb);
        case SC_ScrollBarGroove:
            return whole;
        default:
            // No arrow buttons, nor first and last.
            return {};
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        if (bar->maximum <= bar->minimum)
            return;
        const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget)
                                .adjusted(thumbInset, thumbInset, -thumbInset, -thumbInset);
        if (thumb.isEmpty())
            return;
        // The state flags speak for the whole bar, so the active part is checked too: a pointer
        // beside the thumb must not shade it.
        const bool pressed = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
        const bool hovered = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_MouseOver);
        QColor fill = bar->palette.color(QPalette::WindowText);
        fill.setAlphaF(pressed ? 0.55f : hovered ? 0.45f : 0.3f);
        // A plain fill along the thumb and round ends: an antialiased outline the length of the
        // bar would cost more than the rest of the bar.
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const int across = horizontal ? thumb.height() : thumb.width();
        const int length = horizontal ? thumb.width() : thumb.height();
        painter->save();
        // For a thumb 6 across this means up to 12 long, which happens only on bars shorter than
        // the minimum thumb.
        if (length <= 2 * across) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(thumb), across / 2.0, across / 2.0);
        } else {
            const int end = across / 2;
            const QRect middle = horizontal ? thumb.adjusted(end, 0, -end, 0) : thumb.adjusted(0, end, 0, -end);
            kit::fillRect(*painter, middle, fill);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            // Each end is a disc of the thumb's breadth, drawn only where the middle is not.
            const QRect first = horizontal ? QRect(thumb.left(), thumb.top(), end, across)
                                           : QRect(thumb.left(), thumb.top(), across, end);
            // QRect::right() is the last pixel inside. A thumb over 2 to 21 has its middle over 5
            // to 18, so this end starts at 19 and is 3 wide.
            const QRect last = horizontal ? QRect(middle.right() + 1, thumb.top(), thumb.right() - middle.right(), across)
                                          : QRect(thumb.left(), middle.bottom() + 1, across, thumb.bottom() - middle.bottom());
            const QRectF disc(0, 0, across, across);
            // The fill is translucent, so a disc reaching over the middle would show darker there.
            // The second clip replaces this one because the two ends share no pixels.
            painter->setClipRect(first, Qt::IntersectClip);
            painter->drawEllipse(disc.translated(thumb.topLeft()));
            painter->setClipRect(last, Qt::ReplaceClip);
            painter->drawEllipse(disc.translated(horizontal ? QPointF(thumb.right() + 1 - across, thumb.top())
                                                            : QPointF(thumb.left(), thumb.bottom() + 1 - across)));
        }
        painter->restore();
    }
};

QStyle *flatStyle()
{
    // One for the application, gone with it; made again for an application made after it (tests).
    static QPointer<QStyle> style;
    if (!style) {
        style = new FlatScrollBarStyle;
        // QWidget::setStyle takes no ownership, so the application is made the owner; the QPointer
        // turns null when the style is deleted.
        style->setParent(qApp);
    }
    return style;
}

} // namespace

namespace kit {

void flatScrollBar(QScrollBar *bar)
{
    if (!bar)
        return;
    bar->setStyle(flatStyle());
    // Hover changes the thumb's shade.
    bar->setAttribute(Qt::WA_Hover);
}

// Both bars exist even while hidden, so one that appears later is already flat. Unlike a bar, the
// area must not be null.
void flatScrollBars(QAbstractScrollArea *area)
{
    flatScrollBar(area->verticalScrollBar());
    flatScrollBar(area->horizontalScrollBar());
}

} // namespace kit
