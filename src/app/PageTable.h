#pragma once

#include "shell/Navigation.h"

#include <QString>
#include <QUuid>

//! Every top-level page of the main window, by the raw value windows store; also those no feature
//! builds yet, whose rows show and whose page says it is not available yet. A feature names its
//! own pages in its folder by the same raw value; these are the composition root's names for them.
namespace pageids {

inline const PageId inbox{QStringLiteral("Inbox")};
inline const PageId dashboard{QStringLiteral("Dashboard")};
inline const PageId issues{QStringLiteral("Issues")};
inline const PageId pullRequests{QStringLiteral("Pull Requests")};
inline const PageId people{QStringLiteral("People")};
inline const PageId repositories{QStringLiteral("Repositories")};
inline const PageId actions{QStringLiteral("Actions")};
inline const PageId investments{QStringLiteral("Investments")};
inline const PageId projects{QStringLiteral("Projects")};
inline const PageId harness{QStringLiteral("Harness")};
inline const PageId views{QStringLiteral("Views")};
inline const PageId prioritisation{QStringLiteral("Prioritisation")};
inline const PageId recap{QStringLiteral("Recap")};
inline const PageId scorecard{QStringLiteral("Scorecard")};
inline const PageId agents{QStringLiteral("Agents")};
inline const PageId ask{QStringLiteral("Ask")};
inline const PageId epics{QStringLiteral("Epics")};
inline const PageId hygiene{QStringLiteral("Board Hygiene")};
inline const PageId delivery{QStringLiteral("PR flow")};
inline const PageId issueFlow{QStringLiteral("Issue flow")};
inline const PageId settings{QStringLiteral("Settings")};

//! The field views' items beneath the Views page, by id.
inline const SidebarItemKind fieldViewKind{QStringLiteral("Field view")};
inline SidebarItem fieldViewItem(const QUuid &id)
{
    return SidebarItem::of(views, fieldViewKind, id.toString(QUuid::WithoutBraces));
}

//! Describes every page (title and symbol), in sidebar order; once is enough, again changes
//! nothing.
void describeAll();

} // namespace pageids
