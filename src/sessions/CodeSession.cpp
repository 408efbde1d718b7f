/*
 * Derives a session's texts, reads stored sessions with their fall-backs, and maps session states
 * to words, labels and tones. Lookups in both directions use one table, so a word written by
 * sessionStateWord() is read back as the same state.
 */
#include "sessions/CodeSession.h"

#include <array>

QString CodeSession::title() const
{
    return role ? *role + QStringLiteral(": ") + issue.title : issue.title;
}

QString CodeSession::numberedTitle() const
{
    return issue.number >= 1 ? u'#' + QString::number(issue.number) + u' ' + title() : title();
}

QString CodeSession::closingReference() const
{
    const QString number = u'#' + QString::number(issue.number);
    return issue.repo == repo ? number : issue.repo + number;
}

QString CodeSession::folderName() const
{
    // QUuid writes its hexadecimal digits in lower case, hence the conversion.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

void fromJson(const json::Value &value, CodeSession &out)
{
    json::decodeFields(value, out);
    // Has to follow the table's decoding, which is what fills in the issue.
    if (!value.optional<QString>("repo"))
        out.repo = out.issue.repo;
    // Lists written before a session could have several pull requests hold the one it had.
    const std::optional<json::Value> current = value.find("pullRequests");
    // An empty list that is present counts as an answer: the older key is then ignored.
    if (!current || current->isNull()) {
        out.pullRequests.clear();
        if (auto older = value.optional<QUrl>("pullRequest"))
            out.pullRequests.append(*older);
    }
}

namespace {

struct StateNames
{
    SessionState state;
    QStringView word;
    QStringView label;
    SessionStateTone tone;
};

// A new state needs a row here and a larger array size. "stopped" stays last because namesOf()
// falls back to the last row.
constexpr std::array<StateNames, 7> stateNames{{
    {SessionState::starting, u"starting", u"Starting", SessionStateTone::working},
    {SessionState::working, u"working", u"Working", SessionStateTone::working},
    {SessionState::needsYou, u"needs-you", u"Needs you", SessionStateTone::attention},
    {SessionState::idle, u"idle", u"Your turn", SessionStateTone::done},
    {SessionState::exited, u"exited", u"Claude exited", SessionStateTone::faded},
    {SessionState::failed, u"failed", u"Couldn't start", SessionStateTone::attention},
    {SessionState::stopped, u"stopped", u"Stopped", SessionStateTone::faded},
}};

const StateNames &namesOf(std::optional<SessionState> state)
{
    const SessionState shown = state.value_or(SessionState::stopped);
    for (const StateNames &names : stateNames)
        if (names.state == shown)
            return names;
    return stateNames.back();
}

} // namespace

QString sessionStateWord(SessionState state)
{
    return namesOf(state).word.toString();
}

std::optional<SessionState> sessionStateFromWord(QStringView word)
{
    // Compares the stored word, not the label: "idle" is found, "Your turn" is not.
    for (const StateNames &names : stateNames)
        if (names.word == word)
            return names.state;
    return std::nullopt;
}

QString sessionStateLabel(std::optional<SessionState> state)
{
    return namesOf(state).label.toString();
}

SessionStateTone sessionStateTone(std::optional<SessionState> state)
{
    return namesOf(state).tone;
}
