/*
 * Opens a tool button's menu from an event filter, with a popup call that returns at once. The
 * filter consumes the left press and the plain Space key, so the button's own handling never
 * starts. When the menu hides, a handler lifts the chip and decides whether the press under way
 * should be ignored.
 */
#include "ui/FilterChip.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

namespace kit {
namespace {

// Owned by the chip it filters, so it needs no other owner.
class MenuOnPress final : public QObject
{
public:
    explicit MenuOnPress(QToolButton *chip)
        : QObject(chip)
        , m_chip(chip)
    {
        chip->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_chip)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
                return false;
            // The press that closed the menu comes back to the chip once the menu has gone.
            if (std::exchange(m_closedByPress, false))
                return true;
            open();
            return true;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A held Space repeats its key press; the repeats are left alone so that they do not
            // open the menu.
            if (key->key() != Qt::Key_Space || key->isAutoRepeat() || key->modifiers() != Qt::NoModifier)
                return false;
            open();
            return true;
        }
        case QEvent::KeyRelease:
            // The button never saw the matching press, so it does not get the release either.
            return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        default:
            return false;
        }
    }

private:
    void open()
    {
        QMenu *menu = m_chip->menu();
        // A filter runs before the widget's own check for being disabled, so that check is made
        // here.
        if (!menu || !m_chip->isEnabled() || menu->isVisible())
            return;
        // Connects when the menu differs from the one last opened, so reopening the same menu adds
        // no second handler.
        if (m_watched != menu) {
            m_watched = menu;
            connect(menu, &QMenu::aboutToHide, this, [this] {
                if (m_chip)
                    m_chip->setDown(false);
                // With no mouse button held, a key or a finished click closed the menu, and there
                // is no press to swallow.
                if (QGuiApplication::mouseButtons() == Qt::NoButton)
                    return;
                // Only the press under way: any later press opens the menu again.
                m_closedByPress = true;
                QMetaObject::invokeMethod(this, [this] { m_closedByPress = false; }, Qt::QueuedConnection);
            });
        }
        m_chip->setDown(true);
        menu->popup(m_chip->mapToGlobal(QPoint(0, m_chip->height())));
    }

    QPointer<QToolButton> m_chip;
    // Becomes null when the menu is deleted, so a new menu at the same address is still connected.
    QPointer<QMenu> m_watched;
    bool m_closedByPress = false;
};

} // namespace

void popUpMenuOnPress(QToolButton *chip)
{
    new MenuOnPress(chip);
}

} // namespace kit
