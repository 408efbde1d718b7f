#include "app/HeldKeyFilter.h"

#include <QKeyEvent>

HeldKeyFilter::HeldKeyFilter(QObject *parent)
    : QObject(parent)
{
}

bool HeldKeyFilter::isRepeat(const QKeyEvent &event)
{
    const unsigned long at = event.timestamp();
    if (at == 0)
        return event.isAutoRepeat();
    Key &key = m_keys[event.key()];
    if (event.type() == QEvent::KeyRelease) {
        // A repeat's release (when Qt saw the pair) leaves the key down.
        if (!event.isAutoRepeat()) {
            key.down = false;
            key.released = true;
            key.releasedAt = at;
        }
        return false;
    }
    bool repeat = event.isAutoRepeat();
    if (key.down && at == key.pressedAt)
        repeat = key.repeat; // the same press again: its shortcut check, then the key itself
    else if (!repeat && key.released && at == key.releasedAt)
        repeat = true;
    else if (!repeat && key.down && at > key.pressedAt && at - key.pressedAt < heldFor)
        repeat = true;
    key.down = true;
    key.pressedAt = at;
    key.repeat = repeat;
    return repeat;
}

bool HeldKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        isRepeat(*static_cast<QKeyEvent *>(event));
        break;
    case QEvent::ShortcutOverride: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Claimed here, the shortcuts are not looked at; the press goes on as a key.
        if (isRepeat(*key) && !key->isAutoRepeat()) {
            key->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
