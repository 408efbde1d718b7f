#pragma once

#include "investments/InvestmentConfig.h"

#include <QString>

#include <functional>

class OrgConfigSlices;
class OrgConfigStore;

namespace investments {

//! Registers the investment categories' slice of the organisation settings.
void registerSlices(OrgConfigSlices &slices);

//! Applies `change` to the categories (the starter ones while none are stored) and stores them.
void update(OrgConfigStore &configs, const QString &org, const std::function<void(InvestmentConfig &)> &change);
//! Forgets every category chosen by hand.
void clearManualCategories(OrgConfigStore &configs, const QString &org);

} // namespace investments
