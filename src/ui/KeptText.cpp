#include "ui/KeptText.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QStaticText>

#include <list>

namespace {

struct Key
{
    QString text;
    //! The room in 64ths of a pixel (a rectangle of real numbers cuts to a fraction); -1: uncut.
    qint64 width = -1;
    int elide = Qt::ElideNone;
    friend bool operator==(const Key &, const Key &) = default;
    friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.text, key.width, key.elide); }
};

struct Line
{
    QStaticText text;
    QSizeF size;
    qreal ascent = 0;
    //! The line's height as a rectangle centres it: its leading left out.
    qreal height = 0;
};

//! The lines kept for one font. A page draws its rows in a few fonts; a font not drawn with lately
//! is let go of first.
struct FontLines
{
    QFont font;
    QHash<Key, Line> lines;
    //! Widths as QFontMetrics and QFontMetricsF give them, by text.
    QHash<QString, int> advances;
    QHash<QString, qreal> exactAdvances;
};

// Enough for several screens of a wide table in each font; past it the font's lines start over.
constexpr qsizetype linesPerFont = 4096;
constexpr std::size_t fontsKept = 8;

struct Kept
{
    std::list<FontLines> fonts;
    std::int64_t made = 0;
};

Kept &kept()
{
    // Per thread: a worker may paint into an image of its own.
    thread_local Kept lines;
    return lines;
}

//! `exact`: cut as QFontMetricsF does, to a room of real numbers; otherwise as the painter's
//! whole-pixel metrics do.
//! What is kept for `font`, which becomes the font used last.
FontLines &keptFor(const QFont &font)
{
    Kept &all = kept();
    auto fonts = all.fonts.begin();
    while (fonts != all.fonts.end() && !(fonts->font == font))
        ++fonts;
    if (fonts == all.fonts.end()) {
        if (all.fonts.size() >= fontsKept)
            all.fonts.pop_back();
        all.fonts.push_front(FontLines{font, {}, {}, {}});
    } else if (fonts != all.fonts.begin()) {
        all.fonts.splice(all.fonts.begin(), all.fonts, fonts);
    }
    return all.fonts.front();
}

const Line &lineFor(QPainter &painter, const QString &text, qreal width, Qt::TextElideMode elide, bool exact)
{
    Kept &all = kept();
    const QFont &font = painter.font();
    QHash<Key, Line> &lines = keptFor(font).lines;
    Key key{text, elide == Qt::ElideNone ? -1 : qRound64(std::max<qreal>(0, width) * 64) * 2 + (exact ? 1 : 0), elide};
    if (const auto found = lines.constFind(key); found != lines.cend())
        return *found;
    if (lines.size() >= linesPerFont)
        lines.clear();
    const auto prepared = [&](const QString &shown) {
        Line line;
        line.text.setTextFormat(Qt::PlainText);
        line.text.setText(shown);
        line.text.prepare(QTransform(), font);
        line.size = line.text.size();
        return line;
    };
    const bool oneLine = !text.contains(u'\n') && !text.contains(QChar::LineSeparator);
    Line line;
    // Most texts fit their room: shaped once, a text that clearly fits is not measured again to
    // be cut (which shapes it a second time). One within a pixel of its room is cut as the metrics
    // cut it.
    if (oneLine)
        line = prepared(text);
    if (!oneLine || (elide != Qt::ElideNone && line.size.width() > std::max<qreal>(0, width) - 1)) {
        QString shown = text;
        if (elide != Qt::ElideNone)
            shown = exact ? QFontMetricsF(font).elidedText(text, elide, std::max<qreal>(0, width))
                          : painter.fontMetrics().elidedText(text, elide, int(width));
        // One line, as Qt::TextSingleLine draws it.
        for (QChar &c : shown)
            if (c == u'\n' || c == QChar::LineSeparator)
                c = u' ';
        if (!oneLine || shown != text)
            line = prepared(shown);
    }
    const QFontMetricsF onDevice(font, painter.device());
    line.ascent = onDevice.ascent();
    line.height = onDevice.ascent() + onDevice.descent();
    ++all.made;
    return *lines.insert(std::move(key), std::move(line));
}

constexpr int handledFlags = int(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask) | Qt::TextSingleLine | Qt::TextDontClip;

//! Places the kept line in `rect` as the text layout places a single line in a rectangle.
template <typename Rect>
void drawIn(QPainter &painter, const Rect &rect, int flags, const QString &text, Qt::TextElideMode elide, bool exact)
{
    if (text.isEmpty())
        return;
    if ((flags & ~handledFlags) != 0 || painter.layoutDirection() == Qt::RightToLeft || (flags & Qt::AlignJustify)) {
        QString shown = text;
        if (elide != Qt::ElideNone)
            shown = exact ? QFontMetricsF(painter.font()).elidedText(text, elide, std::max<qreal>(0, rect.width()))
                          : painter.fontMetrics().elidedText(text, elide, int(rect.width()));
        painter.drawText(rect, flags, shown);
        return;
    }
    const Line &line = lineFor(painter, text, rect.width(), elide, exact);
    qreal x = rect.x();
    if (flags & Qt::AlignRight)
        x += rect.width() - line.size.width();
    else if (flags & Qt::AlignHCenter)
        x += (rect.width() - line.size.width()) / 2;
    qreal y = rect.y();
    if (flags & Qt::AlignBottom)
        y += rect.height() - line.height;
    else if (flags & Qt::AlignVCenter)
        y += (rect.height() - line.height) / 2;
    const QRectF bounds(QPointF(x, y), QSizeF(line.size.width(), line.height));
    const bool clip = !(flags & Qt::TextDontClip) && !QRectF(rect).contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    painter.drawStaticText(QPointF(x, y), line.text);
    if (clip)
        painter.restore();
}

} // namespace

namespace keptext {

} // namespace keptext

namespace {

template <typename Width, typename Measure>
Width keptWidth(QHash<QString, Width> &widths, const QString &text, Measure measure)
{
    if (const auto found = widths.constFind(text); found != widths.cend())
        return *found;
    if (widths.size() >= linesPerFont)
        widths.clear();
    return *widths.insert(text, measure());
}

} // namespace

namespace keptext {

int advance(const QFont &font, const QString &text)
{
    return keptWidth(keptFor(font).advances, text, [&] { return QFontMetrics(font).horizontalAdvance(text); });
}

qreal exactAdvance(const QFont &font, const QString &text)
{
    return keptWidth(keptFor(font).exactAdvances, text, [&] { return QFontMetricsF(font).horizontalAdvance(text); });
}

void draw(QPainter &painter, const QRect &rect, int flags, const QString &text, Qt::TextElideMode elide)
{
    drawIn(painter, rect, flags, text, elide, false);
}

void draw(QPainter &painter, const QRectF &rect, int flags, const QString &text, Qt::TextElideMode elide)
{
    drawIn(painter, rect, flags, text, elide, true);
}

void drawOnBaseline(QPainter &painter, const QPoint &baseline, const QString &text)
{
    if (text.isEmpty())
        return;
    if (painter.layoutDirection() == Qt::RightToLeft) {
        painter.drawText(baseline, text);
        return;
    }
    const Line &line = lineFor(painter, text, -1, Qt::ElideNone, false);
    painter.drawStaticText(QPointF(baseline.x(), baseline.y() - line.ascent), line.text);
}

std::int64_t linesMade()
{
    return kept().made;
}

void forget()
{
    kept().fonts.clear();
}

} // namespace keptext
