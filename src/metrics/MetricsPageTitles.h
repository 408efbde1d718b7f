#pragma once

class MetricsStore;
class PageTitleSources;
class Shell;

//! The delivery history's part of the windows' page titles: a merged pull request opened from the
//! delivery numbers is named by its repository and number even once the snapshot no longer holds it.
namespace metricstitles {

//! Lays the places of each organisation's merged pull requests over the titles, and tells the
//! windows again whenever a history changes; both outlive the source's use.
void addTo(PageTitleSources &sources, MetricsStore &metrics);
//! The same for the shell's sources and metrics store.
void registerFeature(Shell &shell);

} // namespace metricstitles
