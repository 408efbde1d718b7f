#pragma once

#include "foundation/CoalescedCall.h"

#include <QDateTime>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <optional>

#include <functional>

class ReviewWatcher;
struct WatchPullRequest;
class SessionStore;
class QVBoxLayout;
struct IssueReference;

namespace reviews {

//! "Reviews asked of you" on the agents page: the review requests of one organisation that the
//! watcher holds and the user has not dismissed, each with "Review with Claude" (or "Open Review"
//! once a review session exists) and "Dismiss". Absent when there are none.
class ReviewRequestsSection final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        //! Starts or reopens the pull request's review session and shows it.
        std::function<void(const IssueReference &)> startReview;
        //! Shows a session's tab in the sessions window.
        std::function<void(const QUuid &)> openSession;
        std::function<void(const QUrl &)> openUrl;
    };

    ReviewRequestsSection(ReviewWatcher &watcher, SessionStore &store, QString org, Actions actions, QWidget *parent = nullptr);

    //! The rows shown, in order, each named by its pull request's id.
    const QList<QWidget *> &rows() const { return m_rows; }
    void refresh();

private:
    //! What a row shows, by which a refresh tells whether the row can stay.
    struct Shown
    {
        QString id;
        QString title;
        QString caption;
        std::optional<QUuid> session;
        friend bool operator==(const Shown &, const Shown &) = default;
    };
    Shown shownOf(const WatchPullRequest &pull, const QDateTime &now) const;
    QWidget *makeRow(const WatchPullRequest &pull, const Shown &shown);

    ReviewWatcher &m_watcher;
    SessionStore &m_store;
    QString m_org;
    Actions m_actions;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_heading = nullptr;
    //! The rows in order, and what each shows.
    QList<QWidget *> m_rows;
    QList<Shown> m_shown;
    bool m_refreshed = false;
    CoalescedCall m_refreshSoon{this, [this] { refresh(); }};
};

} // namespace reviews
