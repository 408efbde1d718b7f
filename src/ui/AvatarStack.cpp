#include "ui/AvatarStack.h"

#include "platform/Theme.h"
#include "ui/Avatar.h"

#include <QEvent>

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
