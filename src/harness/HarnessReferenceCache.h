#pragma once

#include "github/GitHubAPI.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class AuthStore;

//! An issue or pull request a harness document names, as GitHub described it.
struct ResolvedReference
{
    QString id;
    QString title;
    QUrl url;
    bool isPullRequest = false;
    //! GitHub's state as received: "OPEN", "CLOSED", "MERGED".
    QString state;
    //! Closed as not planned (a duplicate does not count).
    bool notPlanned = false;

    friend bool operator==(const ResolvedReference &, const ResolvedReference &) = default;
};

namespace harnessrefs {

//! The query that reads one issue or pull request by repository and number. The two kinds'
//! `state` fields have different types, so the pull request's is read under an alias.
extern const QString issueOrPullRequestQuery;

//! "owner/name#12".
QString referenceKey(const QString &repo, qint64 number);

//! One request; none without one when `repo` is not "owner/name", or when GitHub finds no
//! repository or no such number. Throws what the request throws.
QCoro::Task<std::optional<ResolvedReference>> fetchIssueOrPullRequest(GitHubAPI api, QString repo, qint64 number);

} // namespace harnessrefs

//! The issue references resolved through GitHub, by reference key, for the signed-in account:
//! each is asked once; a failed or empty answer may be asked again a minute later. Forgotten
//! when the token or the account changes, so titles never outlive the account that read them.
class HarnessReferenceCache final : public QObject
{
    Q_OBJECT

public:
    //! How long a reference whose request failed is left alone before it is asked again.
    static constexpr qint64 retryAfterSeconds = 60;

    explicit HarnessReferenceCache(AuthStore &auth, QObject *parent = nullptr);

    std::optional<ResolvedReference> item(const QString &repo, qint64 number) const;
    //! Makes sure a request for the reference was started (never two at once for one key) and
    //! keeps the answer. Without a token nothing is asked or marked. Never throws.
    QCoro::Task<> resolve(QString repo, qint64 number);
    //! Forgets every answer and every mark.
    void clear();

    //! For tests: where "now" comes from.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void itemsChanged();

private:
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

    AuthStore &m_auth;
    std::function<QDateTime()> m_clock;
    QHash<QString, ResolvedReference> m_items;
    //! Requests under way or answered, by key; a failure keeps its time so it may be asked later.
    QHash<QString, std::optional<QDateTime>> m_asked;
    //! Goes up on clear(), so an answer to a request of the earlier account is dropped.
    quint64 m_generation = 0;
};
