#pragma once

class Shell;

namespace actionsviews {

//! Makes the Actions store for the program's life and registers what the feature adds: the CI
//! page, its cache in the storage pane, its refresh for Ctrl+R, the clear when the account goes,
//! and the overview's CI card.
void registerFeature(Shell &shell);

} // namespace actionsviews
