#pragma once

#include "shell/DetailSelection.h"
#include "shell/Registries.h"
#include "foundation/Async.h"
#include "issues/OpenIssuesModel.h"
#include "ui/RowList.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class Shell;
class AvatarCache;
class ItemRowDelegate;
struct ItemRowContent;
class IssueFilterBar;
class QListView;
class QMenu;

namespace kit {
class Label;
}

//! The rows of a list of issues: a selected row is filled with the selection colour under its content.
class IssueListDelegate : public RowDelegate
{
    Q_OBJECT

public:
    using RowDelegate::RowDelegate;

protected:
    bool paintsSelection() const override { return true; }
};

//! The painted row of one issue, as the shared row of issues: its state pill and title, then the
//! repository and number, author, "· opened" or "· closed" and how long ago, its linked pull
//! requests counted beside their symbol, and its first labels; every assignee's picture.
class IssueRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    IssueRowDelegate(QAbstractItemView *view, AvatarCache &avatars, std::function<std::optional<QUrl>(const QString &)> avatarOf);

    //! What the row of `index` shows.
    ItemRowContent content(const QModelIndex &index) const;
    //! The texts the row of `index` paints in `rowRect`, left to right, the people last, each help
    //! text after its part in brackets.
    QStringList texts(const QRect &rowRect, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    ItemRowDelegate *m_shared;
    std::function<std::optional<QUrl>(const QString &)> m_avatarOf;
};

//! The "All issues" page: the filter bar over the organisation's synced issues, a count, and the
//! list; choosing an issue opens it beside the page. Coming into view it asks for the issue sync.
class OpenIssuesPage final : public QWidget
{
    Q_OBJECT

public:
    //! Starts the issue sync of an organisation for the given number of days back (the window's
    //! metrics window and the period before it); the page cancels `token` when it goes.
    using StartSync = std::function<void(const QString &org, int days, CancellationToken token)>;
    using Navigate = std::function<void(const DetailSelection &)>;

    OpenIssuesPage(Shell &context, const QString &org, std::optional<WindowState> window, Navigate navigate,
                   StartSync startSync, QWidget *parent = nullptr);
    //! The same from the stores themselves (tests).
    OpenIssuesPage(IssueStore &issues, OrgConfigStore &configs, HiddenStore &hidden, OrgStore &orgs, AuthStore &auth,
                   Preferences &preferences, AvatarCache &avatars, const QString &org,
                   std::optional<WindowState> window, Navigate navigate, StartSync startSync,
                   QWidget *parent = nullptr);
    ~OpenIssuesPage() override;

    OpenIssuesModel &model() const { return *m_model; }
    IssueFilterBar *filterBar() const { return m_bar; }
    QListView *list() const { return m_list; }
    IssueRowDelegate *delegate() const { return m_delegate; }
    //! The row's context menu: "Hide" or "Unhide", then "Open on GitHub"; null off the rows.
    std::unique_ptr<QMenu> menuFor(const QModelIndex &index);
    //! Replaces how web addresses are opened (tests).
    void setUrlOpener(std::function<void(const QUrl &)> open) { m_openUrl = std::move(open); }
    //! Adds "Open in New Tab" and "Open in New Window" to a row's menu; unset: none.
    void setOpenElsewhere(std::function<void(QMenu &menu, const DetailSelection &destination)> add)
    {
        m_openElsewhere = std::move(add);
    }
    QString headerText() const;
    QString emptyText() const;
    QString footerText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void resultChanged();
    void open(const QModelIndex &index);

    Preferences &m_preferences;
    //! The window whose metrics window sizes the sync; empty: the user's.
    QString m_windowId;
    OrgStore &m_orgs;
    HiddenStore &m_hidden;
    std::function<void(const QUrl &)> m_openUrl;
    std::function<void(QMenu &menu, const DetailSelection &destination)> m_openElsewhere;
    QString m_org;
    Navigate m_navigate;
    StartSync m_startSync;
    bool m_syncStarted = false;
    CancellationToken m_sync;

    OpenIssuesModel *m_model = nullptr;
    IssueFilterBar *m_bar = nullptr;
    kit::Label *m_header = nullptr;
    kit::Label *m_empty = nullptr;
    QListView *m_list = nullptr;
    IssueRowDelegate *m_delegate = nullptr;
    kit::Label *m_footer = nullptr;
    //! The assignees' picture addresses, by login, as the snapshot of this revision gives them.
    QHash<QString, std::optional<QUrl>> m_avatarUrls;
    quint64 m_avatarsRevision = 0;
};

namespace issueviews {

//! Registers the issues page (the "All issues" list) with the window's pages; it starts the
//! organisation's issue sync when it comes into view.
void registerPages(Shell &context);

} // namespace issueviews
