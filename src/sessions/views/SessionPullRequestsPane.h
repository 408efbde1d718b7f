#pragma once

#include "sessions/CodeSession.h"
#include "sessions/SessionPullRequest.h"
#include "sessions/views/SessionsEnvironment.h"

#include <QSet>
#include <QWidget>

class NotSentNote;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class SessionEmptyState;

//! The "Pull Requests" pane of a session tab: the pull requests opened from the session's branch
//! or reported by it (a helper shows those of the session it helps), each with its state, checks
//! and open review feedback, and the two ways to hand work back to Claude: the failing checks, and
//! the ticked feedback. It only reads what the refreshes stored.
class SessionPullRequestsPane final : public QWidget
{
    Q_OBJECT

public:
    SessionPullRequestsPane(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent = nullptr);

    //! "spinner", "noPullRequests" or "pullRequestList".
    QString currentArea() const;
    SessionEmptyState *emptyState() const { return m_empty; }
    //! The line that says a send was refused because Claude does not run in the session.
    QLabel *notSentNote() const;
    //! The section of each pull request, in order (object name "pullRequest", property "prId").
    QList<QWidget *> sections() const;
    //! The buttons and boxes of the pull request `id`.
    QPushButton *sendFailuresButton(const QString &id) const;
    QPushButton *sendFeedbackButton(const QString &id) const;
    QCheckBox *feedbackBox(const QString &feedbackId) const;

    //! "2 failed, 1 running, 4 passed", or "None ran".
    static QString checksSummary(const QList<SessionPullRequest::Check> &checks);
    //! "Merged", "Closed", "Draft", "Open".
    static QString stateLabel(const SessionPullRequest &pullRequest);
    //! "Approved", "Changes requested", "Review required" (open only), or empty.
    static QString reviewWord(const SessionPullRequest &pullRequest);

private:
    void rebuild();
    QWidget *section(const SessionPullRequest &pullRequest, const QSet<QString> &sent, bool running);
    QUuid infoKey() const;
    void open(const QUrl &url) const;
    void sendFailures(const SessionPullRequest &pullRequest);
    void sendFeedback(const SessionPullRequest &pullRequest);

    SessionsEnvironment m_environment;
    CodeSession m_session;
    QSet<QString> m_unticked;
    QStackedLayout *m_stack = nullptr;
    SessionEmptyState *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    NotSentNote *m_notSent = nullptr;
};
