#pragma once

#include "org/OrgRecords.h"
#include "platform/Theme.h"

#include <QString>

#include <optional>

// What the detail columns say about an item, worked out once here so that every block and list
// row that shows the same thing says it the same way.
class Preferences;

namespace detailtexts {

//! The short reference of an issue or pull request: "owner/repo#12".
QString shortReference(const QString &repo, qint64 number);

//! GitHub's state word with only its first letter capitalised: "MERGED" is "Merged".
QString stateWord(const QString &state);
//! The colour of a linked item's symbol: purple for "MERGED", red for "CLOSED", green otherwise.
ThemeColor linkedStateColor(const QString &state);
//! The line under a linked item's title: "owner/repo#12 · Merged".
QString linkedItemLine(const LinkedItem &item);

//! The combined check state in words, symbol and colour: passing, failing or running.
struct ChecksLook
{
    QString text;
    QString symbol;
    ThemeColor color = ThemeColor::Green;
};
ChecksLook checksLook(ItemDetail::CheckState state);

//! An open issue's pill: "Open" in green with an assignee, "Unassigned" in gray without.
struct PillLook
{
    QString text;
    ThemeColor color = ThemeColor::Green;
};
PillLook issuePill(const Issue &issue);
//! A pull request's pill: its status label in its status colour.
PillLook pullRequestPill(const PullRequest &pull);

//! Whether a body says nothing: empty once white space and line breaks are trimmed.
bool isBlank(const QString &body);
//! The link above the recent comments when GitHub holds older ones: "2 earlier comments on
//! GitHub"; none when every comment is shown.
std::optional<QString> earlierCommentsText(const ItemDetail &detail);
//! A comment author's login, or "ghost" for a comment without one.
QString commentAuthor(const Comment &comment);

//! A pull request's branches, "head → base"; none unless the detail names both.
std::optional<QString> branchText(const ItemDetail &detail);

//! A repository's page: its full name under the web host `preferences` name; none when that forms
//! no valid address.
std::optional<QUrl> repositoryUrl(const Preferences &preferences, const QString &fullName);
//! The last non-empty part of a full name split at "/", or the whole name when it has none.
QString repositoryShortName(const QString &fullName);

} // namespace detailtexts
