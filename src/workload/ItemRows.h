#pragma once

#include "issues/IssueRecords.h"
#include "org/OrgRecords.h"
#include "org/OrgSelections.h"
#include "platform/Theme.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

//! A small mark of a row's caption: a symbol with an optional count and its help text.
struct ItemRowMark
{
    QString symbol;
    //! The count beside the symbol; empty for a symbol alone.
    QString text;
    QString help;
    ThemeColor color = ThemeColor::TextSecondary;

    friend bool operator==(const ItemRowMark &, const ItemRowMark &) = default;
};

//! What one row of an issue or pull request in a person's, repository's or drill-down list shows:
//! the title line (a status pill for a pull request), the caption of facts, and the people on it.
//! Worked out from the item alone, so a list makes it once per change of its items.
struct ItemRowContent
{
    //! The node id: the hidden key, and what selecting the row opens.
    QString id;
    std::variant<PullRequestSelection, IssueSelection> opens;
    QUrl url;
    QString title;
    //! Pull requests only: "Merged", "In review", … in its colour.
    std::optional<QString> pill;
    ThemeColor pillColor = ThemeColor::Blue;

    // The caption, in order.
    //! "api#42": the repository's name (without its owner) and the number.
    QString reference;
    //! "by ana"; empty without an author.
    QString byline;
    //! A word after the "·", before the date: an investment issue's "open" or "completed".
    QString state;
    //! Shown relative to now: a pull request's merge time when merged, else its last update; none
    //! (invalid) for an open investment issue.
    QDateTime date;
    //! An open pull request with no activity for seven days.
    std::optional<ItemRowMark> stale;
    //! A pull request's linked issues, or an issue's linked pull requests, when there are any.
    std::optional<ItemRowMark> linked;
    //! Issues only: the first three labels.
    QList<IssueLabel> labels;
    //! A text after the marks and labels, for lists that write an issue's labels out ("· bug, p1")
    //! rather than show them as chips; empty for none.
    QString tail;

    //! The logins of the avatar stack: an issue's assignees; a pull request's assignees, else its
    //! author, else nobody.
    QStringList people;
    //! Their pictures, one per login (empty where GitHub gave none).
    QList<QUrl> pictures;
    //! What hovering each picture says, one per login: the person's name where it is known and not
    //! empty, else the login.
    QStringList names;

    //! The hidden key, unique in a list.
    const QString &key() const { return id; }

    friend bool operator==(const ItemRowContent &, const ItemRowContent &) = default;
};

namespace itemrows {

//! The pictures of people that rows know by login alone (the issue history's assignees): a member's
//! own picture from the snapshot, else the login's picture at the web root.
class LoginPictures
{
public:
    LoginPictures(const OrgSnapshot *snapshot, QUrl webRoot);
    QUrl of(const QString &login) const;
    //! A member's name where the snapshot has one, else the login.
    QString nameOf(const QString &login) const;

private:
    QHash<QString, QUrl> m_members;
    QHash<QString, QString> m_names;
    QUrl m_webRoot;
};

//! How many labels an issue row shows.
inline constexpr qsizetype shownLabels = 3;

//! A pull request's row; `now` decides whether it is stale.
ItemRowContent pullRequest(const PullRequest &pull, const QDateTime &now);
//! An issue's row; `linkedCount` is the number of pull requests linked to it, from either side.
ItemRowContent issue(const Issue &issue, qsizetype linkedCount);
//! A row of an issue of the issue history (an investment drill's): "acme/api#12", "by ana",
//! "· open" or "· completed" and when, and its assignees' pictures.
ItemRowContent issueRecord(const IssueRecord &record, const LoginPictures &pictures);

} // namespace itemrows
