#pragma once

#include "investments/InvestmentBalance.h"
#include "metrics/MetricsWindow.h"
#include "overview/SummaryCards.h"

#include <optional>

class OrgConfig;

namespace investmentscard {

//! The overview's Investments card for one window: the issues completed in it by category (the
//! balance in weeks, the window ending at the current minute), and those in progress now. A history
//! that falls short of the window's start is set aside only while a sync runs.
InvestmentsCardContent content(const IssueHistory *history, bool syncing, const std::optional<QString> &error,
                               const OrgConfig &settings, const MetricsWindow &window, const QDateTime &now,
                               const IsoCalendar &calendar = IsoCalendar::shared());

} // namespace investmentscard
