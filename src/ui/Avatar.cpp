/*
 * Draws people's pictures cut to a circle, with a placeholder symbol while there is none and an
 * optional ring around the edge. The widget takes its picture from AvatarCache, at once when it is
 * there and otherwise through the loaded signal after being shown. The static functions cut the
 * circles and keep the results in QPixmapCache; the widget's painting and the icon engine both go
 * through them. Sizes are given in points and multiplied by the device pixel ratio for the
 * canvases.
 */
#include "ui/Avatar.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/AvatarCache.h"

#include <QApplication>
#include <QIconEngine>
#include <QStyle>
#include <QStyleOption>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>

namespace {

// What stands in for a picture not (yet) there.
constexpr QStringView placeholderSymbol = u"person.crop.circle.fill";

QColor placeholderTint()
{
    return theme::color(ThemeColor::TextTertiary);
}

// cacheKey() is shared by copies of an image and changes when the pixels are modified, so copies
// find the same kept picture and an altered image gets a new one. keptRoundPicture relies on this
// exact key too.
QString roundKey(const QImage &image, const QSize &pixels)
{
    return QStringLiteral("avatar-round:%1:%2x%3").arg(image.cacheKey()).arg(pixels.width()).arg(pixels.height());
}

} // namespace

Avatar::Avatar(std::optional<QUrl> url, qreal size, AvatarCache &cache, QWidget *parent)
    : QWidget(parent)
    , m_cache(cache)
    , m_url(std::move(url))
    , m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The signal carries any picture the cache has loaded, so the address is compared. It is the
    // current one that counts: a late picture for an address replaced through setUrl is ignored.
    connect(&m_cache, &AvatarCache::loaded, this, [this](const QUrl &loadedUrl, const QImage &image) {
        if (m_url && *m_url == loadedUrl) {
            m_image = image;
            update();
        }
    });
    // Just a look in the cache; load() waits for showEvent, so an avatar that is never shown
    // starts no download.
    if (m_url) {
        if (auto image = m_cache.cached(*m_url))
            m_image = *image;
    }
    // Until the picture arrives the placeholder shows: drawn ahead on a worker.
    if (m_image.isNull())
        Symbols::prepare(placeholderSymbol, placeholderTint(), QSizeF(m_size, m_size).toSize(), devicePixelRatioF());
}

void Avatar::setUrl(std::optional<QUrl> url)
{
    // Setting the same address keeps the picture and does not retry a failed load; the next
    // showEvent does that.
    if (url == m_url)
        return;
    m_url = std::move(url);
    // Cleared first, or the previous picture would stay up until the new one arrived, and for good
    // when there is no address.
    m_image = QImage();
    if (m_url) {
        if (auto image = m_cache.cached(*m_url))
            m_image = *image;
    }
    // A hidden avatar leaves this to showEvent.
    if (isVisible())
        request();
    update();
}

void Avatar::setDiameter(qreal size)
{
    m_size = size;
    // The size policy is fixed, so the layout has to be told that the hint changed. The image
    // itself is kept unscaled and cut for the new size at the next paint.
    updateGeometry();
    update();
}

// A width of 0, the initial value, means no ring.
void Avatar::setRing(const QColor &color, qreal width)
{
    m_ringColor = color;
    m_ringWidth = width;
    update();
}

QSize Avatar::sizeHint() const
{
    // Rounded up so a fractional circle fits: 22.5 gives a side of 23, and paintEvent then centres
    // the circle with 0.25 to spare on each side.
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void Avatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    request();
}

// Does nothing without an address or once a picture is there, so it can run at every show. A load
// answers through the loaded connection made in the constructor, not here.
void Avatar::request()
{
    if (!m_url || !m_image.isNull())
        return;
    if (auto image = m_cache.cached(*m_url)) {
        m_image = *image;
        update();
        return;
    }
    m_cache.load(*m_url);
}

