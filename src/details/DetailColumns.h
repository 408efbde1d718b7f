#pragma once

#include "details/DetailRows.h"
#include "details/PersonWork.h"
#include "details/SnapshotItems.h"
#include "details/DetailViews.h"
#include "foundation/Async.h"

#include <QScrollArea>
#include <QStyledItemDelegate>

#include <QHash>

#include <functional>
#include <memory>

class AvatarCache;
class DetailStore;
class HiddenStore;
class ItemRowDelegate;
class ItemSection;
class Workload;
struct ItemRowContent;
class Preferences;
class QMenu;
class QVBoxLayout;
class RowListView;

//! What a detail column is given besides its item: the detail store and the pictures, the action
//! that opens the next page, and the one that opens GitHub.
struct ColumnEnvironment
{
    DetailStore &details;
    AvatarCache &avatars;
    detailviews::Navigate navigate;
    detailviews::UrlOpener openUrl = detailviews::systemOpener();
    //! The organisation whose pages show the column; empty outside them.
    QString org {};
    //! Where the person column keeps its choices; required by it, unused by the other columns.
    Preferences *preferences = nullptr;
    //! The hidden items the lists of issues and pull requests dim and hide; null: nothing is hidden
    //! and their rows offer no hiding.
    HiddenStore *hidden = nullptr;
    //! Puts the items that open `destination` in another tab or window at the top of a row's
    //! context menu; unset where the window offers no such action.
    std::function<void(QMenu &menu, const DetailSelection &destination)> openElsewhere {};
    //! The person column's dates sections (its time-off details) for a person of `org`; unset:
    //! the details show the person alone.
    std::function<QWidget *(const QString &org, const Person &person, QWidget *parent)> personDates {};
    //! Adds what a person's menu offers ("Dates and Time Off") to `menu`, over `parent`; unset:
    //! the person column offers no menu.
    std::function<void(QMenu &menu, const QString &org, const Person &person, QWidget *parent)> personMenu {};
    //! The stage timeline of the merged pull request `id` from the window's delivery numbers, shown
    //! while they hold a record of it; unset: the pull request column shows none.
    std::function<QWidget *(const QString &id, QWidget *parent)> deliveryTimeline {};
    //! A person's time-off calendar or leave report (by part) over `parent`; unset: none.
    std::function<QWidget *(const QString &org, const Person &person, personwork::TimeOffPart part, QWidget *parent)>
        personTimeOff {};
};

//! Paints a row of a detail column's list: an item the snapshot holds as the shared row of issues
//! and pull requests; an outside item as its symbol in its colour, the title with its line beneath,
//! and the arrow that says it opens GitHub.
class DetailRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    //! `shared` gives the shared row of an index, or null for an outside item.
    DetailRowDelegate(QAbstractItemView *view, AvatarCache &avatars,
                      std::function<const ItemRowContent *(const QModelIndex &)> shared);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    //! The shared row's painted parts of `index` in `rowRect`; empty for an outside item.
    QList<QString> sharedTexts(const QRect &rowRect, const QModelIndex &index) const;

protected:
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    ItemRowDelegate *m_shared;
    std::function<const ItemRowContent *(const QModelIndex &)> m_content;
};

//! One section of a detail column: its heading with the number of rows, and the rows as a list
//! over a DetailRowsModel. An item the snapshot holds shows as the shared row of issues and pull
//! requests and opens its page; an outside item opens on GitHub.
class DetailSection final : public QWidget
{
    Q_OBJECT
public:
    //! `shared`: the shared row of each item the snapshot holds, by node id.
    DetailSection(const QString &title, QList<DetailRow> rows, QHash<QString, ItemRowContent> shared,
                  const ColumnEnvironment &environment, QWidget *parent = nullptr);
    ~DetailSection() override;

    SectionHeader *header() const { return m_header; }
    DetailRowsModel *model() const { return m_model; }
    RowListView *view() const { return m_view; }
    DetailRowDelegate *delegate() const { return m_delegate; }
    //! The shared row of the row at `index`; null for an outside item.
    const ItemRowContent *sharedRow(const QModelIndex &index) const;
    //! What choosing the row does: opens its page, or the item on GitHub.
    void activate(const QModelIndex &index);

private:
    SectionHeader *m_header;
    DetailRowsModel *m_model;
    RowListView *m_view;
    DetailRowDelegate *m_delegate = nullptr;
    std::unique_ptr<QHash<QString, ItemRowContent>> m_shared;
    detailviews::Navigate m_navigate;
    detailviews::UrlOpener m_openUrl;
};

