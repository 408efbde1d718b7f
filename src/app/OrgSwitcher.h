#pragma once

#include "org/OrgRecords.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class AvatarCache;

class Avatar;
class OrgConfigStore;
class OrgStore;
namespace kit {
class Label;
}
class QLabel;
namespace kit {
class Label;
}
class QMenu;

//! The organisation switcher at the bottom of the sidebar: a label naming the window's
//! organisation (and the repository project the application is focused on) that opens a menu to
//! choose another organisation, star or unstar this one, open it on GitHub, focus on one of its
//! repository projects and reload the list.
//!
//! It keeps no data: the label and the menu are made again whenever the organisation list, the
//! stars, the loading flag, the focus or the chosen organisation change. Choosing an organisation
//! only reports it (orgChosen); the window decides what follows.
class OrgSwitcher final : public QWidget
{
    Q_OBJECT

public:
    using OpenUrl = std::function<void(const QUrl &)>;

    OrgSwitcher(OrgStore &orgs, OrgConfigStore &configs, AvatarCache &avatars, QWidget *parent = nullptr);
    ~OrgSwitcher() override;

    //! The window's organisation login; empty for none.
    const QString &selectedOrg() const { return m_selectedOrg; }
    void setSelectedOrg(const QString &login);
    //! The chosen organisation when it is in the list.
    std::optional<Organisation> currentOrganisation() const;

    //! Where "Open … on GitHub" goes; desktop::openUrl unless set (tests).
    void setOpenUrl(OpenUrl openUrl) { m_openUrl = std::move(openUrl); }

    //! The label's title: the organisation's display name, or "Choose Organisation".
    QString title() const;
    //! "Focused on <project>", or empty without a focus.
    QString focusLine() const;

    //! The menu, made current with the stores.
    QMenu *menu();
    //! Opens the menu under the label.
    void showMenu();

    QSize sizeHint() const override;

Q_SIGNALS:
    //! The user picked an organisation in the menu.
    void orgChosen(const QString &login);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();
    void rebuildMenu();
    void openOnGitHub(const Organisation &org);

    OrgStore &m_orgs;
    OrgConfigStore &m_configs;
    QString m_selectedOrg;
    OpenUrl m_openUrl;

    QWidget *m_icon = nullptr;
    Avatar *m_avatar = nullptr;
    QLabel *m_symbol = nullptr;
    kit::Label *m_title = nullptr;
    kit::Label *m_focus = nullptr;
    QMenu *m_menu = nullptr;
    bool m_menuDirty = true;
};
