#pragma once

#include "sessions/SessionPullRequest.h"
#include "sessions/views/SessionsEnvironment.h"

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class MarkdownText;
class NotSentNote;
class QLabel;
class QuestionField;
class QPushButton;
class QToolButton;
class QVBoxLayout;

//! What the agents page and its cards are handed besides the sessions' own environment: the
//! views other parts of the sessions feature make, each optional.
struct AgentsInputs
{
    SessionsEnvironment sessions;
    //! The question card of a session that waits for an answer; unset: a line that points to the
    //! session.
    std::function<QWidget *(const CodeSession &, QWidget *)> questionCard = {};
    //! The team's prompts for use inside a session, each (title, text composed for the session).
    std::function<QList<std::pair<QString, QString>>(const CodeSession &)> teamPrompts = {};
    //! The review requests waiting on the user in an organisation; unset or null: none shown.
    std::function<QWidget *(const QString &org, QWidget *)> reviewRequests = {};
};

namespace agentviews {

//! Whether the session waits for an answer: its terminal runs and its transcript has an open
//! question, or its state is "needs you".
bool isAwaitingAnswer(const SessionStore &store, const QUuid &id);
//! "#<issue number> <session title>".
QString titleText(const CodeSession &session);
//! Shows the session's tab, then the sessions window.
void openAgentSession(const SessionsEnvironment &environment, const CodeSession &session);
//! The text of the transcript's last reply when it is not empty.
std::optional<QString> lastReplyText(const std::optional<SessionTranscript> &transcript);
//! The tool steps since the user last spoke, at most the last eight, oldest first.
QList<SessionTranscript::Event> recentSteps(const SessionTranscript &transcript);
//! "api#42", with " failing" for an open pull request with a failed check.
QString pullRequestChip(const SessionPullRequest &pullRequest, bool *failing = nullptr);

} // namespace agentviews

//! A session that waits on the user, as the agents page shows it: who it is and in what state, how
//! long it has waited, files edited and its pull requests, what Claude said last and did since the
//! user last spoke, and a way to answer: the question card while Claude asks, else a reply field
//! with the saved prompts.
class WaitingAgent final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxSteps = 8;

    WaitingAgent(const AgentsInputs &inputs, const CodeSession &session, QWidget *parent = nullptr);

    QUuid sessionId() const { return m_session.id; }
    //! Re-reads the store (the page calls it on every change).
    void refresh();
    //! Sends the reply field: trimmed, typed into the session; emptied once it was typed.
    void send();
    //! Types `text` into the session; a refusal (Claude not running) is said under the reply row.
    bool sendPrompt(const QString &text);

    QLabel *titleLabel() const { return m_title; }
    //! The meta line's parts: state word, waiting time, files edited, pull-request chips.
    QStringList metaTexts() const { return m_meta; }
    QStringList chipTexts() const { return m_chips; }
    //! The Markdown of what Claude said last; null when it said nothing.
    MarkdownText *saidText() const { return m_said; }
    QWidget *saidBlock() const { return m_saidBlock; }
    QToolButton *activityToggle() const { return m_toggle; }
    QStringList stepTexts() const { return m_steps; }
    QuestionField *replyField() const { return m_reply; }
    QPushButton *sendButton() const { return m_send; }
    QToolButton *promptsButton() const { return m_prompts; }
    QPushButton *openButton() const { return m_open; }
    //! The question card (or its stand-in) while the session waits for an answer; else null.
    QWidget *answerWidget() const { return m_answer; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fillPromptsMenu();

    AgentsInputs m_inputs;
    CodeSession m_session;
    bool m_showsActivity = false;
    QStringList m_meta;
    QStringList m_chips;
    QStringList m_steps;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_dynamic = nullptr;
    QLabel *m_title = nullptr;
    MarkdownText *m_said = nullptr;
    QWidget *m_saidBlock = nullptr;
    QToolButton *m_toggle = nullptr;
    QWidget *m_replyRow = nullptr;
    NotSentNote *m_notSent = nullptr;
    QuestionField *m_reply = nullptr;
    QPushButton *m_send = nullptr;
    QToolButton *m_prompts = nullptr;
    QPushButton *m_open = nullptr;
    QWidget *m_answer = nullptr;
    bool m_awaiting = false;
};

//! A session that is still working: its state's dot, its title and the last thing it did; a click
//! opens the session.
class WorkingAgentRow final : public QPushButton
{
    Q_OBJECT

public:
    WorkingAgentRow(const AgentsInputs &inputs, const CodeSession &session, QWidget *parent = nullptr);

    QUuid sessionId() const { return m_session.id; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *lastEventLabel() const { return m_last; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CodeSession m_session;
    QLabel *m_title = nullptr;
    QLabel *m_last = nullptr;
};
