#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "app/SidebarRows.h"
#include "storage/SyncRefresh.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AvatarCache;

class AuthStore;
class OrgConfigStore;
class OrgStore;
class Preferences;
class QMenu;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class QTreeView;
class SidebarFooter;
class SidebarModel;
class SidebarRowDelegate;
class SyncActivity;
class SyncFooter;

//! The left column of a main window: every page of the window's organisation in sections, with
//! counts beside the pages that have something waiting, the organisation's people by team, its
//! repositories with work in flight, boards, saved field views and harness document kinds; below
//! the list the sync footer and the sidebar footer with the organisation switcher.
//!
//! The rows are worked out once whenever one of their inputs changes (the stores, the expansion
//! preferences, the window's organisation) and kept until the next change; painting only reads
//! them. Choosing a row reports its selection; the window owns it and hands it back.
class OrgSidebar final : public QWidget
{
    Q_OBJECT

public:
    using OpenUrl = std::function<void(const QUrl &)>;
    //! The list's data of a row whose symbol has a size of its own: that size in points.
    static constexpr int SymbolSizeRole = Qt::UserRole + 2;
    //! The list's data of a row cut otherwise than in its middle: its `Qt::TextElideMode`.
    static constexpr int ElideRole = Qt::UserRole + 3;

    OrgSidebar(OrgStore &orgs, OrgConfigStore &configs, AuthStore &auth, SyncActivity &activity,
               ManualRefresh &refresh, SidebarSources &sources, AvatarCache &avatars, Preferences &preferences,
               QWidget *parent = nullptr);
    ~OrgSidebar() override;

    //! The window's organisation; empty for none.
    const QString &selectedOrg() const { return m_selectedOrg; }
    void setSelectedOrg(const QString &login);
    const std::optional<SidebarItem> &selection() const { return m_selection; }
    //! Marks the row of `selection` (none: nothing) without reporting it.
    void setSelection(const std::optional<SidebarItem> &selection);
    //! The window's open-elsewhere action for the rows' context menus.
    void setOpenElsewhere(std::optional<OpenElsewhereAction> action);
    //! Puts `row` at the foot of the sidebar, above the sync footer (after the rows added before);
    //! `followOrg` hands it the window's organisation now and at each change.
    void addFootRow(QWidget *row, std::function<void(const QString &)> followOrg);
    //! Where the person and repository menus open GitHub pages (tests).
    void setOpenUrl(OpenUrl openUrl) { m_openUrl = std::move(openUrl); }

    //! Letters typed on the list mark the row they find at once and open it once they pause this
    //! long (or at Return).
    static constexpr int typeAheadPauseMs = 250;

    //! The rows as they stand.
    const QList<SidebarRow> &rows() const { return m_rows; }
    QTreeView *list() const { return m_list; }
    //! A row's text as the list last drew it, cut to its width or whole; empty before it is drawn.
    QString drawnText(const QModelIndex &index) const;
    //! The list row of a selection, or an invalid index.
    QModelIndex indexOf(const SidebarItem &item) const;
    //! The row behind a list index, or null.
    const SidebarRow *rowAt(const QModelIndex &index) const;
    //! The context menu of a list row (the caller owns it); null when the row has none.
    QMenu *contextMenu(const QModelIndex &index);
    //! The width of the counts column: its widest count over every row.
    int countsWidth() const;
    SidebarFooter *footer() const { return m_footer; }
    //! Null while no organisation is selected.
    SyncFooter *syncFooter() const { return m_syncFooter; }
    //! The window's metrics window code, which the sync footer's refresh asks for (now and for a
    //! footer made later).
    void setWindowDays(int windowDays);

    //! Adds a copy of the view named "<name> copy" at the end of the organisation's field views.
    void duplicateFieldView(const FieldView &view);
    //! Removes the view; when it is the selection, the selection moves to the Views page first.
    void deleteFieldView(const QUuid &id);
    //! Opens or closes a team group and stores the open ids.
    void setTeamExpanded(const QString &id, bool open);

