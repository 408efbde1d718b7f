#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "app/SnapshotPeoplePage.h"
#include "app/PageStack.h"
#include "shell/Registries.h"
#include "shell/TeamChoice.h"
#include "app/PageTitles.h"
#include "foundation/Async.h"

#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <utility>

class AppContext;
class MetricsSyncIndicator;
class MetricsWindowPicker;
class OrgSidebar;
class SidebarSources;
class QLabel;
class QMenu;
class QVBoxLayout;
class SyncFooter;
namespace openelsewhere {
struct ReviewItem;
}
struct OrgSnapshot;
struct Organisation;
struct Team;

//! The main view of a signed-in user: the organisation sidebar beside the page stack of the
//! window's organisation.
//!
//! It owns the window's small choices (the organisation, the sidebar selection; the path lives in
//! the page stack) and works out what the pages need — the page titles, the root title, the
//! window's automatic title — once per change of the organisation's snapshot or settings, never
//! while drawing. When shown it reloads the organisation list, picks an organisation if the
//! window has none, and refreshes that organisation's snapshot when it is stale.
class MainFrame final : public QWidget
{
    Q_OBJECT

public:
    //! How old a snapshot may be before showing the window fetches it again.
    static constexpr double staleAfterSeconds = 300;

    //! `navigation` is the window's place and must outlive the frame; `windowId` names the window's
    //! stored values for its pages (none: its pages keep theirs in memory).
    MainFrame(AppContext &stores, const WindowNavigation &navigation, QWidget *parent = nullptr,
              QString windowId = {});
    ~MainFrame() override;

    //! The window's open-elsewhere action: the sidebar's and the pages' menus use it.
    void setOpenElsewhere(std::optional<OpenElsewhereAction> action);
    //! The page area's context menu (the caller owns it).
    QMenu *pageMenu();

    //! Takes the window's place again (after it received a request or switched organisation).
    void render();

    //! The organisation shown: the window's, else the one chosen for it; empty for none.
    QString org() const { return m_org; }
    //! Shows another organisation (the switcher): the selection's finer choices and the path go.
    void selectOrg(const QString &login);
    //! The sidebar selection; writing it closes every opened page.
    const SidebarItem &selection() const { return m_selection; }
    void setSelection(const SidebarItem &item);
    //! Opens a person in this window (the people tab with that person).
    void showPerson(const QString &login);
    //! The team the root page narrows to (by id); none is the whole organisation. It lasts while the
    //! organisation stays, also across sidebar changes, and is not kept with the window.
    const std::optional<QString> &teamID() const { return m_teamID; }
    void setTeamID(std::optional<QString> id);
    //! The chosen team in the shown snapshot; none without a snapshot or when no team has the id.
    std::optional<Team> team() const;
    //! The key ("owner/repo#12") of a pull request or issue of the shown snapshot given by node
    //! id; none for other selections or items not in the snapshot.
    std::optional<QString> referenceKey(const DetailSelection &selection) const;
    //! The same item as a reference selection, which its own window can show without the
    //! snapshot; none where `referenceKey` finds none.
    std::optional<DetailSelection> referenceSelection(const DetailSelection &selection) const;

    //! The sync footer, or null while no organisation is known.
    SyncFooter *footer() const;
    //! The organisation sidebar.
    OrgSidebar *sidebar() const { return m_orgSidebar; }
    //! The page stack, or null while no organisation is known.
    PageStack *pageStack() const { return m_stack; }
    //! The sidebar column's body: the organisation sidebar.
    QWidget *sidebarSlot() const { return m_sidebarSlot; }
    //! What the window shows, in words ("acme › Page Overview › Person lin").
    QString pageText() const;

