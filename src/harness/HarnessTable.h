#pragma once

#include "harness/HarnessModels.h"
#include "org/OrgRecords.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

//! What narrows the Harness page's documents: the search words, the chosen values of each
//! front-matter key, "Not Linked" and one harness.
struct HarnessFilters
{
    QString search;
    //! Front-matter key to the values chosen in its menu; an empty set narrows nothing.
    QMap<QString, QSet<QString>> picked;
    bool unlinkedOnly = false;
    std::optional<QString> harness;

    //! Whether "Clear All" has anything to clear (a search of blanks counts).
    bool anySet() const;
    friend bool operator==(const HarnessFilters &, const HarnessFilters &) = default;
};

//! One value of a front-matter key's menu, with the number of documents it would leave.
struct HarnessFilterOption
{
    QString value;
    QString title;
    int count = 0;
    friend bool operator==(const HarnessFilterOption &, const HarnessFilterOption &) = default;
};

// The rules of the Harness page's list: which documents it shows, in which order, what its
// filters offer, and the words of its cells. Worked out once per change of the index or the
// filters, never per paint.
namespace harnesstable {

//! Plans and requirements are expected to name the issue they are about.
bool isLinkable(HarnessKind kind);
//! "plan", "requirement", …
QString singular(HarnessKind kind);
//! The symbol a kind's documents are drawn with: "list.bullet.clipboard" for plans, …
QString symbol(HarnessKind kind);

//! "data-platform" shows as "Data platform"; three characters or fewer are upper-cased ("API").
QString domainLabel(const QString &domain);

//! The document's values for a front-matter key: for "touches" each entry up to its first ":"
//! (leading colons skipped) as written; for any other key each entry in lower case.
QSet<QString> filterValues(const HarnessDocument &document, const QString &key);

//! Whether every word of `search` is found (case folded) in the title, summary, path, a domain
//! or an issue reference ("owner/name#12", "#12").
bool matchesSearch(const HarnessDocument &document, const QStringList &words);

//! The documents of `kind` the page lists before the column-value filters: read with front
//! matter and a summary, "Not Linked" (linkable kinds only), one harness (a path's repository,
//! else `firstHarness`) and the search.
QList<HarnessDocument> searched(const HarnessIndex &index, HarnessKind kind, const HarnessFilters &filters,
                                const QString &firstHarness);
//! `documents` that pass every key's chosen values, other than `except`.
QList<HarnessDocument> picked(const QList<HarnessDocument> &documents, const QMap<QString, QSet<QString>> &picked,
                              const QString &except = {});

//! The front-matter keys offered as menus: a value shared by two documents or more; the priority
//! keys first, then the rest by their text.
QStringList filterKeys(const QList<HarnessDocument> &documents);
//! The text of a menu's heading: "due-date" gives "Due Date".
QString menuTitle(const QString &key);
//! A value as the menu shows it: a member's name for "owner", a file name for "touches", the
//! domain label for "domains", else capitalised with "-" as blanks.
QString optionTitle(const QString &key, const QString &value, const QList<Person> &members);
//! The options of `key`'s menu over the searched list, counted under the other keys' choices.
QList<HarnessFilterOption> filterOptions(const QString &key, const QList<HarnessDocument> &searched,
                                         const QMap<QString, QSet<QString>> &picked, const QList<Person> &members);

//! Newest dated first, then undated; equal dates by title as a file browser orders names.
bool documentOrder(const HarnessDocument &a, const HarnessDocument &b);

//! What an empty table says.
QString emptyText(HarnessKind kind, const HarnessFilters &filters, const QString &firstHarness);

//! The owner's display name: the member with exactly that login's name, else the login.
QString ownerName(const QString &owner, const QList<Person> &members);
//! The owner as a person: the member with exactly that login, else the login alone with its
//! picture on GitHub's web host ("/", the login and ".png?size=64").
Person ownerPerson(const QString &owner, const QList<Person> &members, const QUrl &webRoot);

//! The harness repository a listed path belongs to: its qualifier, else `firstHarness`.
QString harnessOf(const QString &path, const QString &firstHarness);

} // namespace harnesstable