//! The scrolling column of one item: a list of blocks and sections, top to bottom. Its object
//! name is "detailPage" and its "selectionTitle" property what it shows.
class DetailColumn : public QScrollArea
{
    Q_OBJECT
public:
    DetailColumn(const QString &title, QWidget *parent);
    ~DetailColumn() override;

protected:
    QVBoxLayout *content() const { return m_content; }
    //! Ends the column: what follows the last block is empty space.
    void finish();
    //! From now on, whenever the column comes on screen it asks the store for the item's detail,
    //! and whenever it leaves the screen it cancels that.
    void loadWhenShown(DetailStore &store, QString id, std::optional<QDateTime> knownUpdate);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    //! Home, End and Space as a page takes them.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QVBoxLayout *m_content;
    DetailStore *m_store = nullptr;
    QString m_loadID;
    std::optional<QDateTime> m_knownUpdate;
    std::optional<CancellationToken> m_loading;
};

//! The column of an open issue of the snapshot: its header and labels, who and when, the pull
//! requests linked to it, and its description and comments.
class IssueColumn final : public DetailColumn
{
    Q_OBJECT
public:
    IssueColumn(const Issue &issue, const SnapshotItems &items, const ColumnEnvironment &environment,
                QWidget *parent = nullptr);

    ItemHeader *header() const { return m_header; }
    //! The labels' row; null for an issue without labels.
    QWidget *labels() const { return m_labels; }
    FactsGrid *facts() const { return m_facts; }
    DetailSection *linkedPullRequests() const { return m_linked; }
    DescriptionSections *description() const { return m_description; }

private:
    ItemHeader *m_header;
    QWidget *m_labels = nullptr;
    FactsGrid *m_facts;
    DetailSection *m_linked;
    DescriptionSections *m_description;
};

//! The column of a pull request of the snapshot: its header with its status, its people, branches,
//! checks, size and dates, the issues it is linked to, and its description and comments. The
//! branch and checks rows follow the detail store.
class PullRequestColumn final : public DetailColumn
{
    Q_OBJECT
public:
    PullRequestColumn(const PullRequest &pull, const SnapshotItems &items, const ColumnEnvironment &environment,
                      QWidget *parent = nullptr);

    ItemHeader *header() const { return m_header; }
    FactsGrid *facts() const { return m_facts; }
    DetailSection *linkedIssues() const { return m_linked; }
    DescriptionSections *description() const { return m_description; }
    //! Where the merged pull request's stage timeline from the delivery numbers stands; null for a
    //! pull request that is not merged, or where no numbers are kept.
    QWidget *deliveryTimeline() const { return m_timeline; }

private:
    //! The facts grid, made once; the rows the detail fills follow it in place.
    void buildFacts();
    void showDetailFacts();

    PullRequest m_pull;
    ColumnEnvironment m_environment;
    ItemHeader *m_header;
    QVBoxLayout *m_factsHolder;
    FactsGrid *m_facts = nullptr;
    DetailSection *m_linked;
    DescriptionSections *m_description;
    QWidget *m_timeline = nullptr;
    //! The places of the Branch and Checks rows, and what they show.
    int m_branchSlot = -1;
    int m_checksSlot = -1;
    std::optional<QString> m_shownBranch;
    std::optional<ItemDetail::CheckState> m_shownChecks;
};

//! The column of one repository of a workload: its name with a link to GitHub, and its open
//! pull requests, issues and the pull requests merged in the look-back window.
class RepositoryColumn final : public DetailColumn
{
    Q_OBJECT
public:
    //! The issues count the pull requests `workload` links to them.
    RepositoryColumn(const RepositoryItems &repository, const Workload &workload, const ColumnEnvironment &environment,
                     QWidget *parent = nullptr);

    kit::Label *shortName() const { return m_shortName; }
    kit::Label *fullName() const { return m_fullName; }
    //! Null when the name forms no address.
    kit::LinkButton *openButton() const { return m_open; }
    ItemSection *openPullRequests() const { return m_openPulls; }
    ItemSection *issues() const { return m_issues; }
    ItemSection *mergedPullRequests() const { return m_merged; }

private:
    kit::Label *m_shortName;
    kit::Label *m_fullName;
    kit::LinkButton *m_open = nullptr;
    ItemSection *m_openPulls;
    ItemSection *m_issues;
    ItemSection *m_merged;
};
