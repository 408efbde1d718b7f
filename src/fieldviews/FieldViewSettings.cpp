/*
 * Edits an organisation's list of saved views by id, and looks views up in the settings that a
 * config store holds. The edits change just the list in memory; the lookups name an organisation
 * and return copies, so a caller may keep the result.
 */
#include "fieldviews/FieldViewSettings.h"

#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "org/TeamFileProblems.h"

#include <algorithm>

void FieldViewSettings::saveFieldView(const FieldView &view)
{
    // The id decides, so a renamed view still replaces its old entry and keeps its place in the
    // list; an unknown id goes to the end.
    const auto it = std::find_if(
        fieldViews.begin(), fieldViews.end(), [&view](const FieldView &v) { return v.id == view.id; });
    if (it == fieldViews.end())
        fieldViews.append(view);
    else
        *it = view;
}

void FieldViewSettings::removeFieldView(const QUuid &id)
{
    // An id that is not in the list changes nothing.
    fieldViews.removeIf([&id](const FieldView &v) { return v.id == id; });
}

namespace fieldviews {

void registerSlices(OrgConfigSlices &slices)
{
    slices.add<FieldViewSettings>(
        {.place = 60, .file = teamFile, .label = QStringLiteral("views"), .followedOnly = true});
}

std::optional<FieldView> find(const OrgConfigStore &configs, const QString &org, const QUuid &id)
{
    for (const FieldView &view : configs.config(org).get<FieldViewSettings>().fieldViews) {
        if (view.id == id)
            return view;
    }
    return std::nullopt;
}

std::optional<QString> readProblem(const OrgConfigStore &configs, const QString &org)
{
    // A failure of the stored settings is reported first, and the team file's problem is then not
    // looked at.
    if (const QString failure = configs.readFailure(org); !failure.isEmpty())
        return failure;
    // Of the files kept from being written over: once the user chooses to, a save is kept.
    const QMap<QString, QString> problems = configs.teamFileProblems(org);
    if (problems.contains(teamFile))
        return orgconfig::unreadableTeamFilesText({{teamFile, problems.value(teamFile)}});
    return std::nullopt;
}

QList<std::pair<QUuid, QString>> names(const OrgConfigStore &configs, const QString &org)
{
    QList<std::pair<QUuid, QString>> out;
    for (const FieldView &view : configs.config(org).get<FieldViewSettings>().fieldViews)
        out.append({view.id, view.name});
    return out;
}

} // namespace fieldviews
