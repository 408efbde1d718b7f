#pragma once

#include <QString>
#include <QUuid>

//! A comment drafted on one line of a session's diff and not sent yet; kept in memory only.
struct DiffComment
{
    QUuid id;
    //! The worktree's folder and the name it is shown by.
    QString worktree;
    QString worktreeName;
    QString path;
    int line = 0;
    //! The line is one of the old side of the diff.
    bool isOld = false;
    QString code;
    QString body;

    friend bool operator==(const DiffComment &, const DiffComment &) = default;
};
