#pragma once

#include "shell/Navigation.h"
#include "workload/PeopleItems.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class Banner;
class CountBadge;
class OrgStore;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ShownRebuild;
class Workload;
class WorkloadCache;

namespace kit {
class Label;
}

//! The frame of a top-level page that needs the organisation's workload: while there is none it
//! shows "Loading work in <org>", or, after a failed refresh, "Couldn't load <org>" with the
//! sentence and "Try Again"; once the workload is there it builds the page (once) and shows above it
//! the status header: the count badges (on the tabs that show them), a banner when the last refresh
//! failed, and one per warning of the snapshot. Hidden again after it was shown, it follows those
//! changes when it is next shown.
class WorkloadFrame final : public QWidget
{
    Q_OBJECT

public:
    //! Builds the page once the workload exists.
    using MakePage = std::function<QWidget *(QWidget *parent)>;
    //! Starts a manual refresh of the organisation's snapshot.
    using Refresh = std::function<void(const QString &org)>;

    //! `teamID`: the team the workload is narrowed to (the badges count its work), none for all.
    WorkloadFrame(WorkloadCache &workloads, OrgStore &orgs, QString org, std::optional<QString> teamID,
                  PageId tab, MakePage make, Refresh refresh, QWidget *parent = nullptr);

    //! Counts the work of another team (none: the whole organisation).
    void setTeamID(std::optional<QString> teamID);
    //! Builds the page again whenever the workload or the team changes, for a page that shows the
    //! workload as it was built from (a person's or repository's column) rather than following it.
    void setRemakesPage(bool remakes) { m_remakes = remakes; }
    //! Shows the page without the status header (badges and banners): the lists that are the
    //! workload itself (the inbox, the pull requests, the people pages). They still wait for the
    //! workload with the loading and failure states.
    void setUnframed();

    //! Whether the tab shows the count badges above its page.
    static bool showsBadges(const PageId &tab);
    //! Whether the window's toolbar holds the delivery-window picker while the sidebar shows
    //! `item`: on the overview, Actions, PR flow and issue-flow pages, and on the people and
    //! repositories pages themselves (not a person, a people page or a repository).
    static bool showsWindowPicker(const SidebarItem &item);

    //! "Loading work in acme", "Couldn't load acme", or empty once the page shows.
    QString stateTitle() const;
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    //! The page, once built.
    QWidget *page() const { return m_page; }
    QList<CountBadge *> badges() const;
    QList<Banner *> banners() const;
    //! Whether the divider under the status header shows (it does exactly when the header does).
    bool showsHeaderDivider() const;

private:
    void update();
    //! Drops a page that shows an older workload (when it remakes its page).
    void dropStalePage();
    void rebuildHeader(const Workload &workload, const std::optional<QString> &error);

    WorkloadCache &m_workloads;
    OrgStore &m_orgs;
    QString m_org;
    std::optional<QString> m_teamID;
    PageId m_tab;
    MakePage m_make;
    Refresh m_refresh;
    bool m_remakes = false;
    bool m_framed = true;
    //! Whether the workload or the team changed since the page was made (a remade page is dropped).
    bool m_pageStale = false;
    ShownRebuild *m_follow = nullptr;

    QStackedWidget *m_states = nullptr;
    kit::Label *m_title = nullptr;
    kit::Label *m_error = nullptr;
    QPushButton *m_tryAgain = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_header = nullptr;
    QVBoxLayout *m_headerColumn = nullptr;
    QWidget *m_headerDivider = nullptr;
    QVBoxLayout *m_contentColumn = nullptr;
    QPointer<QWidget> m_page;
};
