#pragma once

#include "actions/ActionsPages.h"
#include "shell/Navigation.h"
#include "stats/StatsCells.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class StatsTable;

//! The CI page's workflows, a table per repository under a header that folds it away (its name,
//! how many workflows and runs, how many are red, and a link to its page). The tables share one bar
//! scale and one sort, so a sort reorders every group and never moves a group; every group starts
//! unfolded.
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
    StatsTable *table(const QString &repo) const { return m_tables.value(repo); }
    QPushButton *header(const QString &repo) const { return m_headers.value(repo); }
    bool isCollapsed(const QString &repo) const { return m_collapsed.contains(repo); }
    void toggle(const QString &repo);
    const std::optional<StatsSort> &sort() const { return m_sort; }

private:
    QPushButton *makeHeader(const workflowgroups::Group &group);
    //! A repository's table, its clicks, menus and sort wired.
    StatsTable *makeTable(const QString &repo);
    void drawChevron(QLabel *chevron, bool open) const;

    std::function<void(const DetailSelection &)> m_navigate;
    std::optional<OpenElsewhereAction> m_openElsewhere;
    FillMenu m_fillMenu;
    QVBoxLayout *m_column = nullptr;
    QList<workflowgroups::Group> m_groups;
    bool m_hasPrevious = false;
    QHash<QString, StatsTable *> m_tables;
    QHash<QString, QPushButton *> m_headers;
    QSet<QString> m_collapsed;
    std::optional<StatsSort> m_sort;
};
