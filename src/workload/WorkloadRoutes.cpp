/*
 * Turns a lookup in the workload into either the value found or a NotInView whose sentence fits
 * what was looked for.
 */
#include "workload/WorkloadRoutes.h"

#include "workload/Workload.h"

namespace {

NotInView notInView(const QString &description)
{
    return NotInView{QStringLiteral("Not in this view"), QStringLiteral("eye.slash"), description};
}

//! The found value, or the state that says it is not there.
template<typename Found>
std::variant<Found, NotInView> orNotInView(Found found, NotInView (*missing)())
{
    // Null means not found. `missing` is a function, so the state's texts are built only when they
    // are needed.
    if (found)
        return found;
    return missing();
}

} // namespace

namespace workloadroutes {

NotInView personNotInView()
{
    return notInView(QStringLiteral("They're excluded, or not in the selected team."));
}

NotInView repositoryNotInView()
{
    return notInView(QStringLiteral("It's excluded, or has no open or recent work."));
}

NotInView itemNotInView()
{
    return notInView(QStringLiteral("It's hidden, filtered out, or not part of this org's snapshot."));
}

std::variant<PersonLoad, NotInView> person(const Workload &workload, const QString &login)
{
    // orNotInView() would return the optional itself, so it is unwrapped here, and the value is
    // moved out of the local instead of copied.
    if (std::optional<PersonLoad> load = workload.personLoad(login))
        return std::move(*load);
    return personNotInView();
}

std::variant<RepositoryItems, NotInView> repository(const Workload &workload, const QString &name)
{
    if (std::optional<RepositoryItems> items = workload.repository(name))
        return std::move(*items);
    return repositoryNotInView();
}

std::variant<const Issue *, NotInView> issue(const Workload &workload, const QString &id)
{
    // The variant carries the workload's pointer, not a copy of the issue, so it must not be kept
    // longer than what it points at.
    return orNotInView(workload.issue(id), &itemNotInView);
}

std::variant<const PullRequest *, NotInView> pullRequest(const Workload &workload, const QString &id)
{
    return orNotInView(workload.pullRequest(id), &itemNotInView);
}

} // namespace workloadroutes
