#pragma once

#include <QPointer>

#include "pullrequests/PullRequestFilters.h"
#include "pullrequests/PullRequestSearchIndex.h"
#include "pullrequests/PullRequestTable.h"
#include "shell/DetailSelection.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AuthStore;
class AvatarCache;
class HeaderColumns;
class FilterMenu;
class FilterSearchField;
class HiddenStore;
class QButtonGroup;
class QAbstractButton;
class QMenu;
class QStackedWidget;
class QTreeView;
class QVBoxLayout;
class ReviewBadges;
class Workload;

namespace kit {
class Label;
class LinkButton;
} // namespace kit

//! The organisation's open and recently merged pull requests: the filter bar (search, the author,
//! reviewer, status and repository menus with their counts, "Clear All", the Open/Merged/All
//! switch) over a sortable table in sections, or a sentence when nothing is listed. Choosing one
//! row shows it in the page stack; a row's menu opens it elsewhere, hides it or opens it on GitHub.
class PullRequestsPage final : public QWidget
{
    Q_OBJECT

public:
    using Navigate = std::function<void(const DetailSelection &)>;
    //! Adds "Open in New Tab" and "Open in New Window" for a destination; unset: none.
    using OpenElsewhere = std::function<void(QMenu &, const DetailSelection &)>;
    //! The columns' stored customisation ("pullRequestColumns"), read and written.
    struct Columns
    {
        std::function<QByteArray()> read;
        std::function<void(const QByteArray &)> write;
    };

    PullRequestsPage(AuthStore &auth, HiddenStore &hidden, StoredPullRequestFilters stored, Columns columns,
                     Navigate navigate, QWidget *parent = nullptr);
    ~PullRequestsPage() override;

    //! Shows the workload's pull requests (it is kept while shown).
    void setWorkload(const Workload &workload);
    void setUrlOpener(std::function<void(const QUrl &)> open) { m_openUrl = std::move(open); }
    void setOpenElsewhere(OpenElsewhere add) { m_openElsewhere = std::move(add); }
    //! What the table's "Claude" column shows for a pull request, and what a click on it opens;
    //! null: nothing. Not owned.
    void setReviewBadges(const ReviewBadges *badges);

    PullRequestFilters filters() const { return m_stored.filters(); }
    //! Stores `filters` and shows what they list.
    void applyFilters(const PullRequestFilters &filters);

    PullRequestTableModel &model() const { return *m_model; }
    QTreeView *table() const { return m_table; }
    FilterSearchField *searchField() const { return m_search; }
    FilterMenu *menu(PullRequestFilters::Key key) const { return m_menus[size_t(key)]; }
    kit::LinkButton *clearAllButton() const { return m_clearAll; }
    QAbstractButton *stateButton(PullRequestFilters::State state) const;
    //! "No pull requests", "No pull requests match", or empty while the table shows.
    QString emptyTitle() const;
    //! The menu of the rows with `ids` (the clicked row, or the selection it is part of).
    std::unique_ptr<QMenu> menuFor(const QSet<QString> &ids);
    //! The columns shown, in order.
    QList<pullrequesttable::Column> shownColumns() const;
    //! Shows `columns` in that order and stores the choice.
    void setShownColumns(const QList<pullrequesttable::Column> &columns);
    //! The header's columns, which its context menu shows and hides.
    HeaderColumns &headerColumns() const { return *m_headerColumns; }
    //! Where the people's pictures come from; none: placeholders. Not owned.
    void setAvatars(AvatarCache *avatars);
    //! The notices above the table of lists GitHub's search returned cut short ("Showing 1,000 of
    //! 1,501 open pull requests. GitHub's search returns at most 1,000 at
    //! once."); empty when none is.
    QStringList searchNotices() const { return m_shownNotices; }

private:
    void rebuild();
    void refreshBar(const PullRequestTableContent &content, const PullRequestFilters &filters);
    void selectionChanged();
    void showSearchNotices(const QStringList &notices);

    AuthStore &m_auth;
    HiddenStore &m_hidden;
    StoredPullRequestFilters m_stored;
    Columns m_columns;
    Navigate m_navigate;
    OpenElsewhere m_openElsewhere;
    std::function<void(const QUrl &)> m_openUrl;
    QPointer<const ReviewBadges> m_badges;
    std::shared_ptr<const Workload> m_workload;
    //! The workload's pull requests' searched texts and order, made again as it changes.
    PullRequestSearchIndex m_index;

    FilterSearchField *m_search = nullptr;
    std::array<FilterMenu *, 4> m_menus{};
    kit::LinkButton *m_clearAll = nullptr;
    QButtonGroup *m_states = nullptr;
    QVBoxLayout *m_notices = nullptr;
    QStringList m_shownNotices;
    QStackedWidget *m_body = nullptr;
    QTreeView *m_table = nullptr;
    kit::Label *m_empty = nullptr;
    PullRequestTableModel *m_model = nullptr;
    HeaderColumns *m_headerColumns = nullptr;
    bool m_restoringSelection = false;
};