QPixmap Avatar::roundPicture(const QImage &image, const QSizeF &side, qreal devicePixelRatio)
{
    // The canvas is measured in device pixels: 32 points at a ratio of 1.5 make 48.
    const QSize pixels = (side * devicePixelRatio).toSize();
    const QString key = roundKey(image, pixels);
    QPixmap round;
    if (QPixmapCache::find(key, &round))
        return round;
    QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so the area outside the circle has to be cleared.
    canvas.fill(Qt::transparent);
    {
        // The painter lives in its own block because it must have finished before the canvas is
        // moved into the pixmap.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF square(QPointF(0, 0), QSizeF(pixels));
        QPainterPath circle;
        circle.addEllipse(square);
        painter.setClipPath(circle);
        // Fill the square keeping the aspect ratio; what overflows is cut off.
        const QSizeF filled = QSizeF(image.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        // Centred on the square: a 400x200 picture for 80x80 pixels is scaled to 160x80 and drawn
        // from x = 40 - 80 = -40, losing 40 pixels on either side.
        painter.drawImage(QRectF(square.center().x() - filled.width() / 2, square.center().y() - filled.height() / 2,
                                 filled.width(), filled.height()),
                          image);
    }
    round = QPixmap::fromImage(std::move(canvas));
    // Set after painting, since the drawing above counts in pixels. placeholderPicture sets it
    // before and draws in points.
    round.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, round);
    return round;
}

