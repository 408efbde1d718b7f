/*
 * Shows people as overlapping round pictures in two ways: as a widget with one Avatar child per
 * person shown, and as static painting for views that draw their own rows. In the widget,
 * setPeople rebuilds the children, then rings and places them; a resize places them again and a
 * palette or style change renews the rings. paintFaces looks each picture up in the AvatarCache
 * and draws what facePicture makes and keeps in QPixmapCache.
 */
#include "ui/AvatarStack.h"

#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/AvatarCache.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>

namespace {
constexpr qreal kRingWidth = 1.5;
// Room around a face for the outer half of its ring.
constexpr double kFaceMargin = 1;
}

AvatarStack::AvatarStack(QList<Face> people, qreal size, AvatarCache &avatars, QWidget *parent)
    : QWidget(parent)
    , m_cache(avatars)
    , m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setPeople(std::move(people));
}

QString AvatarStack::helpText(const Face &face)
{
    return face.name && !face.name->isEmpty() ? *face.name : face.login;
}

void AvatarStack::setPeople(QList<Face> people)
{
    // The old children are deleted at once, so pointers taken earlier from avatars() must not be
    // used after this call.
    qDeleteAll(m_avatars);
    m_avatars.clear();
    for (qsizetype i = 0; i < people.size() && i < kMaxShown; ++i) {
        const Face &face = people.at(i);
        // Created in order, so each picture lies above the one before it.
        auto *avatar = new Avatar(face.avatarUrl, m_size, m_cache, this);
        avatar->setObjectName(face.login);
        avatar->setToolTip(helpText(face));
        m_avatars.append(avatar);
        // A child created under a parent already on screen stays hidden until shown; otherwise it
        // appears together with the parent.
        if (isVisible())
            avatar->show();
    }
    applyRing();
    place();
    updateGeometry();
}

QSize AvatarStack::sizeHint() const
{
    const qsizetype n = m_avatars.size();
    if (n == 0)
        return {0, static_cast<int>(std::ceil(m_size))};
    // Each picture after the first adds two thirds of the diameter: three at 24 give 72 - 16 = 56.
    const qreal width = m_size * static_cast<qreal>(n) - (m_size / 3) * static_cast<qreal>(n - 1);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(m_size))};
}

void AvatarStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void AvatarStack::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyRing();
}

void AvatarStack::applyRing()
{
    for (Avatar *avatar : std::as_const(m_avatars))
        avatar->setRing(theme::color(ThemeColor::WindowBackground), kRingWidth);
}

void AvatarStack::place()
{
    const int side = static_cast<int>(std::ceil(m_size));
    const int top = (height() - side) / 2;
    // Positions are rounded from the exact step, so the error does not add up along the row: at
    // size 20 the pictures start at 0, 13, 27 and 40.
    const qreal step = m_size - m_size / 3;
    for (qsizetype i = 0; i < m_avatars.size(); ++i)
        m_avatars.at(i)->setGeometry(static_cast<int>(std::round(step * static_cast<qreal>(i))), top, side, side);
}

void AvatarStack::paintFaces(QPainter *painter, const QRectF &area, const QList<Face> &faces, double size, AvatarCache *cache)
{
    painter->save();
    const qsizetype shown = std::min<qsizetype>(faces.size(), kMaxShown);
    const double step = size * 2.0 / 3.0;
    // Worked back from the right edge so that the last face ends there: three faces of 24 with the
    // edge at 200 start at 144, 160 and 176.
    double x = area.right() - size - step * double(shown - 1);
    const double y = area.center().y() - size / 2.0;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    for (qsizetype i = 0; i < shown; ++i, x += step) {
        std::optional<QImage> image;
        if (const std::optional<QUrl> &url = faces.at(i).avatarUrl; cache && url && url->isValid()) {
            image = cache->cached(*url);
            // load only queues the address, so this paint draws the initial; the picture shows at
            // a repaint after it has arrived.
            if (!image && !cache->isLoading(*url))
                cache->load(*url);
        }
        // Lists and boards repaint the same faces over and over: each is drawn from its kept
        // picture rather than clipping and scaling the person's picture again.
        painter->drawPixmap(QPointF(x - kFaceMargin, y - kFaceMargin), facePicture(image, faces.at(i).login, size, ratio));
    }
    painter->restore();
}

int AvatarStack::facesWidth(qsizetype count, double size)
{
    const qsizetype shown = std::min<qsizetype>(count, kMaxShown);
    if (shown <= 0)
        return 0;
    return int(std::ceil(size + size * 2.0 / 3.0 * double(shown - 1)));
}

QPixmap AvatarStack::facePicture(const std::optional<QImage> &picture, const QString &login, double size, qreal ratio)
{
    const QColor ring = theme::color(ThemeColor::WindowBackground);
    const QColor grey = theme::color(ThemeColor::Gray);
    const QColor ink = theme::color(ThemeColor::TextOnAccent);
    const QFont font = theme::font(TextStyle::Caption2);
    const QString initial = login.left(1).toUpper();
    // A picture is told by its data; one loaded again is another.
    const QString what = picture ? QStringLiteral("p%1").arg(picture->cacheKey()) : u'i' + initial + u'-' + font.key();
    // Size, ratio and colours are part of the key, so a changed theme or screen does not find an
    // outdated picture. Without a photo only the initial stands for the person: "anna" and "alex"
    // share one entry.
    const QString key = QStringLiteral("dovrin-face-%1-%2-%3-%4-%5-%6")
                            .arg(what)
                            .arg(size)
                            .arg(ratio)
                            .arg(ring.rgba())
                            .arg(grey.rgba())
                            .arg(ink.rgba());
    QPixmap kept;
    if (QPixmapCache::find(key, &kept))
        return kept;
    const double side = size + 2 * kFaceMargin;
    // A face of 24 with its margins is 26 points, which at ratio 2 makes 52 pixels; once the ratio
    // is set, the drawing below stays in points.
    kept = QPixmap((QSizeF(side, side) * ratio).toSize());
    kept.setDevicePixelRatio(ratio);
    kept.fill(Qt::transparent);
    QPainter painter(&kept);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF face(kFaceMargin, kFaceMargin, size, size);
    QPainterPath circle;
    circle.addEllipse(face);
    painter.setPen(QPen(ring, kRingWidth));
    if (picture) {
        painter.save();
        // The clip is undone before the ring is drawn, or it would cut off the ring's outer half,
        // 0.75 of a point, which the margin leaves room for.
        painter.setClipPath(circle);
        painter.drawImage(face, *picture);
        painter.restore();
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setBrush(grey);
    }
    painter.drawEllipse(face);
    if (!picture) {
        painter.setPen(ink);
        painter.setFont(font);
        painter.drawText(face, Qt::AlignCenter, initial);
    }
    painter.end();
    QPixmapCache::insert(key, kept);
    return kept;
}
