#pragma once

#include "investments/InvestmentConfig.h"

#include <QtGlobal>

#include <optional>

//! What the organisation's workload page asks for each time it is shown.
namespace workloadtasks {

//! How old a snapshot may be before showing the page fetches it again.
inline constexpr double staleAfterSeconds = 300;

//! The board whose structure the page loads: the one holding the investment field, when the
//! settings track investment categories in a board field with a number other than 0. Tracking by
//! labels, in the application, none, or a stored form that cannot be read: none.
std::optional<qint64> investmentBoard(const InvestmentSettings &settings);

} // namespace workloadtasks
