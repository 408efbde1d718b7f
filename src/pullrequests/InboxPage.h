#pragma once

#include <QDateTime>
#include <QPointer>
#include <QSet>

#include "foundation/Async.h"
#include "pullrequests/Inbox.h"
#include "pullrequests/InboxTableModel.h"
#include "shell/DetailSelection.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AuthStore;
class AvatarCache;
class HeaderColumns;
class QMenu;
class DetailStore;
class FilterSearchField;
class HarnessStore;
class HiddenStore;
class IssueStore;
class OrgConfigStore;
class Preferences;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;
class ReviewBadges;
class SessionStore;
class Workload;

namespace kit {
class Label;
}

//! What waits on the signed-in user in one organisation, as one table in sections: sessions waiting
//! on them, reviews asked of them, their own pull requests, their issues, and on request the issues
//! they opened. A search narrows the rows; "Sections" chooses which show and their order (per
//! organisation). While shown it keeps the issue history and the listed pull requests' checks
//! fresh. Signed out, it says so.
class InboxPage final : public QWidget
{
    Q_OBJECT

public:
    struct Stores
    {
        AuthStore &auth;
        IssueStore &issues;
        OrgConfigStore &configs;
        SessionStore &sessions;
        DetailStore &details;
        Preferences &preferences;
        HiddenStore &hidden;
        //! The harness indexes the plans come from; none: no plans.
        HarnessStore *harnesses = nullptr;
    };
    using Navigate = std::function<void(const DetailSelection &)>;
    //! Starts the issue sync of the organisation; cancelled through the token when the page goes.
    using StartSync = std::function<void(const QString &org, CancellationToken token)>;

    //! `windowId`: the window whose metrics window "Uncategorised investments" covers (empty: the
    //! user's).
    InboxPage(Stores stores, QString org, Navigate navigate, StartSync startSync, QWidget *parent = nullptr,
              QString windowId = {});
    ~InboxPage() override;

    void setWorkload(const Workload &workload);
    //! Brings up the sessions window; unset: a session row opens only its tab.
    void setOpenSessions(std::function<void()> open) { m_openSessions = std::move(open); }
    //! What the table's "Claude" column shows, and what a click on it opens; null: nothing.
    void setReviewBadges(const ReviewBadges *badges);

    InboxTableModel &model() const { return *m_model; }
    QTreeView *table() const { return m_table; }
    FilterSearchField *searchField() const { return m_search; }
    QToolButton *sectionsButton() const { return m_sectionsButton; }
    //! "Not signed in" while nobody is; empty otherwise.
    QString stateTitle() const;
    inbox::SectionChoice sectionChoice() const { return inbox::SectionChoice(m_stores.preferences, m_org); }
    //! The chooser of sections, made on first use.
    QWidget *sectionChooser();
    QListWidget *chooserList() const { return m_chooserList; }
    QPushButton *usualSectionsButton() const { return m_usual; }
    //! Opens the first row of `ids` in section order.
    void openRows(const QSet<QString> &ids);
    //! Adds "Open in New Tab" and "Open in New Window" for a destination; unset: rows have no menu.
    using OpenElsewhere = std::function<void(QMenu &, const DetailSelection &)>;
    void setOpenElsewhere(OpenElsewhere add) { m_openElsewhere = std::move(add); }
    //! The menu of the rows with `ids`: opening the first of them, in section order, elsewhere;
    //! null for a session's row, or ids that name no row.
    std::unique_ptr<QMenu> rowMenu(const QSet<QString> &ids);
    //! The header's columns ("inboxColumns"), which its context menu shows and hides.
    HeaderColumns &headerColumns() const { return *m_headerColumns; }
    //! Where the people's pictures come from; none: placeholders. Not owned.
    void setAvatars(AvatarCache *avatars);
    //! How often the sections' rows were worked out from the stores (a keystroke in the search
    //! only filters the rows at hand).
    int builds() const { return m_builds; }
    //! How often the sections read from the whole issue history were worked out.
    int issueSectionBuilds() const { return m_issueSectionBuilds; }
    //! How often "Your issues" was worked out from the history.
    int assignedIssueBuilds() const { return m_assignedIssueBuilds; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    //! The shown sections, in their order, of the rows at hand, filtered by the search.
    void reassemble();
    void refreshChooser();
    //! Loads the details of the listed pull requests whose checks are not settled.
    void refreshDetails();

    Stores m_stores;
    QString m_org;
    QString m_windowId;
    Navigate m_navigate;
    StartSync m_startSync;
    std::function<void()> m_openSessions;
    OpenElsewhere m_openElsewhere;
    std::shared_ptr<const Workload> m_workload;
    CancellationToken m_sync;
    bool m_synced = false;
    QStringList m_detailKey;
    //! The detail loads of m_detailKey's list, cancelled when the list changes or the page hides.
    CancellationToken m_detailLoads;
    //! The pull requests listed at the last rebuild, whose details' checks the rows show.
    QSet<QString> m_listedPulls;
    struct ListedPull
    {
        QString id;
        QDateTime updatedAt;
        bool unsettled = false;
    };
    //! The same, in the table's order, for refreshDetails().
    QList<ListedPull> m_detailsWanted;
    //! Each section's rows as last worked out, and when.
    std::array<QList<InboxRow>, 7> m_rows;
    //! The two sections read from the whole issue history (opened by the viewer, uncategorised),
    //! kept while their inputs stay the same: a session's or a pull request's change costs no pass
    //! over every issue.
    struct IssueRows
    {
        const void *history = nullptr;
        quint64 issuesRevision = 0;
        quint64 configRevision = 0;
        QSet<QString> hidden;
        QString viewer;
        //! The minute the metrics window started in.
        QDateTime windowStart;
        QList<InboxRow> opened;
        QList<InboxRow> uncategorised;
        //! Which of the two were worked out: only the sections that show are.
        bool hasOpened = false;
        bool hasUncategorised = false;
    };
    std::optional<IssueRows> m_issueRows;
    //! "Your issues" as last worked out from the history, kept likewise: the page's first workload,
    //! a session's or a pull request's change costs no pass over every issue.
    struct AssignedRows
    {
        const void *history = nullptr;
        quint64 issuesRevision = 0;
        quint64 configRevision = 0;
        QString viewer;
        //! The minute their times in status were worked out in.
        QDateTime minute;
        QList<InboxRow> rows;
    };
    std::optional<AssignedRows> m_assignedRows;
    int m_assignedIssueBuilds = 0;
    QDateTime m_builtAt;
    int m_builds = 0;
    int m_issueSectionBuilds = 0;

    QStackedWidget *m_states = nullptr;
    FilterSearchField *m_search = nullptr;
    QToolButton *m_sectionsButton = nullptr;
    QTreeView *m_table = nullptr;
    InboxTableModel *m_model = nullptr;
    HeaderColumns *m_headerColumns = nullptr;
    QWidget *m_chooser = nullptr;
    QListWidget *m_chooserList = nullptr;
    QPushButton *m_usual = nullptr;
    bool m_refreshingChooser = false;
    QPointer<const ReviewBadges> m_badges;
};
