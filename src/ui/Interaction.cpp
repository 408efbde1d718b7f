#include "ui/Interaction.h"

#include "platform/Theme.h"
#include "ui/Kit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QStyleOptionMenuItem>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QTimer>

namespace {

bool holdsValue(QObject *object)
{
    return qobject_cast<QComboBox *>(object) || qobject_cast<QAbstractSpinBox *>(object);
}

//! The application-wide filter behind kit::guardWheel().
class WheelGuard final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && holdsValue(watched)) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
        } else if (event->type() == QEvent::Wheel && holdsValue(watched)) {
            if (!static_cast<QWidget *>(watched)->hasFocus()) {
                // Ignored and kept from the box: the application hands the wheel on to the
                // widgets around it, so the page scrolls.
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

//! Swallows the right button's presses on a list's viewport; the context menu comes all the same.
class RightClickGuard final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
                return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

const char destructiveProperty[] = "dovrinDestructive";

//! The application's style but for a menu's destructive items, whose text it draws red.
class DestructiveMenuStyle final : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *menu = qobject_cast<const QMenu *>(widget);
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        const QAction *action = menu && item ? menu->actionAt(item->rect.center()) : nullptr;
        // Red while it rests; the highlight's own text colour while the pointer is on it.
        if (element == CE_MenuItem && kit::isDestructive(action) && action->isEnabled()
            && !(item->state & State_Selected)) {
            QStyleOptionMenuItem red = *item;
            const QColor color = theme::color(ThemeColor::Red);
            for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
                red.palette.setColor(role, color);
            QProxyStyle::drawControl(element, &red, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

//! The application's style but for a combo box's list, which drops down under the box.
class DropDownListStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

//! Widens a combo box's drop-down list to its longest choice as it opens (the box itself may be
//! narrower), keeping it on the box's screen.
class ListWidener final : public QObject
{
public:
    ListWidener(QComboBox *box)
        : QObject(box)
        , m_box(box)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *list = static_cast<QWidget *>(watched);
            QAbstractItemView *view = m_box->view();
            const int wanted = view->sizeHintForColumn(0) + view->verticalScrollBar()->sizeHint().width()
                + 2 * view->frameWidth() + list->contentsMargins().left() + list->contentsMargins().right();
            if (wanted > list->width()) {
                QRect area = list->geometry();
                area.setWidth(wanted);
                if (const QScreen *screen = m_box->screen()) {
                    const QRect room = screen->availableGeometry();
                    area.setWidth(std::min(area.width(), room.width()));
                    if (area.right() > room.right())
                        area.moveRight(room.right());
                }
                list->setGeometry(area);
            }
        }
        return false;
    }

private:
    QComboBox *m_box;
};

// One style of each kind for the application, gone with it; made again for an application made
// after it (tests).
template <typename Style>
QStyle *applicationStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new Style;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

namespace kit {

QAction *addDestructiveAction(QMenu *menu, const QString &label, QObject *context, std::function<void()> action)
{
    QAction *added = menu->addAction(label, context, std::move(action));
    added->setProperty(destructiveProperty, true);
    menu->setStyle(applicationStyle<DestructiveMenuStyle>());
    return added;
}

bool isDestructive(const QAction *action)
{
    return action && action->property(destructiveProperty).toBool();
}

void dropDownList(QComboBox *box, int rows)
{
    box->setStyle(applicationStyle<DropDownListStyle>());
    box->setMaxVisibleItems(rows);
    box->view()->window()->installEventFilter(new ListWidener(box));
}

void longListChoice(QComboBox *box, int rows)
{
    dropDownList(box, rows);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setSizePolicy(QSizePolicy::Maximum, box->sizePolicy().verticalPolicy());
}


void keepSelectionOnRightClick(QAbstractItemView *view)
{
    view->viewport()->installEventFilter(new RightClickGuard(view));
}

void guardWheel(QApplication &app)
{
    const QString name = QStringLiteral("wheelGuard");
    if (app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *guard = new WheelGuard(&app);
    guard->setObjectName(name);
    app.installEventFilter(guard);
}

QPushButton *addDestructiveButton(QMessageBox *box, const QString &label)
{
    QPushButton *destroys = box->addButton(label, QMessageBox::DestructiveRole);
    setTextColor(destroys, ThemeColor::Red);
    auto *cancel = qobject_cast<QPushButton *>(box->button(QMessageBox::Cancel));
    if (!cancel)
        cancel = box->addButton(QMessageBox::Cancel);
    // The word alone, as on the sheets: the style's icon would set it apart from the button it
    // stands beside.
    cancel->setIcon(QIcon());
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return destroys;
}

void later(QObject *context, std::function<void()> action)
{
    QTimer::singleShot(0, context, std::move(action));
}

} // namespace kit
