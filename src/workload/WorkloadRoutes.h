#pragma once

#include "details/PersonWork.h"
#include "details/SnapshotItems.h"

#include <QString>

#include <variant>

class Workload;

//! What a page shows in place of a person, repository or item the workload does not hold.
struct NotInView
{
    QString title;
    QString symbol;
    QString description;

    friend bool operator==(const NotInView &, const NotInView &) = default;
};

//! Which page a person, repository or item chosen in a window leads to: its column, built from what
//! the window's workload holds of it (so the settings, the hidden items and the team apply), or the
//! "Not in this view" state when the workload leaves it out.
namespace workloadroutes {

//! A person left out by the settings, hidden, outside the chosen team, or not a member.
NotInView personNotInView();
//! A repository left out by the settings, or with no open or recent work.
NotInView repositoryNotInView();
//! An issue or pull request the workload does not hold.
NotInView itemNotInView();

std::variant<PersonLoad, NotInView> person(const Workload &workload, const QString &login);
std::variant<RepositoryItems, NotInView> repository(const Workload &workload, const QString &name);
std::variant<const Issue *, NotInView> issue(const Workload &workload, const QString &id);
std::variant<const PullRequest *, NotInView> pullRequest(const Workload &workload, const QString &id);

} // namespace workloadroutes
