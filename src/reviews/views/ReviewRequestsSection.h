#pragma once

#include "foundation/CoalescedCall.h"

#include <QWidget>

#include <functional>

class ReviewWatcher;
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

    //! The rows shown, each named by its pull request's id.
    QList<QWidget *> rows() const;
    void refresh();

private:
    ReviewWatcher &m_watcher;
    SessionStore &m_store;
    QString m_org;
    Actions m_actions;
    QVBoxLayout *m_column = nullptr;
    CoalescedCall m_refreshSoon{this, [this] { refresh(); }};
};

} // namespace reviews
