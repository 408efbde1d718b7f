#pragma once

#include "sessions/views/SessionsEnvironment.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class HarnessDocumentHost;
class HarnessIssueSection;
class QDialog;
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
//! Restart of its terminal, and Remove after a question; below, the harness documents that name its
//! issue, read in a sheet over the panel. Issues and pull requests they link to open in their own
//! windows.
class SessionPanel final : public QWidget
{
    Q_OBJECT

public:
    SessionPanel(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent = nullptr);
    ~SessionPanel() override;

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
    //! The harness documents that name the session's issue; none for a planning session or
    //! without the harness stores.
    HarnessIssueSection *harnessSection() const { return m_harnessSection; }

    //! Where links inside the panel go: a pull request or an issue to its window, a harness
    //! document to the reading sheet; anything else nowhere.
    void navigate(const DetailSelection &destination);
    //! The path of the harness document the reading sheet shows; none while it is not shown.
    std::optional<QString> readingPath() const;
    //! The reading sheet while it is shown, and the document host inside it.
    QDialog *readingSheet() const;
    HarnessDocumentHost *readingHost() const { return m_readingHost; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void followSession();
    void showPullRequests();
    void read(const QString &path);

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
    HarnessIssueSection *m_harnessSection = nullptr;
    QPointer<QDialog> m_readingSheet;
    HarnessDocumentHost *m_readingHost = nullptr;
    std::optional<QString> m_readingPath;
};
