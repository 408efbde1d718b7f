#pragma once

#include "actions/ActionsPages.h"
#include "shell/Navigation.h"
#include "stats/StatsCells.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class LazyColumn;
class QLabel;
class QMenu;
class QPushButton;
class StatsTable;

//! The CI page's workflows, a table per repository under a header that folds it away (its name,
//! how many workflows and runs, how many are red, and a link to its page). The tables share one bar
//! scale and one sort, so a sort reorders every group and never moves a group; every group starts
//! unfolded. A group's header and table are made as they come near sight (a large organisation has
//! a group per repository, most of them far down the page), or when asked for.
class WorkflowGroups final : public QWidget
{
    Q_OBJECT

public:
    //! Adds the page's own items (open on GitHub, leave out of the stats) to a row's menu, or to a
    //! header's when the workflow key is empty.
    using FillMenu = std::function<void(QMenu &menu, const QString &repo, const QString &workflowKey)>;

    WorkflowGroups(std::function<void(const DetailSelection &)> navigate,
                   std::optional<OpenElsewhereAction> openElsewhere, FillMenu fillMenu = {}, QWidget *parent = nullptr);

    void setContent(const QList<WorkflowStats> &workflows, bool hasPrevious);

    //! The repositories ("owner/name") in the order shown.
    QStringList repositories() const;
    //! A repository's table and header, made now when they were not; null for a repository not shown.
    StatsTable *table(const QString &repo);
    QPushButton *header(const QString &repo);
    //! How many groups are made.
    qsizetype madeCount() const;
    bool isCollapsed(const QString &repo) const { return m_collapsed.contains(repo); }
    void toggle(const QString &repo);
    const std::optional<StatsSort> &sort() const { return m_sort; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Made
    {
        QWidget *box = nullptr;
        QPushButton *header = nullptr;
        StatsTable *table = nullptr;
    };
    //! The group at `index` of those shown: its header over its table.
    QWidget *makeGroup(qsizetype index, QWidget *parent);
    QPushButton *makeHeader(const workflowgroups::Group &group, QWidget *parent);
    //! A repository's table, its clicks, menus and sort wired.
    StatsTable *makeTable(const QString &repo, QWidget *parent);
    //! The room a group takes before it is made, at the width the groups have now.
    int expectedHeight(const workflowgroups::Group &group);
    //! Whether a table as wide as the groups shows a bar under it.
    bool tablesScroll() const;
    void drawChevron(QLabel *chevron, bool open) const;
    //! Shows or hides a group's table in a short animation.
    void fold(StatsTable *table, bool open);
    //! The group of `repo`, made now when it was not.
    const Made *made(const QString &repo);

    std::function<void(const DetailSelection &)> m_navigate;
    std::optional<OpenElsewhereAction> m_openElsewhere;
    FillMenu m_fillMenu;
    LazyColumn *m_column = nullptr;
    QList<workflowgroups::Group> m_groups;
    bool m_hasPrevious = false;
    //! The bars' one scale, for the tables made later.
    BarScale m_scale;
    //! A header's height, measured once.
    std::optional<int> m_headerHeight;
    //! Whether the rooms held count a bar under each table.
    bool m_roomsScroll = false;
    QHash<QString, Made> m_made;
    QSet<QString> m_collapsed;
    std::optional<StatsSort> m_sort;
};
