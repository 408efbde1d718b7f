#pragma once

#include <QString>

class InvestmentPrompt;
class IssueStore;
class OrgConfigStore;
class QMenu;

namespace categorisemenu {

//! Adds the submenu "Investment category" for one issue: "Use Rules" (or "None" under GitHub
//! tracking), then the organisation's categories with the current one checked. A choice goes
//! through `prompt` when there is one; without one an in-app choice is recorded directly and a
//! GitHub one does nothing. Nothing is added while the issue is not in the organisation's history.
//! Returns whether it added the submenu.
bool add(QMenu &menu, OrgConfigStore &configs, IssueStore &issues, InvestmentPrompt *prompt, const QString &org,
         const QString &issueId);

} // namespace categorisemenu
