#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "app/OpenElsewhereItems.h"
#include "app/PageStackModel.h"
#include "app/PageTitles.h"
#include "issues/ItemSelections.h"
#include "ui/SlicedTeardown.h"

#include <QPair>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AvatarCache;
class DetailStore;
class HiddenStore;
class KeptSnapshotItems;
class Preferences;
class SnapshotItems;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class DetailPageRegistry;
struct IssueViews;
struct PersonViews;
class TeamChoice;
struct DeliveryTimelines;
struct OrgSnapshot;

//! The detail side of a main window: the root page of the sidebar's selection or, above it, the
//! last of the pages opened on top, with the breadcrumb bar and the back button; and drawers that
//! slide in from the trailing edge for pull requests, issues and harness documents. Escape closes
//! the top drawer, then the last page.
//!
//! It draws what its model holds and what it was last handed; it looks nothing up by itself, so a
//! repaint costs no work on the organisation's data.
//!
//! Root pages that are kept (the top-level pages) are built the first time their sidebar item is
//! shown and only shown again after that; they keep themselves up to date. Beside the one shown, the
//! last keptHidden of them shown are kept: an older one is let go with all it made (on a large
//! organisation a page's own models and indexes run to tens or hundreds of megabytes), and built
//! again when its item is shown next. Every other page (an
//! opened page, a drawer, a root page that is not kept) shows the snapshot it was built with and is
//! built again when a new snapshot comes.
class PageStack final : public QWidget
{
    Q_OBJECT

public:
    //! How the root page of a sidebar item is made.
    struct RootPage
    {
        std::function<QWidget *(QWidget *parent)> make;
        //! Built once and kept for the item: the page follows its own data from then on.
        bool keep = false;
    };

    //! How many kept root pages stay built while others are shown.
    static constexpr qsizetype keptHidden = 3;

    PageStack(QString org, QWidget *parent = nullptr);
    ~PageStack() override;

    const QString &org() const { return m_org; }
    PageStackModel &model() { return m_model; }
    const PageStackModel &model() const { return m_model; }

    //! What the opened pages and drawers are built from: the snapshot (null while none; it must
    //! stay valid until the next call) and the titles. Call it when either changed: the pages built
    //! from the old ones are built again.
    void setData(const OrgSnapshot *snapshot, PageTitles titles);
    //! The window's delivery window changed: a pushed page that counts by it is built again for the
    //! new one (the root page follows the window on its own).
    void windowChanged();
    //! The window's sidebar selection (sent along when a page is opened elsewhere), the root page's
    //! title and how its page is made. A kept page of the same item is shown again as it is.
    void setRoot(SidebarItem sidebar, QString rootTitle, RootPage root);
    //! The kept root page of `sidebar`, or null while it has not been built.
    QWidget *keptPage(const SidebarItem &sidebar) const;
    //! How "Open in Window" reaches a new window; without it the button is not offered.
    void setOpenElsewhere(std::optional<OpenElsewhereAction> action);
    //! The review item the pages' pull-request menus add.
    void setReviewItem(openelsewhere::ReviewItem review) { m_review = std::move(review); }
    //! The item details, pictures and preferences the item pages draw with; all outlive the stack.
    void setItemStores(DetailStore *details, AvatarCache *avatars, Preferences *preferences);
    //! How pages of issue references are built (it must outlive the stack); null: stand-ins.
    void setIssueViews(const IssueViews *views) { m_issueViews = views; }
    //! The detail pages features registered; null: only the built-in ones.
    void setDetailPages(const DetailPageRegistry *pages) { m_detailPages = pages; }
    void setPersonViews(const PersonViews *views) { m_personViews = views; }
    void setDeliveryTimelines(const DeliveryTimelines *timelines) { m_deliveryTimelines = timelines; }
    //! The hidden items the pages' lists dim and hide (it must outlive the stack); null: no hiding.
    void setHiddenStore(HiddenStore *hidden) { m_hidden = hidden; }
    //! The window's id and team (it must outlive the stack), which the pages of delivery numbers
    //! count in; unset: the user's metrics window and the whole organisation.
    void setWindowScope(QString windowId, const TeamChoice *team)
    {
        m_windowId = std::move(windowId);
        m_team = team;
    }
    //! Builds a pushed page that reads the window's workload (a person's or a repository's), so it
    //! is looked up in what the window shows and follows it; returns null for every other page.
    //! Unset: such pages read the snapshot's whole workload.
    using WorkloadPage = std::function<QWidget *(const DetailSelection &selection,
                                                 std::function<void(const DetailSelection &)> navigate, QWidget *parent)>;
    void setWorkloadPage(WorkloadPage make) { m_workloadPage = std::move(make); }

