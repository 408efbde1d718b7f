#pragma once

#include "fieldviews/FieldView.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

class OrgConfigSlices;
class OrgConfigStore;

namespace fieldviews {

//! The team file the saved views travel in, in a harness.
inline const QString teamFile = QStringLiteral(".dovrin/views.json");

//! Registers the saved field views' slice of the organisation settings.
void registerSlices(OrgConfigSlices &slices);

//! The organisation's saved view with that id, or none.
std::optional<FieldView> find(const OrgConfigStore &configs, const QString &org, const QUuid &id);

//! The organisation's saved views by id and name, in order: what names them in the window's
//! sidebar and titles, which a change of a view's layout, filters or fields leaves as it was.
QList<std::pair<QUuid, QString>> names(const OrgConfigStore &configs, const QString &org);

//! Why the organisation's saved views are not what the team keeps and a saved view would not be
//! kept: the stored settings or the team's views file did not read (the sentence the settings
//! show). None while they read.
std::optional<QString> readProblem(const OrgConfigStore &configs, const QString &org);

} // namespace fieldviews
