#pragma once

#include <QString>

#include <functional>

class QWidget;

//! What the Views page offers that another feature makes: the editor of a board's fields, set by
//! the board tools when they register. Unset: the page has no Board Fields button. One object for
//! the program's life, found through the shell.
struct FieldViewServices
{
    //! Opens the editor of board `number` of `org` as a sheet over `parent`.
    std::function<void(const QString &org, qint64 number, QWidget *parent)> openBoardFields;
};
