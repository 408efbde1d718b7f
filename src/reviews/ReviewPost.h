#pragma once

#include "github/GitHubAPI.h"
#include "issues/ItemSelections.h"
#include "reviews/ReviewedPullRequest.h"
#include "sessions/ReviewDraft.h"
#include "sessions/SessionTranscript.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class SessionStore;

//! Turning a reviewer's findings and the user's draft into one GitHub review, and posting it.
namespace reviews {

//! One line comment of a posted review: "path", "line", "side" ("RIGHT" new, "LEFT" old), "body".
struct LineComment
{
    QString path;
    int line = 0;
    QString side;
    QString body;

    friend bool operator==(const LineComment &, const LineComment &) = default;
};

//! A finding that goes into the review's body, with the text to post and no suggestion.
struct BodyFinding
{
    QString path;
    std::optional<int> line;
    std::optional<QString> severity;
    QString text;

    friend bool operator==(const BodyFinding &, const BodyFinding &) = default;
};

struct Partition
{
    //! The findings on lines the diff shows, then the user's own comments.
    QList<LineComment> lineComments;
    QList<BodyFinding> bodyFindings;

    friend bool operator==(const Partition &, const Partition &) = default;
};

//! Whether the pull request's diff shows `line` on the new side of the first file at `path`.
bool diffShowsLine(const ReviewedPullRequest &pullRequest, const QString &path, std::optional<int> line);
//! Dismissed findings left out; a finding on a line the diff shows as a line comment (with its
//! suggestion block unless edited), any other in the body; then the own comments.
Partition partition(const std::optional<SessionTranscript::ReviewResult> &review, const ReviewedPullRequest &pullRequest,
                    const ReviewDraft &draft);
//! The event the sheet starts on: exactly "approve" APPROVE, "request_changes" REQUEST_CHANGES,
//! anything else COMMENT.
QString prefillEvent(const std::optional<SessionTranscript::ReviewResult> &review);
//! The summary, then (when there are any) two line feeds and one "- `path:line`: text" line per
//! body finding.
QString prefillBody(const std::optional<SessionTranscript::ReviewResult> &review, const QList<BodyFinding> &bodyFindings);
//! "1 finding isn't on a line the diff shows, so it's in the body.", "3 findings aren't …"; empty for none.
QString bodyFooter(qsizetype bodyFindings);
//! "0 inline comments", "1 inline comment", "2 inline comments".
QString inlineHeader(qsizetype lineComments);
//! Whether the confirming button may post: an approval always; else a body that is not blank
//! or at least one line comment.
bool canPost(const QString &event, const QString &body, qsizetype lineComments);
//! The POST body: "commit_id", "event", "body" and "comments".
QByteArray requestBody(const QString &headSHA, const QString &event, const QString &body, const QList<LineComment> &comments);
//! "repos/<repo>/pulls/<number>/reviews".
QString reviewsPath(const PullRequestReference &reference);

//! What one post is sent with.
struct PostRequest
{
    PullRequestReference reference;
    QString headSHA;
    QString event;
    QString body;
    QList<LineComment> comments;
    //! The signed-in user, whose review a lost answer is looked for among the pull request's.
    QString login;
    //! An earlier attempt's answer was lost (a time-out, the network, GitHub's gateway): the
    //! review may have landed, so the pull request's reviews are read before posting again.
    bool earlierAnswerLost = false;
};

//! What the sheet says after "GitHub didn't take it: ": the error's sentence, and for a refusal
//! the reasons GitHub lists under "errors" ("Can not approve your own pull request").
QString refusalText(const APIError &error);

//! Whether a failed post may still have reached GitHub: no answer came, or the gateway's.
bool answerMayBeLost(const APIError &error);

namespace replies {
struct ListedReview;
} // namespace replies

//! The page of the review among `reviews` that is the request's post landed after all: the user's,
//! on the request's commit, with its body (the pull request's own page when GitHub names none).
std::optional<QUrl> landedReview(const QList<replies::ListedReview> &reviews, const PostRequest &request);

//! Posts the review and gives the posted review's page (the pull request's own when GitHub's
//! answer names none). After a lost answer a review of the user's on that commit with that body
//! is taken as the post, and nothing is sent. Throws the APIError of a refusal or failure.
QCoro::Task<QUrl> postReview(GitHubAPI api, PostRequest request);

//! Records a successful post in the session's draft: `posted`, then `postedAt`, then `postedEvent`,
//! each stored with the session list; a lost answer's mark goes with the last.
void recordPosted(SessionStore &store, const QUuid &session, const QUrl &posted, const QDateTime &at, const QString &event);

//! Marks the session's draft (stored with the session list) as having lost a post's answer at
//! `at`, so the next post looks for the review first; an earlier mark stays.
void recordAnswerLost(SessionStore &store, const QUuid &session, const QDateTime &at);

//! Whether a post of the session's draft must look for an earlier one first.
bool earlierAnswerLost(const SessionStore &store, const QUuid &session);

} // namespace reviews