    const PageTitles &titles() const { return m_titles; }
    QString rootTitle() const { return m_rootTitle; }
    //! The window title when the user gave none.
    QString automaticTitle() const;
    //! The organisation's shown name; empty without one.
    QString orgSubtitle() const;
    //! How often the derived values were worked out (they follow their inputs' revisions).
    int derivedComputations() const { return m_computations; }
    //! Whether the pages show the organisation's current snapshot (not the lack of one).
    bool showsSnapshot() const;
    //! The toolbar's delivery-window picker, bound to the window's "metricsWindowDays"; shown on the
    //! root pages that count by it (WorkloadFrame::showsWindowPicker).
    MetricsWindowPicker *windowPicker() const { return m_picker; }
    //! "Updating" over a metric drill-down while the organisation's metrics sync.
    const MetricsSyncIndicator *drillSyncIndicator() const { return m_metricsSync; }
    bool showsDrillSync() const { return !m_drillSync->isHidden(); }
    //! The window's delivery-window code.
    qint64 windowCode() const;
Q_SIGNALS:
    //! The automatic title or the subtitle changed.
    void titleChanged();
    //! The sidebar's account menu asks for the application's settings window.
    void settingsWindowRequested();
    //! The frame itself changed the organisation or the sidebar selection (the switcher, the
    //! sidebar, the automatic pick): the window should remember them.
    void choicesChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> appear(QPointer<MainFrame> self);
    //! What the root page asks for each time it is shown: a stale snapshot fetched again, then the
    //! structure of the board that holds the investment field; and the delivery history the window
    //! counts by.
    void runPageTasks();
    static QCoro::Task<> refreshShown(QPointer<MainFrame> self, QString org);
    //! Brings the delivery history up to the window's period, cancelling the sync of an earlier
    //! organisation or period; the sync of the same ones, still under way, is left to run.
    void syncWindow();
    //! One such sync; the window forgets it when it ends.
    static QCoro::Task<> runWindowSync(QPointer<MainFrame> self, QString org, qint64 days, CancellationToken token);
    QString windowKey() const;
    void renderToolbar();
    std::optional<QString> pickOrg();
    //! Starts reading the organisation's cached snapshot (nothing when it is in memory already).
    void loadSnapshot();
    //! Keeps the organisation's snapshot now when its read has finished but not been delivered,
    //! waiting up to `wait` for a read still under way.
    void settleSnapshot(std::chrono::milliseconds wait = {});
    //! Reads the organisation's harnesses unless fresh.
    void loadHarnesses();
    void orgsChanged();
    void setOrg(const QString &org);
    void buildDetail();
    void refreshDerived(bool force = false);
    void renderSidebar();
    PageStack::RootPage rootPage();
    QWidget *makeRootPage(QWidget *parent);
    SnapshotPeoplePage::Content peopleContent() const;
    //! The page of a person or repository, chosen in the sidebar or opened from a page: framed like
    //! the pages that wait for the workload, showing its column or saying it is not in this view.
    QWidget *workloadItemPage(const DetailSelection &selection, const PageId &tab,
                              std::function<void(const DetailSelection &)> navigate, bool chosenInSidebar,
                              QWidget *parent);
    //! A page of this window's organisation that waits for its workload, following the team.
    class WorkloadFrame *workloadFrame(const PageId &tab, std::function<QWidget *(QWidget *parent)> make,
                                       const QString &from, QWidget *parent);
    //! The overview framed like the pages that wait for the workload: "Loading work in" until
    //! there is one, then the failed refresh and the snapshot's warnings over it (no badges).
    QWidget *framedOverview(const TopLevelPage &page, std::function<void(const DetailSelection &)> navigate,
                            QWidget *parent);
    //! What a top-level page of this window is built with.
    PageEnvironment pageEnvironment(std::function<void(const DetailSelection &)> navigate);
    //! The review item of pull-request menus, from this window's stores.
    openelsewhere::ReviewItem reviewItem() const;

    AppContext &m_context;
    const WindowNavigation &m_navigation;
    QString m_windowId;
    QString m_org;
    SidebarItem m_selection;
    std::optional<QString> m_teamID;
    //! The same id, for the top-level pages to follow.
    TeamChoice *m_teamChoice = nullptr;
    std::optional<OpenElsewhereAction> m_openElsewhere;

    QWidget *m_sidebar = nullptr;
    QVBoxLayout *m_sidebarColumn = nullptr;
    QWidget *m_sidebarSlot = nullptr;
    SidebarSources *m_sources = nullptr;
    OrgSidebar *m_orgSidebar = nullptr;
    QVBoxLayout *m_detailColumn = nullptr;
    QPointer<QWidget> m_detail;
    PageStack *m_stack = nullptr;
    QWidget *m_toolbar = nullptr;
    MetricsWindowPicker *m_picker = nullptr;
    QWidget *m_drillSync = nullptr;
    MetricsSyncIndicator *m_metricsSync = nullptr;
    std::optional<CancellationToken> m_windowSync;
    //! The organisation and days of that sync.
    std::pair<QString, qint64> m_windowSyncFor;
    //! Whether the root page was on screen when the path last changed.
    bool m_atRoot = true;

    // Derived values and the revisions they were worked out from.
    QString m_derivedOrg;
    quint64 m_snapshotRevision = 0;
    quint64 m_configRevision = 0;
    //! The saved views' ids and names when the titles were last worked out: only these of the
    //! views name anything here.
    QList<std::pair<QUuid, QString>> m_viewNames;
    bool m_hasDerived = false;
    //! A feature's part of the page titles may read differently.
    bool m_titleSourcesMoved = false;
    int m_computations = 0;
    PageTitles m_titles;
    //! The titles of the snapshot alone, under those the features lay over them: a feature's
    //! change lays its own again without going through the whole snapshot.
    PageTitles m_snapshotTitles;
    QString m_rootTitle;
    QString m_summary;
    // What the snapshot's lists leave out ("Showing 1,000 of 8,144 open issues").
    bool m_shownOnce = false;
};
