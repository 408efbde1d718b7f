#pragma once

#include "claude/AskConversations.h"
#include "metrics/MetricsWindow.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QuestionField;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kit {
class Label;
}

//! The organisation's "Ask" page: a conversation with Claude about the organisation, with example
//! questions while it is empty, Claude's replies as Markdown, and Stop while it works.
class AskOrgPage final : public QWidget
{
    Q_OBJECT

public:
    //! The window's metrics window and chosen team as they stand: read when a conversation begins
    //! (its delivery numbers cover the window, its workload is the team's) and when the empty page
    //! names the window.
    using ScopeSource = std::function<AskConversations::Scope()>;

    //! `displayName` titles the empty page.
    AskOrgPage(AskConversations &store, QString org, QString displayName, ScopeSource scope,
               QWidget *parent = nullptr);
    //! A page whose metrics window never changes, over the whole organisation.
    AskOrgPage(AskConversations &store, QString org, QString displayName, MetricsWindow window,
               QWidget *parent = nullptr);

    //! The window's metrics window or team may have changed: the empty page names the window
    //! afresh. Conversations already begun keep the context they were given.
    void scopeChanged();

    static const QStringList &exampleQuestions();

    // What a test drives and reads.
    QuestionField *questionField() const { return m_question; }
    QPushButton *askButton() const { return m_ask; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *newConversationButton() const { return m_newConversation; }
    //! The texts of the bubbles shown, oldest first.
    QStringList bubbleTexts() const;
    //! The error shown under the conversation; empty when none.
    QString errorText() const;
    QString placeholder() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ask(const QString &text);
    void rebuild();
    void updateControls();
    //! Scrolls, animated, to `value` while the page follows its last message.
    void glideTo(int value);

    AskConversations &m_store;
    QString m_org;
    QString m_displayName;
    ScopeSource m_scope;
    QString m_windowPhrase;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_blocks = nullptr;
    QuestionField *m_question = nullptr;
    QPushButton *m_ask = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_newConversation = nullptr;
    QStringList m_bubbles;
    QString m_error;
    qsizetype m_shownMessages = -1;
    //! Since the number of messages changed, and until the reader scrolls.
    bool m_followLast = false;
    QPointer<QPropertyAnimation> m_glide;
};
