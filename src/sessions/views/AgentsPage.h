#pragma once

#include "foundation/CoalescedCall.h"
#include "sessions/views/WaitingAgent.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;
class SessionEmptyState;

//! One organisation's Claude Code sessions for a lead who runs several at once: the review
//! requests waiting on the user, then each session that waits on the user as a card (longest
//! waiting first), then the sessions still working, one line each; its toolbar starts a planning
//! session. It reads the store again on every change.
class AgentsPage final : public QWidget
{
    Q_OBJECT

public:
    AgentsPage(const AgentsInputs &inputs, const QString &org, QWidget *parent = nullptr);

    //! A session waits when its terminal runs and it asks something or holds an attention mark.
    static bool isWaiting(const SessionStore &store, const CodeSession &session);
    //! The waiting sessions of the organisation, by when they were marked (earliest first, unmarked
    //! last), newest made first among equals.
    static QList<CodeSession> waitingSessions(const SessionStore &store, const QString &org);
    //! The sessions whose terminal runs and that do not wait, newest made first.
    static QList<CodeSession> workingSessions(const SessionStore &store, const QString &org);
    //! The empty state's sentence for `working` working sessions.
    static QString nothingWaitingText(qsizetype working);

    QList<WaitingAgent *> cards() const { return m_cards; }
    QList<WorkingAgentRow *> rows() const { return m_rows; }
    SessionEmptyState *emptyState() const { return m_empty; }
    QLabel *workingHeading() const { return m_workingHeading; }
    QPushButton *planningButton() const { return m_planning; }

    void refresh();

private:
    AgentsInputs m_inputs;
    QString m_org;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_reviewRequests = nullptr;
    QWidget *m_lists = nullptr;
    QPushButton *m_planning = nullptr;
    SessionEmptyState *m_empty = nullptr;
    QLabel *m_workingHeading = nullptr;
    QList<WaitingAgent *> m_cards;
    QList<WorkingAgentRow *> m_rows;
    CoalescedCall m_refreshSoon{this, [this] { refresh(); }};
};
