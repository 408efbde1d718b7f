#pragma once

#include "app/Navigation.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct OrgSnapshot;

//! What the titles of a window's opened pages are worked out from: the names and item labels of
//! the window's organisation, gathered once per change of its data rather than looked up whenever
//! a title is drawn. A plain value; it holds no store.
struct PageTitles
{
    //! Whether the organisation's data is loaded at all (without it every lookup falls back).
    bool hasWorkload = false;
    //! login → shown name, for every person the organisation's data knows.
    QHash<QString, QString> personNames;
    //! Where an item lives; its label ("owner/repo#12") is made when a title asks for it, since
    //! only the few pages opened ever show one.
    struct ItemPlace
    {
        QString repo;
        qint64 number = 0;
        friend bool operator==(const ItemPlace &, const ItemPlace &) = default;
    };
    //! id → place of the open pull requests.
    QHash<QString, ItemPlace> pullRequests;
    //! id → place of the merged pull requests (the delivery numbers' side).
    QHash<QString, ItemPlace> mergedPullRequests;
    //! id → place of the open issues.
    QHash<QString, ItemPlace> issues;
    //! Actions: workflow key ("owner/repo#123") → name; run id → "name #number". Empty until
    //! the Actions history is loaded.
    QHash<QString, QString> workflowNames;
    QHash<qint64, QString> runTitles;
    //! Harness document path → title; empty without a harness.
    QHash<QString, QString> harnessTitles;

    //! Gathered from a snapshot; an empty value for none.
    static PageTitles fromSnapshot(const OrgSnapshot *snapshot);

    //! The title of an opened page.
    QString title(const DetailSelection &selection) const;
    //! The person's shown name, or the login itself.
    QString personTitle(const QString &login) const;

    friend bool operator==(const PageTitles &, const PageTitles &) = default;
};

namespace pagetitles {

inline const QString appName = QStringLiteral("Dovrin");

//! The last non-empty "/"-separated piece; the text unchanged when there is none.
QString lastPiece(const QString &text);
//! "owner/repo#12".
QString itemLabel(const QString &repo, qint64 number);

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
