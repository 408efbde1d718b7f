#pragma once

#include <QKeySequence>
#include <QList>

//! The keys of the sessions window's commands (the main window's Window menu names the last).
namespace sessionkeys {
//! Ctrl+W (which the terminal keeps for its program while it has focus) and Ctrl+Shift+W.
QList<QKeySequence> closeTab();
//! Ctrl+Shift+] and Ctrl+Page Down.
QList<QKeySequence> nextTab();
//! Ctrl+Shift+[ and Ctrl+Page Up.
QList<QKeySequence> previousTab();
//! Ctrl+Shift+J: "Next Session Waiting on You".
QKeySequence nextWaitingSession();
} // namespace sessionkeys
