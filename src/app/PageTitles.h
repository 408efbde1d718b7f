#pragma once

#include "shell/Navigation.h"
#include "app/DetailKinds.h"
#include "shell/PageTitles.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct OrgSnapshot;

namespace pagetitles {

inline const QString appName = QStringLiteral("Dovrin");

//! Gathered from a snapshot; an empty value for none.
PageTitles fromSnapshot(const OrgSnapshot *snapshot);

//! Lookups the root title needs beyond the organisation's data: a board's title and a saved
//! field view's name. Either may be absent (then the fallback wording is used).
struct RootLookups
{
    std::function<std::optional<QString>(qint64 number)> projectTitle;
    std::function<std::optional<QString>(const QUuid &id)> fieldViewName;
};

//! The root page's title; the application's name without an organisation.
QString rootTitle(const std::optional<QString> &org, const SidebarItem &selection, const PageTitles &titles,
                  const RootLookups &lookups = {});
//! `text` on one line: each run of line breaks becomes one space; every other character, spaces
//! included, stays where it is.
QString oneLine(const QString &text);
//! The name a tab keeps for what the user typed: on one line with its ends trimmed; empty when
//! nothing is left (the tab then follows what it shows).
QString tabName(const QString &typed);

//! The window's title when the user gave it none.
QString automaticTitle(const std::optional<QString> &org, const SidebarItem &selection,
                       const QList<DetailSelection> &path, const PageTitles &titles, const RootLookups &lookups = {});

} // namespace pagetitles
