#pragma once

#include <QMenu>
#include <QString>

#include <functional>

class QAction;
class QAbstractItemView;
class QApplication;
class QMessageBox;
class QObject;
class QPushButton;

//! How the views answer the mouse and the keyboard where Qt's own answer would change or lose
//! something the user did not mean to: written once, used by every view.
namespace kit {

//! Keeps the mouse wheel off stored values in every window of `app`: a combo box or spin box
//! takes the wheel only while it has the focus, and passing over one scrolls what holds it
//! instead. The wheel never gives them the focus either (a click or Tab does).
void guardWheel(QApplication &app);

//! Adds the button that destroys something (`label`, drawn red) to `box` and makes the box's
//! Cancel, added when missing, its default and Escape button: Return never throws work away.
QPushButton *addDestructiveButton(QMessageBox *box, const QString &label);

//! A menu whose items that destroy something (see markDestructive()) are drawn red, as the
//! buttons of addDestructiveButton() are: the user sees which choice throws work away.
class Menu final : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

//! Marks `action` as one that destroys something; a kit::Menu draws it red.
void markDestructive(QAction *action);
bool isDestructive(const QAction *action);

//! A right click on a row of `view` opens its context menu and nothing else: the row is neither
//! selected nor made current, so a list whose current row navigates stays where it is.
void keepSelectionOnRightClick(QAbstractItemView *view);

//! Runs `action` once the event being handled now has returned: for a click whose action
//! rebuilds the view that was clicked. Nothing runs when `context` is gone by then.
void later(QObject *context, std::function<void()> action);

} // namespace kit
