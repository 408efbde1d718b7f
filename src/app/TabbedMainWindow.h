#pragma once

#include <QMainWindow>

#include <functional>

class MainTab;
class QMenu;
class QTabWidget;
class QVBoxLayout;
class UserDatabase;

//! A platform window that holds one or more main windows as tabs, the way a browser does: the tab
//! bar appears once there are two, each tab has its own title (the user's own after "Rename
//! Tab"), and a tab's context menu offers "Move Tab to New Window", "Rename Tab" and "Close Tab".
//! Closing the last tab closes the window.
class TabbedMainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    //! `database` (optional) puts the user-data store's warnings above the tabs.
    explicit TabbedMainWindow(UserDatabase *database = nullptr, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    //! Puts `banner` above the tabs, under those already there.
    void addBanner(QWidget *banner);
    int tabCount() const;
    MainTab *tab(int index) const;
    MainTab *currentTab() const;

    //! Adds `tab` directly after the current tab and shows it.
    void addTabAfterCurrent(MainTab *tab);
    //! Takes the tab out without deleting it (null for a bad index); closes an emptied window.
    MainTab *takeTab(int index);
    void closeTab(int index);

    //! Asks for a new title of the tab at `index` (the current tab when -1) in a dialog.
    void renameTab(int index = -1);

    //! The items of the tab bar's context menu for the tab at `index`.
    QMenu *tabContextMenu(int index);

    //! "Move Tab to New Window" for the tab at `index`; set by the window group.
    std::function<void(int index)> moveTabToNewWindow;
    //! Asked before the window closes; false keeps it open. Set by the window group.
    std::function<bool(TabbedMainWindow &)> confirmClose;

Q_SIGNALS:
    void activated(TabbedMainWindow *window);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void updateTitles();

    QTabWidget *m_tabs = nullptr;
    QVBoxLayout *m_column = nullptr;
};
