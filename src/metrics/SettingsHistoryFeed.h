#pragma once

#include "org/SettingsPaneRows.h"

class MetricsStore;
class SettingsHistorySource;
class Shell;
struct MetricsHistory;

//! The delivery history as the organisation settings' Repositories and People panes count it.
namespace settingshistory {

//! Every merged pull request of `history`, those by bots too, in the history's order.
MergedHistory mergedFacts(const MetricsHistory &history);

//! Has `source` read the histories of `metrics` and announce their changes; both outlive it.
void feed(SettingsHistorySource &source, MetricsStore &metrics);
//! The same for the source and the metrics store the shell provides; nothing without a source.
void registerFeature(Shell &shell);

} // namespace settingshistory
