#pragma once

#include "foundation/Json.h"
#include "github/GitHubAPI.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

class AuthStore;
class IssueStore;
class ProjectStore;

namespace boardfields {

//! The sentence of a failed board write: the application's own, else the exception's text.
QString errorText(const std::exception &error);

} // namespace boardfields

//! One board item that held a kept option before an options write, and the option's new name.
struct SetAgainItem
{
    QString itemId;
    std::optional<QString> issueId;
    QString name;

    friend bool operator==(const SetAgainItem &, const SetAgainItem &) = default;

    static constexpr auto fields = std::tuple{json::field("itemId", &SetAgainItem::itemId),
                                              json::optional("issueId", &SetAgainItem::issueId),
                                              json::field("name", &SetAgainItem::name)};
};

//! An options write's items still waiting for their option again.
struct SetAgainJob
{
    QString id;
    QString org;
    qint64 number = 0;
    QString boardTitle;
    QString fieldId;
    //! The field's name as written.
    QString fieldName;
    QList<SetAgainItem> items;

    friend bool operator==(const SetAgainJob &, const SetAgainJob &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &SetAgainJob::id),           json::field("org", &SetAgainJob::org),
        json::field("number", &SetAgainJob::number),   json::field("boardTitle", &SetAgainJob::boardTitle),
        json::field("fieldId", &SetAgainJob::fieldId), json::field("fieldName", &SetAgainJob::fieldName),
        json::field("items", &SetAgainJob::items)};
};

//! GitHub's options update makes every option anew and clears the field on every item, so the list
//! of items to set again is the only record of which option each held. It is kept on disk from
//! before the update is sent until every item has been set again, so that an application killed
//! in between finishes the work at its next start instead of leaving the board without values.
namespace setagain {

//! "Options to set again.json" in Dovrin's bundle folder.
QString journalPath();
//! The jobs waiting; none when the file is missing or unreadable (logged).
QList<SetAgainJob> waiting();
//! Keeps `job` (replacing the one with its id; one without items is removed). Throws FileError.
void keep(const SetAgainJob &job);
void forget(const QString &id);

struct Outcome
{
    int failed = 0;
    QString first;
    //! The issues whose item did not get its option back: GitHub holds no value for them.
    QStringList clearedIssues;
    //! The board or its field was not in the cache: nothing was tried, and the job waits still.
    bool notTried = false;
};

//! Sets each item of `job` to its option again, row by row (one refusal does not stop the rest),
//! on the board as `projects` caches it after the write; each item tried leaves the kept job, and
//! the job goes when none is left. The board's cached items follow each row.
QCoro::Task<Outcome> setValuesAgain(ProjectStore &projects, GitHubAPI api, SetAgainJob job);

} // namespace setagain

//! Finishes at start-up the options writes an earlier run of the application left half done, and
//! says so in the window: what is being set again, what came of it, or what is left and why.
class OptionsSetAgainResume final : public QObject
{
    Q_OBJECT
public:
    OptionsSetAgainResume(ProjectStore &projects, IssueStore &issues, AuthStore &auth, QObject *parent = nullptr);

    //! Reads the waiting jobs and sets their items again, one job after the other.
    void start();
    //! The sentence for the window; none when nothing was left.
    const std::optional<QString> &message() const { return m_message; }
    //! Whether items wait that a retry would try again.
    bool canRetry() const { return m_canRetry; }
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> finish(QList<SetAgainJob> jobs);
    void say(std::optional<QString> message, bool canRetry);

    ProjectStore &m_projects;
    IssueStore &m_issues;
    AuthStore &m_auth;
    std::optional<QString> m_message;
    bool m_canRetry = false;
    bool m_running = false;
};