    //! Works the rows out again from the stores.
    void reload();
    //! While held, a reload or a new mark of the selection waits; released, the rows are worked
    //! out once for all that changed meanwhile. A window holds it while it builds its page, so
    //! that the counts it shows can be worked out on a worker at the same time.
    void holdReloads(bool held);

Q_SIGNALS:
    void selectedOrgChanged(const QString &login);
    //! The user chose a row (or the footer's gear, or a deletion moved the selection).
    void selectionChanged(const SidebarItem &item);
    //! The account menu's "Settings".
    void settingsWindowRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    //! Opens the row the letters typed last found, if any.
    void chooseTypedRow();
    SidebarInput readInput() const;
    void rebuildModel();
    //! `shown`: the row is on screen once its list is (every group above it is open).
    void appendRow(QStandardItem *parent, const SidebarRow &row, bool shown);
    //! Makes the rows of a closed group, which the list opens or someone looks for.
    void fillGroup(QStandardItem *item, const SidebarRow &row);
    //! The size of the box the list draws a row's icon in.
    QSize iconBox() const;
    void applyExpansion(const QModelIndex &parent);
    void markSelection();
    void expansionChanged(const QModelIndex &index, bool open);
    void choose(const SidebarItem &item);
    void syncFooterFor(const QString &org);
    void preferenceChanged(const QString &key);
    void avatarLoaded(const QUrl &url, const QImage &image);
    //! The person's picture cut round for the list's icon box, kept per address.
    QIcon pictureIcon(const QUrl &url, const QImage &image);
    //! The list draws the row at `index`: it is on screen.
    void rowDrawn(const QModelIndex &index);
    void loadDrawnAvatars();

    OrgStore &m_orgs;
    OrgConfigStore &m_configs;
    AuthStore &m_auth;
    SyncActivity &m_activity;
    ManualRefresh &m_refresh;
    SidebarSources &m_sources;
    Preferences &m_preferences;
    AvatarCache &m_avatars;
    OpenUrl m_openUrl;

    QString m_selectedOrg;
    std::optional<SidebarItem> m_selection;
    std::optional<OpenElsewhereAction> m_openElsewhere;

    SidebarInput m_input;
    QList<SidebarRow> m_rows;
    //! The rows behind the model's items, by the number each item carries.
    QList<const SidebarRow *> m_rowOf;
    //! The title item of each of those rows, by the same number.
    QList<QStandardItem *> m_itemOf;
    //! Person items waiting for their picture.
    QMultiHash<QUrl, QStandardItem *> m_waitingAvatars;
    //! The picture of each of those, by the number its items carry.
    QHash<int, QUrl> m_avatarOf;
    //! The pictures this build of the list has asked for, and those to ask for on the next turn.
    QSet<QUrl> m_askedAvatars;
    struct KeptPicture
    {
        qint64 image = 0;
        QIcon icon;
    };
    QHash<QUrl, KeptPicture> m_pictureIcons;
    QList<QUrl> m_avatarsToLoad;
    bool m_building = false;
    bool m_held = false;
    bool m_reloadWanted = false;
    bool m_markWanted = false;
    //! A letter is being looked up on the list, and the row it found, whose page is still to open.
    bool m_typingAhead = false;
    std::optional<SidebarItem> m_typedRow;
    QTimer *m_typeAhead = nullptr;

    QTreeView *m_list = nullptr;
    SidebarRowDelegate *m_delegate = nullptr;
    SidebarModel *m_model = nullptr;
    QWidget *m_bottom = nullptr;
    SyncFooter *m_syncFooter = nullptr;
    int m_windowDays = ManualRefresh::defaultWindowDays;
    QList<std::function<void(const QString &)>> m_footRows;
    SidebarFooter *m_footer = nullptr;
};
