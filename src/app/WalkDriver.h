#pragma once

#include <QString>

//! Where the demo's walkthroughs find what they click. With DOVRIN_WALK_DRIVER=<socket path> in
//! the environment the program listens on that local socket (this user only, never a network
//! port) and answers one request a connection, so that scripts/demo-walkthrough can click and type
//! with real input (xdotool) at the places of widgets named as a user would name them, wherever
//! the layout has put them. Without the variable nothing listens.
//!
//! A request is one line of tab-separated fields: a command, a window and the steps to the target.
//!   where  <window> <step>...   "x y w h": the part of the target on screen, in screen points
//!                               (scrolled into sight first, as a user would scroll to it)
//!   text   <window> <step>...   "text <what it shows>": a button's or label's text, a field's or
//!                               combo box's value, a row's or tab's text
//!   list   <window> [<step>...] every named or labelled widget shown, a line each, to see by
//! The window is its X window id (as xdotool prints it) or a regular expression its title matches.
//! Each step looks inside what the one before found:
//!   name=<objectName>           a widget by its object name
//!   label=<text>                a widget by its accessible name or its text (a button's, a
//!                               label's), or a tab of a tab bar by its text; label~=<text>:
//!                               whose name or text holds it
//!   item=<text>                 the first row of a list or tree (below the row found before, if
//!                               one was) whose text is <text>; item~=<text>: whose text holds it
//!   row=<n>                     the n-th row (from 0) of the first list shown, or of the row
//!                               found before
//! An answer that finds nothing is "none <why>".
namespace walkdriver {

//! The variable that names the socket.
inline constexpr char variable[] = "DOVRIN_WALK_DRIVER";

//! Listens when the environment asks for it.
void startIfAsked();

//! The answer to one request line.
QString answer(const QString &request);

} // namespace walkdriver