namespace {

//! Draws a picture cut round at the size asked for, made then.
class RoundPictureEngine final : public QIconEngine
{
public:
    explicit RoundPictureEngine(QImage image)
        : m_image(std::move(image))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Square, in the middle of the box, as a pixmap icon of a square picture is drawn.
        const int side = std::min(rect.width(), rect.height());
        // In a box 40 wide and 24 high the side is 24, and the picture starts 8 in from the left
        // and 0 from the top.
        const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawPixmap(square.topLeft(), inMode(Avatar::roundPicture(m_image, QSizeF(square.size()), ratio), mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // No painter tells the ratio here, so the size is taken as pixels.
        return inMode(Avatar::roundPicture(m_image, QSizeF(size), 1.0), mode);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    // The copied image shares its data and cacheKey with this one, so a clone finds the pictures
    // already cut.
    QIconEngine *clone() const override { return new RoundPictureEngine(m_image); }
    QString key() const override { return QStringLiteral("RoundPictureEngine"); }

private:
    //! A selected or disabled row's picture as the style shows an icon in that mode, as it shows
    //! any picture given to an icon.
    static QPixmap inMode(const QPixmap &picture, QIcon::Mode mode)
    {
        if (mode == QIcon::Normal || mode == QIcon::Active)
            return picture;
        // Made anew by the style at each call; what the pixmap cache keeps is the plain picture.
        QStyleOption option;
        option.palette = QGuiApplication::palette();
        return QApplication::style()->generatedIconPixmap(mode, picture, &option);
    }

    QImage m_image;
};

} // namespace

QIcon Avatar::roundIcon(const QImage &image)
{
    return QIcon(new RoundPictureEngine(image));
}

std::optional<QPixmap> Avatar::keptRoundPicture(const QImage &image, const QSizeF &side, qreal devicePixelRatio)
{
    // Looks without cutting, so nullopt can also mean that the picture was made and has since been
    // dropped from the cache. The size must be rounded just as in roundPicture, or kept pictures
    // would be missed.
    QPixmap round;
    if (!QPixmapCache::find(roundKey(image, (side * devicePixelRatio).toSize()), &round))
        return std::nullopt;
    return round;
}

void Avatar::paintPicture(QPainter &painter, const QRectF &square, const QImage &image, qreal devicePixelRatio)
{
    if (!image.isNull()) {
        painter.drawPixmap(square.topLeft(), roundPicture(image, square.size(), devicePixelRatio));
        return;
    }
    // The placeholder cut to its circle once per size: a list of people without pictures yet
    // clipped each of them to an antialiased path at every paint.
    painter.drawPixmap(square.topLeft(), placeholderPicture(square.size().toSize(), devicePixelRatio));
}

QPixmap Avatar::placeholderPicture(const QSize &side, qreal devicePixelRatio)
{
    // Read at every call and part of both the comparison and the key, so a change of theme leads
    // to a new picture and not the old colour.
    const QColor tint = placeholderTint();
    // A table asks for the same placeholder for every person it shows: the last one is kept
    // beside the cache, whose key alone took longer to make than the picture takes to draw.
    struct Last
    {
        QSize side;
        qreal ratio = 0;
        QRgb tint = 0;
        QPixmap picture;
    };
    thread_local Last last;
    // One entry per thread: a list mixing two sizes falls through to the pixmap cache at each
    // change of size.
    if (!last.picture.isNull() && last.side == side && last.ratio == devicePixelRatio && last.tint == tint.rgba())
        return last.picture;
    const QString key = QStringLiteral("avatar-placeholder:%1x%2@%3:%4")
                            .arg(side.width())
                            .arg(side.height())
                            .arg(devicePixelRatio)
                            .arg(tint.rgba());
    QPixmap round;
    if (QPixmapCache::find(key, &round)) {
        last = {side, devicePixelRatio, tint.rgba(), round};
        return round;
    }
    const QSize pixels = (QSizeF(side) * devicePixelRatio).toSize();
    QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before painting, the painter works in points: a side of 32 at ratio 2 has
    // 64 pixels, yet the circle is still drawn 32 across.
    canvas.setDevicePixelRatio(devicePixelRatio);
    canvas.fill(Qt::transparent);
    {
        QPainter cut(&canvas);
        cut.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(QPointF(0, 0), QSizeF(side)));
        cut.setClipPath(circle);
        cut.drawPixmap(QPointF(0, 0), Symbols::pixmap(placeholderSymbol, tint, side, devicePixelRatio));
    }
    round = QPixmap::fromImage(std::move(canvas));
    QPixmapCache::insert(key, round);
    last = {side, devicePixelRatio, tint.rgba(), round};
    return round;
}

void Avatar::paintRing(QPainter &painter, const QRectF &square, const QColor &color, qreal width, qreal devicePixelRatio)
{
    // The ring reaches half its width past the square on every side.
    const int margin = int(std::ceil(width / 2)) + 1;
    const QSizeF outer = square.size() + QSizeF(2 * margin, 2 * margin);
    // The last ring is kept beside the cache, as the placeholder is.
    struct Last
    {
        QSizeF size;
        qreal ratio = 0;
        QRgb color = 0;
        qreal width = 0;
        QPixmap ring;
    };
    thread_local Last last;
    if (!last.ring.isNull() && last.size == square.size() && last.ratio == devicePixelRatio && last.color == color.rgba()
        && last.width == width) {
        // The circle sits at (margin, margin) inside the kept picture, so starting that far up and
        // left lays it on the square's edge. The position is not compared above, as the same ring
        // serves anywhere.
        painter.drawPixmap(square.topLeft() - QPointF(margin, margin), last.ring);
        return;
    }
    const QString key = QStringLiteral("avatar-ring:%1x%2@%3:%4:%5")
                            .arg(square.width())
                            .arg(square.height())
                            .arg(devicePixelRatio)
                            .arg(color.rgba())
                            .arg(width);
    QPixmap ring;
    if (!QPixmapCache::find(key, &ring)) {
        QImage canvas((outer * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(devicePixelRatio);
        canvas.fill(Qt::transparent);
        {
            QPainter draw(&canvas);
            draw.setRenderHint(QPainter::Antialiasing);
            draw.setPen(QPen(color, width));
            draw.setBrush(Qt::NoBrush);
            draw.drawEllipse(QRectF(QPointF(margin, margin), square.size()));
        }
        ring = QPixmap::fromImage(std::move(canvas));
        QPixmapCache::insert(key, ring);
    }
    // Renewed after a cache hit as well as after drawing, so the next equal ring needs no key.
    last = {square.size(), devicePixelRatio, color.rgba(), width, ring};
    painter.drawPixmap(square.topLeft() - QPointF(margin, margin), ring);
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred, for when the widget is larger than the circle.
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paintPicture(painter, square, m_image, devicePixelRatioF());

    // Drawn after the picture so that it covers the picture's edge.
    if (m_ringWidth > 0) {
        painter.setPen(QPen(m_ringColor, m_ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(square);
    }
}
