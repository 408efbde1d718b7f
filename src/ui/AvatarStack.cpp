#include "ui/AvatarStack.h"

#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/AvatarCache.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr qreal kRingWidth = 1.5;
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
    qDeleteAll(m_avatars);
    m_avatars.clear();
    for (qsizetype i = 0; i < people.size() && i < kMaxShown; ++i) {
        const Face &face = people.at(i);
        // Created in order, so each picture lies above the one before it.
        auto *avatar = new Avatar(face.avatarUrl, m_size, m_cache, this);
        avatar->setObjectName(face.login);
        avatar->setToolTip(helpText(face));
        m_avatars.append(avatar);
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
    const qreal step = m_size - m_size / 3;
    for (qsizetype i = 0; i < m_avatars.size(); ++i)
        m_avatars.at(i)->setGeometry(static_cast<int>(std::round(step * static_cast<qreal>(i))), top, side, side);
}

void AvatarStack::paintFaces(QPainter *painter, const QRectF &area, const QList<Face> &faces, double size, AvatarCache *cache)
{
    painter->save();
    const qsizetype shown = std::min<qsizetype>(faces.size(), kMaxShown);
    const double step = size * 2.0 / 3.0;
    double x = area.right() - size - step * double(shown - 1);
    const double y = area.center().y() - size / 2.0;
    for (qsizetype i = 0; i < shown; ++i, x += step) {
        const QRectF face(x, y, size, size);
        std::optional<QImage> image;
        if (const std::optional<QUrl> &url = faces.at(i).avatarUrl; cache && url && url->isValid()) {
            image = cache->cached(*url);
            if (!image && !cache->isLoading(*url))
                cache->load(*url);
        }
        QPainterPath circle;
        circle.addEllipse(face);
        painter->setPen(QPen(theme::color(ThemeColor::WindowBackground), 1.5));
        if (image) {
            painter->save();
            painter->setClipPath(circle);
            painter->drawImage(face, *image);
            painter->restore();
            painter->setBrush(Qt::NoBrush);
        } else {
            painter->setBrush(theme::color(ThemeColor::Gray));
        }
        painter->drawEllipse(face);
        if (!image) {
            painter->setPen(theme::color(ThemeColor::TextOnAccent));
            painter->setFont(theme::font(TextStyle::Caption2));
            painter->drawText(face, Qt::AlignCenter, faces.at(i).login.left(1).toUpper());
        }
    }
    painter->restore();
}
