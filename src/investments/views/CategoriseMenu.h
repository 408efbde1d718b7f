#pragma once

#include <QString>
#include <QUuid>

#include <optional>

class AuthStore;
class InvestmentPrompt;
class IssueStore;
class OrgConfigStore;
class QMenu;
class QWidget;

namespace categorisemenu {

//! Adds the submenu "Investment category" for one issue: "Use Rules" (or "None" under GitHub
//! tracking), then the organisation's categories with the current one checked. A choice goes
//! through `prompt` when there is one; without one an in-app choice is recorded directly and a
//! GitHub one does nothing. Nothing is added while the issue is not in the organisation's history.
//! Returns whether it added the submenu.
bool add(QMenu &menu, OrgConfigStore &configs, IssueStore &issues, InvestmentPrompt *prompt, const QString &org,
         const QString &issueId);

//! The same choices straight in `menu` (an issue's own category button).
bool fill(QMenu &menu, OrgConfigStore &configs, IssueStore &issues, InvestmentPrompt *prompt, const QString &org,
          const QString &issueId);

//! The category the issue has now, the one `fill` checks: its GitHub category under GitHub
//! tracking, else the one chosen by hand; an empty value for none. None while the issue is not in
//! the organisation's history.
std::optional<std::optional<QUuid>> current(OrgConfigStore &configs, IssueStore &issues, const QString &org,
                                            const QString &issueId);

//! The investment prompt of the page or pane around `widget` (its own or an ancestor's); null when
//! there is none.
InvestmentPrompt *surroundingPrompt(QWidget *widget);

//! The prompt the category menus of `host` send their choices to: the one around it, else one of
//! its own, made at the first call, whose batches show their confirmation over `host`.
InvestmentPrompt &windowPrompt(QWidget &host, AuthStore &auth, IssueStore &issues);

} // namespace categorisemenu
