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
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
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

} // namespace

namespace kit {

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
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return destroys;
}

void Menu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    // Red while it rests; the highlight's own text colour while the pointer is on it.
    if (isDestructive(action) && !(option->state & QStyle::State_Selected) && action->isEnabled()) {
        const QColor red = theme::color(ThemeColor::Red);
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            option->palette.setColor(role, red);
    }
}

void markDestructive(QAction *action)
{
    action->setProperty("destructive", true);
}

bool isDestructive(const QAction *action)
{
    return action && action->property("destructive").toBool();
}

void later(QObject *context, std::function<void()> action)
{
    QTimer::singleShot(0, context, std::move(action));
}

} // namespace kit
