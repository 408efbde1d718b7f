#pragma once

class Application;
class QMenu;
class TabbedMainWindow;

//! The menu commands, in each main window's menu bar (Ctrl where the shortcuts say ⌘).
namespace commands {

//! File: New Tab (Ctrl+T), Rename Tab (Ctrl+Shift+R), Close Tab (Ctrl+W), Settings… (Ctrl+,),
//! Quit (Ctrl+Q). View: Refresh (Ctrl+R, the window's manual refresh) and Full Refresh. Window:
//! Next Session Waiting on You (Ctrl+Shift+J). Help: Check for Updates.
void install(TabbedMainWindow &window, Application &app);

//! The tray icon's menu: Open Dovrin, Settings…, Check for Updates, Quit Dovrin.
QMenu *trayMenu(Application &app);

} // namespace commands
