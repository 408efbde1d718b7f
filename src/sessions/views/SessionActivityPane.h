#pragma once

#include "sessions/views/SessionsEnvironment.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class NotSentNote;
class QLabel;
class QuestionField;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

//! The "Activity" pane of a session's side panel: what Claude has been doing (model, cost, working
//! and waiting time, context, files edited, the last test or build), the plans it wrote with
//! "Approve Plan" and "Request Changes", a reviewer's findings to add to the comments of the
//! session it reviewed, the other agents on the issue with "Review the Changes" and "Add Helper",
//! and every transcript event, the newest kept in view. It reads the store whenever it changes.
class SessionActivityPane final : public QWidget
{
    Q_OBJECT

public:
    SessionActivityPane(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent = nullptr);

    //! "Changes to the plan before you start:", two line feeds and the text as typed.
    static QString planChangesText(const QString &changes);
    static inline const QString approvalText
        = QStringLiteral("The plan looks good. Go ahead with it, ticking its tasks off as they land.");

    //! The section titles shown now, in order.
    QStringList sectionTitles() const;
    //! The label and value rows of the "Claude Code" section.
    QList<std::pair<QString, QString>> summaryRows() const;
    //! The other agents' rows: role (or "Main session") and state word.
    QList<std::pair<QString, QString>> agentRows() const;
    QList<QPushButton *> agentButtons() const { return m_agentButtons; }
    QList<QWidget *> activityRows() const { return m_activityRows; }
    QLabel *activityPlaceholder() const { return m_activityPlaceholder; }
    QuestionField *planField() const { return m_planChanges; }
    QPushButton *requestChangesButton() const { return m_requestChanges; }
    QPushButton *approveButton() const { return m_approve; }
    QList<QPushButton *> readButtons() const { return m_readButtons; }
    QPushButton *reviewButton() const { return m_review; }
    QPushButton *addHelperButton() const { return m_addHelper; }
    QPushButton *addToCommentsButton() const { return m_addToComments; }
    QLabel *reviewWaitingLabel() const { return m_reviewWaiting; }
    QLabel *importedLabel() const { return m_imported; }
    QStringList findingTexts() const;
    //! The sheet open now (plan or helper), else null.
    QWidget *openSheet() const { return m_sheet; }
    QScrollArea *scrollArea() const { return m_scroll; }

    void requestChanges();
    void approvePlan();
    void reviewChanges();
    void addHelper();
    void addToComments();
    void readPlan(const QString &path);

private:
    void rebuild();
    std::optional<CodeSession> mainSession() const;
    void followNewest();

    SessionsEnvironment m_environment;
    CodeSession m_session;
    std::optional<int> m_importedCount;
    bool m_rebuildQueued = false;
    // Built once already: the events shown at first are not followed.
    bool m_built = false;
    std::optional<QString> m_lastEventId;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_sections = nullptr;
    // Built once and moved into each rebuild: the typed text survives the store's changes.
    QuestionField *m_planChanges = nullptr;
    QPushButton *m_requestChanges = nullptr;
    QPushButton *m_approve = nullptr;
    NotSentNote *m_notSent = nullptr;
    QPushButton *m_review = nullptr;
    QPushButton *m_addHelper = nullptr;
    QPushButton *m_addToComments = nullptr;
    QLabel *m_reviewWaiting = nullptr;
    QLabel *m_imported = nullptr;
    QLabel *m_activityPlaceholder = nullptr;
    QWidget *m_content = nullptr;
    // A guard, not a connection to the sheet's destroyed(): the sheet is the pane's child, so it
    // goes inside ~QWidget, when a slot of the pane would reach a pane already destroyed.
    QPointer<QWidget> m_sheet;
    QStringList m_titles;
    QList<std::pair<QString, QString>> m_summary;
    QList<std::pair<QString, QString>> m_agents;
    QList<QPushButton *> m_agentButtons;
    QList<QPushButton *> m_readButtons;
    QList<QWidget *> m_activityRows;
    QStringList m_findings;
};
