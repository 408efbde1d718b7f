#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

//! What a running session reports through its private terminal message and its folder's files,
//! read into values. Anything may print to a terminal, so a pull-request address is believed only
//! when it is one on the GitHub web host Dovrin is set to.
namespace sessions {

//! "changed": the session's files may have changed.
struct ChangedMessage
{
    friend bool operator==(const ChangedMessage &, const ChangedMessage &) = default;
};
//! "state:<word>" with a word of a session state (the word, unchanged).
struct StateMessage
{
    QString word;
    friend bool operator==(const StateMessage &, const StateMessage &) = default;
};
//! "pr:<address>" with an address that passed `pullRequestUrl`.
struct PullRequestMessage
{
    QUrl url;
    friend bool operator==(const PullRequestMessage &, const PullRequestMessage &) = default;
};
using TerminalMessage = std::variant<ChangedMessage, StateMessage, PullRequestMessage>;

//! `text` as the address of a pull request on the web host `webUrl`: the same scheme, host and
//! port (https, or plain http only where the web host itself is a plain http one, as the simulated
//! GitHub on this computer is), no user, query or fragment, and the path "/<owner>/<repo>/pull/
//! <number>" under the web host's own path. None for anything else.
std::optional<QUrl> pullRequestUrl(const QString &text, const QUrl &webUrl);

//! One payload of the terminal message; none for one that is ignored. `isStateWord` says whether
//! a "state:" word names a state (the sessions' own rule, passed in).
std::optional<TerminalMessage> readTerminalMessage(const QString &payload, const QUrl &webUrl,
                                                   bool (*isStateWord)(const QString &));

//! The first `count` characters of `text`, never splitting a surrogate pair.
QString leadingCharacters(const QString &text, qsizetype count);

} // namespace sessions
