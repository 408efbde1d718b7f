#pragma once

#include "sessions/SessionPullRequest.h"
#include "sessions/views/SessionsEnvironment.h"

#include <QFrame>

class QLabel;

namespace sessioncard {

//! What a card's message row says, and in which manner.
struct Message
{
    enum class Kind
    {
        //! Claude's open question (orange, with a question symbol).
        question,
        //! Claude's last reply.
        reply,
        //! "Starting." or "Not running. Open it to resume."
        placeholder
    };
    Kind kind = Kind::placeholder;
    QString text;
    friend bool operator==(const Message &, const Message &) = default;
};
Message message(std::optional<SessionState> state, const SessionTranscript *transcript, bool terminalRunning);

//! How a pull request shows on a card.
struct Badge
{
    enum class Tone
    {
        failing,
        merged,
        closed,
        draft,
        open
    };
    QString text;
    QString symbol;
    Tone tone = Tone::open;
    //! "acme/api#12: Open, checks failing".
    QString tooltip;
    friend bool operator==(const Badge &, const Badge &) = default;
};
Badge badge(const SessionPullRequest &pullRequest);
QColor badgeColor(Badge::Tone tone);

//! The context share as a whole percentage, halves away from zero.
int contextPercent(qint64 tokens, qint64 limit);
//! Above 0.8 of the limit (unrounded): the figure shows in orange.
bool contextIsHigh(qint64 tokens, qint64 limit);
//! "#42 Fix the login redirect".
QString title(const CodeSession &session);
//! The money spent, as US dollars with two decimals in the user's locale.
QString costText(double dollars);

} // namespace sessioncard

//! One cell of the sessions overview: a session's state, what it is about, what Claude last said
//! or asks, and its edited files, last test, pull requests, cost and context. A click leaves the
//! overview and opens the session's tab. Built afresh from the store whenever the overview is.
class SessionCard final : public QFrame
{
    Q_OBJECT

public:
    SessionCard(const SessionsEnvironment &environment, const CodeSession &session, QWidget *parent = nullptr);

    QUuid sessionId() const { return m_session.id; }
    bool isWaiting() const { return m_waiting; }
    QColor borderColor() const { return m_border; }
    //! Opens the session, as a click does.
    void open();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SessionsEnvironment m_environment;
    CodeSession m_session;
    bool m_waiting = false;
    QColor m_border;
};
