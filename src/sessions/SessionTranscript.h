#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

//! What Dovrin knows about one Claude Code session from its transcript: the events (prompts,
//! replies, tool calls), the model, the money spent, how full the context window is, time spent
//! working and waiting on the user, the last test or build, the open question, plans, edited files
//! and the last reply. A plain value built by TranscriptReader; the session views only read it.
struct SessionTranscript
{
    //! What kind of thing happened, in this order: a tool call (with the tool's name), a prompt
    //! that reached the agent, text the agent wrote.
    struct EventKind
    {
        enum class Type : quint8 { Tool, Prompt, Reply };

        Type type = Type::Prompt;
        //! The tool's name as the transcript gives it ("Bash", "Edit" …), "Tool" when the call
        //! names none; empty for prompts and replies.
        QString toolName;

        static EventKind tool(QString name) { return {Type::Tool, std::move(name)}; }
        static EventKind prompt() { return {Type::Prompt, {}}; }
        static EventKind reply() { return {Type::Reply, {}}; }
        bool isTool() const noexcept { return type == Type::Tool; }

        friend bool operator==(const EventKind &, const EventKind &) = default;
    };

    struct Event
    {
        //! A tool call's identifier; a prompt's line identifier; a reply's line identifier, "-" and
        //! the block's position. Not enforced to be unique.
        QString id;
        EventKind kind;
        std::optional<QDateTime> at;
        //! The prompt or reply text (trimmed), or a tool call's one-line subject (the command, the
        //! file, the pattern …); may be empty for a tool.
        QString text;
        //! Tools only: none while the call has no result, then whether the result was an error.
        std::optional<bool> failed;

        friend bool operator==(const Event &, const Event &) = default;
    };

    //! The newest finished test or build command.
    struct Check
    {
        QString command;
        bool passed = false;
        std::optional<QDateTime> at;

        friend bool operator==(const Check &, const Check &) = default;
    };

    //! A question the agent is asking, with the options it offers.
    struct Question
    {
        struct Option
        {
            QString label;
            QString description;

            friend bool operator==(const Option &, const Option &) = default;
        };

        struct Item
        {
            QString header;
            QString question;
            QList<Option> options;
            bool multiSelect = false;

            friend bool operator==(const Item &, const Item &) = default;
        };

        //! The identifier of the tool call that asks.
        QString id;
        QList<Item> items;

        friend bool operator==(const Question &, const Question &) = default;
    };

    //! One remark of a reviewing agent on one place in the code. Stored in this JSON form.
    struct Finding
    {
        //! The file's path as the reviewer gives it.
        QString path;
        //! The line in the new version of the file.
        std::optional<int> line;
        QString comment;
        //! Free text; the review prompt asks for "blocker", "major", "minor" or "nit".
        std::optional<QString> severity;
        //! The replacement for that one line.
        std::optional<QString> suggestion;

        //! What ties the user's decision to the finding: the path, ":", the line ("0" without one),
        //! ":", and the first 60 characters of the comment as the user sees them (graphemes, so a
        //! letter with a combining accent counts once). Findings with equal keys share a decision.
        QString decisionKey() const;

        friend bool operator==(const Finding &, const Finding &) = default;

        static constexpr auto fields = std::tuple{json::field("path", &Finding::path),
                                                  json::optional("line", &Finding::line),
                                                  json::field("comment", &Finding::comment),
                                                  json::optional("severity", &Finding::severity),
                                                  json::optional("suggestion", &Finding::suggestion)};
    };

    //! What a reviewing agent ends its reply with; also kept in a session's record in this form.
    struct ReviewResult
    {
        QString summary;
        //! Free text; the review prompt asks for "approve", "comment" or "request_changes".
        std::optional<QString> verdict;
        QList<Finding> findings;

        friend bool operator==(const ReviewResult &, const ReviewResult &) = default;

        static constexpr auto fields = std::tuple{json::field("summary", &ReviewResult::summary),
                                                  json::optional("verdict", &ReviewResult::verdict),
                                                  json::field("findings", &ReviewResult::findings)};
    };

    static constexpr qsizetype maxEvents = 400;
    static constexpr qint64 defaultContextLimit = 200000;
    static constexpr qint64 millionContextLimit = 1000000;

    //! Oldest first; never more than maxEvents (the reader drops the oldest).
    QList<Event> events;
    //! The model of the newest assistant message; never the placeholder "<synthetic>".
    std::optional<QString> model;
    //! US dollars spent over all of the session's runs.
    double costUSD = 0;
    //! Tokens in the context window as of the newest assistant message whose usage gave a
    //! positive total.
    std::optional<qint64> contextTokens;
    //! The context window's size; a one-million-token model raises it for good.
    qint64 contextLimit = defaultContextLimit;
    double workingSeconds = 0;
    double waitingSeconds = 0;
    std::optional<Check> lastCheck;
    std::optional<Question> question;
    //! Plan documents written or edited, in the order first seen, no duplicates.
    QStringList plans;
    QSet<QString> filesEdited;
    std::optional<QString> lastReply;
    std::optional<QDateTime> lastActivity;

    friend bool operator==(const SessionTranscript &, const SessionTranscript &) = default;

    //! The tool call running now: the newest tool event, when it has no result yet. An older call
    //! still without a result does not count once a newer call exists.
    std::optional<Event> pendingToolEvent() const;
    //! The review result in the last ```json block of the last reply, when it decodes as one.
    std::optional<ReviewResult> reviewResultFromReply() const;
    //! The findings of the last reply: a review result's, or a bare list of findings in the same
    //! block; empty when there is neither.
    QList<Finding> reviewFindings() const;
};
