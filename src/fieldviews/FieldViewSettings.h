#pragma once

#include "fieldviews/FieldView.h"

#include <QString>
#include <QUuid>

#include <optional>

class OrgConfigSlices;
class OrgConfigStore;

namespace fieldviews {

//! Registers the saved field views' slice of the organisation settings.
void registerSlices(OrgConfigSlices &slices);

//! The organisation's saved view with that id, or none.
std::optional<FieldView> find(const OrgConfigStore &configs, const QString &org, const QUuid &id);

} // namespace fieldviews
