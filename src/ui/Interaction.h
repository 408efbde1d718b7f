#pragma once

#include <QMenu>
#include <QString>

#include <functional>

class QAction;
class QAbstractItemView;
class QAction;
class QApplication;
class QComboBox;
class QMenu;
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

//! Adds to `menu` the item that destroys something (`label`, its text drawn red) and calls
//! `action` when it is chosen.
QAction *addDestructiveAction(QMenu *menu, const QString &label, QObject *context, std::function<void()> action);
//! Whether `action` was added by addDestructiveAction().
bool isDestructive(const QAction *action);

//! Makes a combo box of a long list (the world's countries, two hundred people) open a list of
//! `rows` under itself that scrolls, instead of a popup over it as tall as the screen.
void dropDownList(QComboBox *box, int rows = 15);
//! The same, with the box as wide as its longest choice rather than the width of the form it
//! stands in.
void longListChoice(QComboBox *box, int rows = 15);

//! A right click on a row of `view` opens its context menu and nothing else: the row is neither
//! selected nor made current, so a list whose current row navigates stays where it is.
void keepSelectionOnRightClick(QAbstractItemView *view);

//! Runs `action` once the event being handled now has returned: for a click whose action
//! rebuilds the view that was clicked. Nothing runs when `context` is gone by then.
void later(QObject *context, std::function<void()> action);

} // namespace kit