    //! The title the back button goes back to.
    QString backTitle() const;
    //! The back button's help: "Back to … (Ctrl+[)", with the shortcut as this platform writes it.
    QString backHelp() const;
    //! The breadcrumb bar's entries, the root first; empty at the root.
    QStringList breadcrumbs() const;
    //! The crumb of the path's entry `at`: its page's title, or what it is of the entry before.
    QString crumbTitle(qsizetype at) const;
    //! The page on screen under the drawers.
    QWidget *currentPage() const { return m_page; }
    //! The drawn drawer panels, bottom first (at most four).
    QList<QWidget *> drawerPanels() const;
    //! Whether the snapshot's index of items is there for the drawers to come (the worker's, or
    //! one made when a drawer could not wait).
    bool itemsIndexed() const { return m_items != nullptr; }
    QToolButton *backButton() const { return m_back; }
    //! Whether pages let go of are still being deleted (they go a few widgets a turn).
    bool isLettingGo() const { return !m_teardown.isIdle(); }

Q_SIGNALS:
    //! The path changed (the window keeps it and retitles).
    void pathChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    //! A drawer at least this wide shows an issue's sheet in two columns.
    static constexpr double wideSheetWidth = 900;

    class PageHost;
    //! What a page that is not kept was built for: a root page for a sidebar item, or the last
    //! opened page at a depth, each from one version of the data.
    struct BuiltFor
    {
        std::optional<SidebarItem> root;
        std::optional<DetailSelection> selection;
        int depth = 0;
        quint64 data = 0;
        quint64 window = 0;
        friend bool operator==(const BuiltFor &, const BuiltFor &) = default;
    };

    void modelChanged();
    void render();
    void showPage();
    void renderBar();
    void renderDrawers();
    //! Lets the kept pages beyond keptHidden go, the one shown longest ago first.
    void letGoOfOldPages();
    void layoutDrawers();
    //! Starts indexing the snapshot's items on a worker, for the drawers and pages to come.
    void prepareItems();
    //! The snapshot's items by id: the worker's index when it is done, else made here and kept.
    const SnapshotItems *items();
    QWidget *makeDrawer(int index);
    //! The sheet of the drawer's issue; null when the drawer shows something else or no sheet is
    //! registered.
    QWidget *makeIssueSheet(int index, QWidget *panel);
    //! The issue a drawer showing `selection` gives its sheet: the reference itself, or for an
    //! issue id the synced record's, else the snapshot's open issue's; none for anything else.
    std::optional<IssueReference> drawerIssueReference(const DetailSelection &selection);
    //! The pull request a drawer showing `selection` offers for review: the reference itself, or
    //! for an id the snapshot's open pull request; none for a merged one or anything else.
    std::optional<PullRequestReference> drawerPullRequestReference(const DetailSelection &selection) const;

    QString m_org;
    PageStackModel m_model;
    QList<DetailSelection> m_shownPath;
    const OrgSnapshot *m_snapshot = nullptr;
    DetailStore *m_details = nullptr;
    AvatarCache *m_avatars = nullptr;
    Preferences *m_preferences = nullptr;
    const IssueViews *m_issueViews = nullptr;
    const DetailPageRegistry *m_detailPages = nullptr;
    const PersonViews *m_personViews = nullptr;
    HiddenStore *m_hidden = nullptr;
    QString m_windowId;
    const TeamChoice *m_team = nullptr;
    const DeliveryTimelines *m_deliveryTimelines = nullptr;
    // Goes up with every setData(): pages built from older data are built again.
    quint64 m_dataVersion = 0;
    //! Counts the changes of the delivery window that the page on top was built for.
    quint64 m_windowVersion = 0;
    //! The snapshot's items, indexed once per setData().
    std::shared_ptr<const KeptSnapshotItems> m_items;
    PageTitles m_titles;
    QString m_rootTitle;
    RootPage m_root;
    SidebarItem m_sidebar;
    //! The page last told to the request lanes as the one in front.
    bool m_frontShown = false;
    SidebarItem m_frontSidebar;
    QList<DetailSelection> m_frontPath;
    std::optional<OpenElsewhereAction> m_openElsewhere;
    openelsewhere::ReviewItem m_review;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_bar = nullptr;
    QToolButton *m_back = nullptr;
    QHBoxLayout *m_crumbs = nullptr;
    QStringList m_shownCrumbs;
    QWidget *m_divider = nullptr;
    PageHost *m_host = nullptr;
    QPointer<QWidget> m_page;
    // The kept root pages, by sidebar item, the one shown last at the end; the page built for
    // something else, with what for.
    QList<QPair<SidebarItem, QPointer<QWidget>>> m_kept;
    QPointer<QWidget> m_built;
    BuiltFor m_builtFor;
    WorkloadPage m_workloadPage;
    QWidget *m_drawerLayer = nullptr;
    //! Beside the drawers, under the layer: a click there closes them.
    QPointer<QWidget> m_backdrop;
    QList<QWidget *> m_panels;
    // What the drawers were last drawn from.
    QList<DetailSelection> m_shownDrawers;
    quint64 m_drawersVersion = 0;
    // The pages let go of, deleted over the next turns, in this window.
    SlicedTeardown m_teardown{this};
};
