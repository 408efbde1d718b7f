#pragma once

#include <QObject>

class Preferences;
class QMenu;
class QSystemTrayIcon;

//! The tray icon with Dovrin's menu, present exactly while the preference "showsMenuBarExtra" is
//! on; it follows the preference while the program runs.
class MenuBarExtra final : public QObject
{
    Q_OBJECT

public:
    //! `menu` is what the icon offers; the extra takes it. Follows "showsMenuBarExtra" in
    //! `preferences`.
    MenuBarExtra(QMenu *menu, Preferences &preferences, QObject *parent = nullptr);
    ~MenuBarExtra() override;

    bool isShown() const;
    QSystemTrayIcon *trayIcon() const { return m_icon; }
    QMenu *menu() const { return m_menu; }

private:
    void follow();

    Preferences &m_preferences;
    QMenu *m_menu = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
};
