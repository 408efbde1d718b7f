#pragma once

#include "claude/ClaudeRunner.h"
#include "foundation/Async.h"
#include "metrics/MetricsWindow.h"
#include "storage/CacheWriteQueue.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

//! What a conversation's context is made for, as the asking page stands when its first question is
//! sent: the page's metrics window, and the team its window narrows the organisation to (none: the
//! whole organisation).
struct AskScope
{
    MetricsWindow window = {};
    std::optional<QString> teamID = {};
};

namespace askworkspaces {

//! The names an "AskWorkspaces.json" lists that are of the asking page's own form ("dovrin-ask-"
//! and letters, digits and hyphens only): the only ones a start-up removes. Throws
//! json::DecodeError when the file does not read.
QSet<QString> leftovers(const QByteArray &record);
//! The file's bytes naming the workspaces.
QByteArray record(const QStringList &names);

} // namespace askworkspaces

//! The conversations with Claude about each organisation, one per organisation, held in memory for
//! the life of the program. The first question of a conversation writes the organisation's context
//! files into a workspace named after it and starts a Claude session whose id is the
//! conversation's; later questions resume that session there. A workspace is removed when its
//! conversation is started over and when the program quits. The names of the workspaces that may
//! exist are kept in "AskWorkspaces.json" in the bundle folder, so those of a run that was killed
//! are removed when the next one starts.
class AskConversations final : public QObject
{
    Q_OBJECT

public:
    struct Message
    {
        QUuid id;
        bool fromYou = false;
        QString text;
        friend bool operator==(const Message &, const Message &) = default;
    };

    struct Conversation
    {
        //! A lower-case UUID: the Claude session's id, and part of the workspace's name.
        QString id;
        QList<Message> messages;
        bool working = false;
        std::optional<QString> error;
        //! Claude has answered in this session, so a follow-up may resume it.
        bool answered = false;
    };

    using Scope = AskScope;

    //! The context files of an organisation at the moment of a conversation's first question, for
    //! the asking page's scope.
    using ContextFiles = std::function<QMap<QString, QByteArray>(const QString &org, const Scope &scope)>;
    //! Brings into the stores what a first question's context files are read from (the issue
    //! history loaded or synced), awaited before they are read; a stop cancels `token`.
    using Gather = std::function<QCoro::Task<>(const QString &org, const Scope &scope, CancellationToken token)>;

    AskConversations(claude::ClaudeRunner &runner, ContextFiles contextFiles, Gather gather = {},
                     QObject *parent = nullptr);
    //! Removes the workspaces still there.
    ~AskConversations() override;

    //! The organisation's conversation, or null before its first question.
    const Conversation *conversation(const QString &org) const;

    //! Sends a question (trimmed). Nothing happens for a blank one or while the conversation is
    //! working; returns whether it was sent. A first question's context is made for `scope`.
    bool ask(const QString &org, const QString &text, const Scope &scope = Scope{});
    //! Stops the question being answered: the child ends and the conversation says so.
    void stop(const QString &org);
    //! Forgets the conversation and removes its workspace; the next question starts afresh.
    void startOver(const QString &org);
    //! Removes every workspace left, waiting a little for each: for quitting.
    void removeWorkspacesNow();

    //! The workspaces that may exist now, by name.
    QStringList workspaces() const;

    static QString workspaceName(const QString &org, const QString &conversationId);
    //! The file that names the workspaces that may exist.
    static QString recordPath();
    static QString firstPrompt(const QString &org, const QString &question);
    static const QStringList &allowedTools();
    static const QString &stoppedSentence();

Q_SIGNALS:
    //! The organisation's conversation changed (a message, its working state or its error).
    void changed(const QString &org);

private:
    //! Runs the question; with `context`, the first question's, after gathering and writing the
    //! context files of that scope.
    QCoro::Task<> send(QString org, QString id, claude::RunRequest request, std::optional<Scope> context,
                       CancellationToken token);
    void forgetWorkspace(const QString &name);
    QCoro::Task<> removeLeftovers();
    QCoro::Task<> removeLeftover(QString name);
    //! Has the record written on a worker; send() waits for it before a workspace is made.
    void saveRecord();
    //! The record's write as the workspaces stand now (its removal when there are none).
    CacheWriteQueue::Job recordJob() const;

    claude::ClaudeRunner &m_runner;
    ContextFiles m_contextFiles;
    Gather m_gather;
    QHash<QString, Conversation> m_conversations;
    QHash<QString, CancellationToken> m_running;
    QSet<QString> m_workspaces;
    //! Workspaces no conversation has any more that may still be there: an earlier run's, or
    //! those being removed.
    QSet<QString> m_leftovers;
    // Last, so that it goes first and writes the record while the names are still here.
    CacheWriteQueue m_record;
};
