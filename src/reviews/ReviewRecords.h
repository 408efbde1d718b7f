#pragma once

#include "issues/ItemSelections.h"
#include "sessions/ReviewDraft.h"
#include "sessions/SessionTranscript.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <optional>

struct CodeSession;
class SessionStore;

//! What a review with Claude is made of besides its views: the reviewer's folder and first prompt,
//! its brief, the colours of severities and posted states, and the state the review badge reads.
namespace reviews {

//! The colours the review views draw with, named for what they mean.
enum class Tint
{
    //! sRGB 208, 59, 59 in both appearances.
    red,
    orange,
    yellow,
    //! sRGB 12, 163, 12 in both appearances.
    green,
    //! sRGB 42, 120, 214, or 57, 135, 229 in the dark.
    blue,
    purple,
    secondary
};

//! The colour of a tint in the appearance in force.
QColor color(Tint tint);

//! "review-<repository name>-<number>": the reviewer's branch and its folder under the harness's
//! ".worktrees". The repository name is the last non-empty "/"-piece of `repo` (empty when none).
QString reviewFolderName(const PullRequestReference &reference);
//! The reviewer's first prompt for the pull request, checking it out under `folder`.
QString reviewerPrompt(const PullRequestReference &reference, const QString &folder);
//! "# Review of <repo>#<number>: <title>", an empty line, the link and a line break.
QString reviewBrief(const PullRequestReference &reference);
//! The values the team's review prompts are filled from: "issue", "pr", "title", "repo",
//! "number", "url" and "branch".
QHash<QString, QString> promptValues(const PullRequestReference &reference);
//! Sent after the team's prompts so that they do not push the JSON block out of the reply.
inline const QString closingSentence
    = QStringLiteral("Whatever these ask, still end your reply with the fenced ```json block as set out above.");
//! What "Review Again" types into the reviewer.
inline const QString reviewAgainText = QStringLiteral(
    "The PR may have changed. Fetch it again, review it afresh, and end the same way with the JSON block.");

//! A finding's colour by its severity, lowercased: blocker red, major orange, minor yellow,
//! anything else (nit, none) the secondary colour.
Tint findingTint(const SessionTranscript::Finding &finding);
//! Which open finding tints a file's badge: blocker 3, major 2, nit 0, anything else 1.
int severityRank(const SessionTranscript::Finding &finding);
//! The severity capsule's word: the severity, or "note", each word capitalised.
QString severityLabel(const SessionTranscript::Finding &finding);

struct Badge
{
    QString label;
    QString symbol;
    Tint tint = Tint::secondary;

    friend bool operator==(const Badge &, const Badge &) = default;
};

//! How the review was posted, by its exact event: "Approved", "Changes requested", "Commented",
//! else "Posted"; none while the draft has no `posted` link.
std::optional<Badge> postedState(const ReviewDraft &draft);
//! The verdict badge: exactly "approve" green "Approve", "request_changes" red "Request changes",
//! anything else "Comment" in the secondary colour.
Badge verdictBadge(const std::optional<QString> &verdict);

//! The draft of a session: the store's, else the empty draft.
ReviewDraft draftOf(const SessionStore &store, const QUuid &id);
//! The review the page shows: the result in the transcript's last reply, else the stored one.
std::optional<SessionTranscript::ReviewResult> reviewOf(const SessionStore &store, const CodeSession &session);

//! The review badge of a pull request's review session: "Reviewing", the posted state, "Needs
//! you", "Review ready" or "Review"; none without a review session.
std::optional<Badge> badgeStatus(const SessionStore &store, const QString &pullRequestId);

} // namespace reviews
