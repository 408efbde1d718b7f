#pragma once

#include "investments/InvestmentConfig.h"

#include <QString>

#include <functional>
#include <optional>

class OrgConfigSlices;
class OrgConfigStore;

namespace investments {

//! Registers the investment categories' slice of the organisation settings.
void registerSlices(OrgConfigSlices &slices);

//! Why the organisation's investment settings did not read: its stored settings, or the team's
//! ".dovrin/investments.json", with the key path of what is wrong; none when they read. While there
//! is one, the starter categories serve and nothing is saved over what did not read.
std::optional<QString> readProblem(const OrgConfigStore &configs, const QString &org);

//! Applies `change` to the categories (the starter ones while none are stored) and stores them.
//! False, and nothing is stored, while readProblem() holds or when nothing changed.
bool update(OrgConfigStore &configs, const QString &org, const std::function<void(InvestmentConfig &)> &change);
//! Forgets every category chosen by hand.
bool clearManualCategories(OrgConfigStore &configs, const QString &org);

} // namespace investments
