#pragma once

#include "foundation/Describe.h"
#include "shell/DetailSelection.h"
#include "shell/Id.h"
#include "shell/PageTitles.h"

#include <QHashFunctions>
#include <QString>

struct ActionsHistory;

//! The Actions page of the sidebar ("CI").
inline const PageId actionsPage{QStringLiteral("Actions")};

// The Actions pages opened on the page stack: a repository's workflows, a workflow, one run, one job.

//! The Actions of a repository ("owner/name").
struct ActionsRepositorySelection
{
    QString name;

    static constexpr bool opensInDrawer = false;
    static constexpr bool countsByWindow = true;
    QString describe() const { return describeAs(QStringLiteral("Actions of"), name); }
    QString title(const PageTitles &) const { return pagetitles::lastPiece(name); }

    friend bool operator==(const ActionsRepositorySelection &, const ActionsRepositorySelection &) = default;
    friend size_t qHash(const ActionsRepositorySelection &selection, size_t seed = 0)
    {
        return qHashMulti(seed, selection.name);
    }
};

//! A workflow, by its key ("owner/repo#123").
struct WorkflowSelection
{
    QString key;

    static constexpr bool opensInDrawer = false;
    static constexpr bool countsByWindow = true;
    QString describe() const { return describeAs(QStringLiteral("Workflow"), key); }
    QString title(const PageTitles &titles) const { return titles.workflowNames.value(key, QStringLiteral("Workflow")); }

    friend bool operator==(const WorkflowSelection &, const WorkflowSelection &) = default;
    friend size_t qHash(const WorkflowSelection &selection, size_t seed = 0)
    {
        return qHashMulti(seed, selection.key);
    }
};

//! A workflow run, by id.
struct WorkflowRunSelection
{
    qint64 id = 0;

    static constexpr bool opensInDrawer = false;
    QString describe() const { return describeAs(QStringLiteral("Workflow run"), QString::number(id)); }
    QString title(const PageTitles &titles) const { return titles.runTitles.value(id, QStringLiteral("Run")); }

    friend bool operator==(const WorkflowRunSelection &, const WorkflowRunSelection &) = default;
    friend size_t qHash(const WorkflowRunSelection &selection, size_t seed = 0)
    {
        return qHashMulti(seed, selection.id);
    }
};

//! A job of a workflow: the workflow's key and the job's name.
struct WorkflowJobSelection
{
    QString workflow;
    QString job;

    static constexpr bool opensInDrawer = false;
    static constexpr bool countsByWindow = true;
    QString describe() const { return describeAs(QStringLiteral("Workflow job"), workflow + u' ' + job); }
    QString title(const PageTitles &) const { return job; }

    friend bool operator==(const WorkflowJobSelection &, const WorkflowJobSelection &) = default;
    friend size_t qHash(const WorkflowJobSelection &selection, size_t seed = 0)
    {
        return qHashMulti(seed, selection.workflow, selection.job);
    }
};

namespace actionstitles {

//! The titles of the opened Actions pages of an organisation: each workflow by its name, each run
//! by its name, " #" and its number. A large history's take longer than a frame to gather: they are
//! gathered on a worker and laid over the window's titles as they are.
struct Names
{
    QHash<QString, QString> workflowNames;
    QHash<qint64, QString> runTitles;
};

//! The names of every workflow and run of `history`.
Names of(const ActionsHistory &history);
//! Lays `names` over `titles` (shared, not copied, where `titles` has none of its own).
void add(const Names &names, PageTitles &titles);
//! Both at once.
void add(const ActionsHistory &history, PageTitles &titles);

} // namespace actionstitles
