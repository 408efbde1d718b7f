#pragma once

#include "org/OrgRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

//! What the settings lists read of one merged pull request of the delivery history, which the
//! delivery metrics hand over through `SettingsHistorySource`.
struct MergedPullRequestFacts
{
    QString id;
    //! owner/name
    QString repo;
    std::optional<Person> author;
    bool authorIsBot = false;
    //! The distinct logins of its reviews, in order of first review.
    QStringList reviewerLogins;
};
using MergedHistory = QList<MergedPullRequestFacts>;

//! One repository of the Repositories pane.
struct RepositoryOption
{
    QString name;
    qint64 openPullRequests = 0;
    qint64 issues = 0;
    qint64 merged = 0;

    //! "1 open PR · 2 open issues · 12 merged"; empty when there is nothing to say.
    QString summary() const;
    friend bool operator==(const RepositoryOption &, const RepositoryOption &) = default;
};

//! One person of the People pane, with the merged pull requests they authored (bots not counted).
struct PersonOption
{
    Person person;
    qint64 merged = 0;

    const QString &login() const { return person.login; }
    friend bool operator==(const PersonOption &, const PersonOption &) = default;
};

//! One hidden pull request or issue of the Hidden pane.
struct HiddenItem
{
    QString id;
    QString title;
    //! "owner/name#12 · pull request" or "owner/name#12 · issue".
    QString reference;
    const QString &key() const { return id; }
    friend bool operator==(const HiddenItem &, const HiddenItem &) = default;
};

//! The rows of the settings lists, worked out from the snapshot, the merged history and the hidden
//! keys. They list everything the data mentions, left out or not: the page shows whether it counts.
namespace settingsrows {

//! The person's name when present and not empty, else the login.
QString displayName(const Person &person);

//! Every repository the data mentions, by name (localised, ignoring case).
QList<RepositoryOption> repositoryOptions(const OrgSnapshot *snapshot, const MergedHistory *history);
//! The members, then authors and reviewers met in the history, by display name.
QList<PersonOption> personOptions(const OrgSnapshot *snapshot, const MergedHistory *history);
//! The hidden pull requests (open, then merged), then the hidden issues, each once; keys the
//! snapshot does not hold give no row.
QList<HiddenItem> hiddenItems(const OrgSnapshot *snapshot, const QSet<QString> &hiddenKeys);

//! The filter as applied: spaces and tabs trimmed from both ends (line breaks kept).
QString trimmedFilter(const QString &typed);
bool matches(const RepositoryOption &row, const QString &filter);
bool matches(const PersonOption &row, const QString &filter);

} // namespace settingsrows
