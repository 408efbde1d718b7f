#pragma once

#include "sessions/views/SessionsEnvironment.h"

#include <QWidget>

class QFormLayout;
class QLabel;
class QMessageBox;
class PlanningSection;
class QPushButton;
class SessionStateDot;
namespace kit {
class LinkButton;
}

//! The "Issue" pane of a session's side panel: what the session works on and where (state,
//! branch, folder, harness record, pull requests), with the folder in the file manager, End or
//! Restart of its terminal, and Remove after a question.
class SessionPanel final : public QWidget
{
    Q_OBJECT

public:
    SessionPanel(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent = nullptr);

    //! Asks whether to remove the session; the dialog while it is open.
    QMessageBox *confirmRemove();
    QMessageBox *removeDialog() const { return m_removeDialog; }

    //! First in the panel; empty unless the session is a planning session.
    PlanningSection *planningSection() const { return m_planning; }
    QPushButton *endButton() const { return m_end; }
    QPushButton *restartButton() const { return m_restart; }
    QPushButton *showFolderButton() const { return m_showFolder; }
    QLabel *stateLabel() const { return m_stateWord; }
    QLabel *recordErrorLabel() const { return m_recordError; }
    QString folder() const;
    //! The links of the session's pull requests, in its order.
    const QList<kit::LinkButton *> &pullRequestLinks() const { return m_pullRequests; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void followSession();
    void showPullRequests();

    SessionsEnvironment m_environment;
    CodeSession m_session;
    PlanningSection *m_planning = nullptr;
    SessionStateDot *m_dot = nullptr;
    QLabel *m_stateWord = nullptr;
    QLabel *m_recordError = nullptr;
    QPushButton *m_showFolder = nullptr;
    QPushButton *m_end = nullptr;
    QPushButton *m_restart = nullptr;
    QMessageBox *m_removeDialog = nullptr;
    QFormLayout *m_form = nullptr;
    QList<kit::LinkButton *> m_pullRequests;
};
