#pragma once

#include "stats/DrillContent.h"
#include "stats/PullRequestTimeline.h"

#include "foundation/Async.h"

#include <QAbstractListModel>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AvatarCache;
class DetailStore;
class FactsGrid;
class HiddenStore;
class QMenu;
class QListView;

namespace kit {
class Label;
}

//! A drill column's rows and section headers as one list.
class DrillRowsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    //! LinkRole: the row is a link to a page rather than an item (a person's current work).
    //! TitleRole and CountRole: a section header's title and the number of rows under it.
    //! BelowRole: the line beneath the caption, empty for none; BelowNameRole: the name it starts
    //! with, empty for none.
    enum Role {
        CaptionRole = Qt::UserRole + 1, ValueRole, HeaderRole, HiddenRole, LinkRole, TitleRole, CountRole, BelowRole,
        BelowNameRole
    };

    using QAbstractListModel::QAbstractListModel;
    void setContent(const drills::Content &content);
    //! Hidden items stay listed, dimmed; null: nothing is hidden.
    void setHidden(const HiddenStore *hidden);

    //! The row at a list position; null for a section header.
    const drills::Row *rowAt(int position) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    //! The rows under the header at a list position that are not hidden.
    qsizetype shownCount(int headerPosition) const;

    struct Item
    {
        std::optional<QString> header;
        qsizetype count = 0;
        drills::Row row;
    };
    QList<Item> m_items;
    const HiddenStore *m_hidden = nullptr;
};

//! The list behind one delivery number: its heading and help, then its sections; choosing a row
//! opens what it leads to (a pull request, an issue, a person) in the next column.
class MetricColumn final : public QWidget
{
    Q_OBJECT
public:
    MetricColumn(AvatarCache &avatars, std::function<void(const drills::Row &)> choose, QWidget *parent = nullptr);

    //! Lets the rows of items be hidden and unhidden from their menu ("Hide", "Unhide", "Open on
    //! GitHub"); a hidden item stays in its list, dimmed.
    void setHiddenStore(HiddenStore *hidden);
    //! Adds more items to a row's context menu (an issue's category menu), after its own.
    void setMenuExtension(std::function<void(QMenu &menu, const drills::Row &row)> extend) { m_extendMenu = std::move(extend); }
    //! Puts the items that open a row's page in a new tab or window at the top of its menu.
    void setOpenElsewhere(std::function<void(QMenu &menu, const DetailSelection &destination)> add) { m_openElsewhere = std::move(add); }
    //! The menu of the row at a list position; null for a header or a row that is no item.
    std::unique_ptr<QMenu> menuFor(int position);

    void setContent(drills::Content content);
    const drills::Content &content() const { return m_content; }
    DrillRowsModel &model() { return m_model; }
    QListView *list() const { return m_list; }

private:
    drills::Content m_content;
    DrillRowsModel m_model;
    kit::Label *m_title = nullptr;
    kit::Label *m_help = nullptr;
    QListView *m_list = nullptr;
    std::function<void(const drills::Row &)> m_choose;
    std::function<void(QMenu &, const drills::Row &)> m_extendMenu;
    std::function<void(QMenu &, const DetailSelection &)> m_openElsewhere;
    HiddenStore *m_hiddenStore = nullptr;
};

//! A merged pull request's stage timeline: its cycle time, its events with each stage's length,
//! the notice where no review came before the merge, and what became of each review request.
class TimelineSection final : public QWidget
{
    Q_OBJECT
public:
    TimelineSection(const MetricPullRequest &pr, const std::optional<NameSet> &reposWithoutReview, QWidget *parent = nullptr);

    const QList<timeline::Row> &rows() const { return m_rows; }
    QStringList requestLines() const { return m_requests; }

private:
    QList<timeline::Row> m_rows;
    QStringList m_requests;
};

//! One merged pull request the snapshot does not hold: its header, author, reviewers and size, its
//! timeline, and its description and comments, loaded from the detail store when shown.
class MetricPullRequestColumn final : public QWidget
{
    Q_OBJECT
public:
    MetricPullRequestColumn(const MetricPullRequest &pr, const std::optional<NameSet> &reposWithoutReview,
                            DetailStore &details, AvatarCache &avatars, std::function<void(const QString &login)> openPerson,
                            QWidget *parent = nullptr);
    //! Lets its detail load go: nobody is left to show the answer.
    ~MetricPullRequestColumn() override;

    //! Whether its detail load is under way (a load let go counts until it has ended).
    bool isLoading() const { return m_loading; }

    TimelineSection *timeline() const { return m_timeline; }
    const MetricPullRequest &pullRequest() const { return m_pr; }
    //! The author, reviewers and size rows.
    FactsGrid *facts() const { return m_facts; }

protected:
    //! Loads the detail while the column is on screen: from each show until it is hidden.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> loadDetail();

    MetricPullRequest m_pr;
    DetailStore &m_details;
    TimelineSection *m_timeline = nullptr;
    FactsGrid *m_facts = nullptr;
    CancellationToken m_load;
    bool m_loading = false;
};
