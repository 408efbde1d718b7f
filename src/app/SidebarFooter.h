#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class AvatarCache;

class AuthStore;
class Avatar;
class OrgConfigStore;
class OrgStore;
class OrgSwitcher;
class QMenu;
class QToolButton;

//! The bottom row of a main window's sidebar: the organisation switcher, the gear that opens the
//! organisation's settings page, and the signed-in user's menu (the settings window, sign-out).
//!
//! It keeps no data: it is drawn again whenever the organisation list, the stars, the signed-in
//! user, the window's organisation or its sidebar selection change. It only reports choices; the
//! window owns both selections and hands them back through the setters.
class SidebarFooter final : public QWidget
{
    Q_OBJECT

public:
    SidebarFooter(OrgStore &orgs, OrgConfigStore &configs, AuthStore &auth, AvatarCache &avatars,
                  QWidget *parent = nullptr);
    ~SidebarFooter() override;

    //! The window's organisation; empty for none.
    const QString &selectedOrg() const { return m_selectedOrg; }
    void setSelectedOrg(const QString &login);
    const std::optional<SidebarItem> &selection() const { return m_selection; }
    void setSelection(const std::optional<SidebarItem> &selection);
    //! The window's open-elsewhere action, for the gear's context menu.
    void setOpenElsewhere(std::optional<OpenElsewhereAction> action) { m_openElsewhere = std::move(action); }

    OrgSwitcher *switcher() const { return m_switcher; }
    //! Hidden while the chosen organisation is not in the list.
    QToolButton *settingsButton() const { return m_settings; }
    //! Hidden while the signed-in user is unknown.
    QToolButton *accountButton() const { return m_account; }
    QMenu *accountMenu() const { return m_accountMenu; }
    //! The gear's context menu as it would open now (the caller owns it).
    QMenu *settingsContextMenu();

    //! Whether the window shows the settings page (the gear is in the accent colour then).
    bool isSettingsShowing() const;
    //! The user's name when known, else their login; empty without a user.
    QString userShownName() const;

    //! Signs out, then clears the organisation store.
    QCoro::Task<> signOut();

Q_SIGNALS:
    //! The user picked another organisation.
    void selectedOrgChanged(const QString &login);
    //! The gear asks for the settings page.
    void selectionChanged(const SidebarItem &item);
    //! "Settings" of the account menu: the application's settings window.
    void settingsWindowRequested();

private:
    void render();
    void renderAccount();

    OrgStore &m_orgs;
    OrgConfigStore &m_configs;
    AuthStore &m_auth;
    QString m_selectedOrg;
    std::optional<SidebarItem> m_selection;
    std::optional<OpenElsewhereAction> m_openElsewhere;

    OrgSwitcher *m_switcher = nullptr;
    QToolButton *m_settings = nullptr;
    QToolButton *m_account = nullptr;
    Avatar *m_accountAvatar = nullptr;
    QMenu *m_accountMenu = nullptr;
    QAction *m_userLine = nullptr;
};
