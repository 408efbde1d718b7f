/*
 * Turns a review's result and the user's draft into one GitHub pull request review, posts it and
 * records the outcome. partition() splits the findings into line comments and findings for the
 * body, and the prefill functions derive the event and the text from the result. postReview()
 * sends everything in one request and does not touch the store: the caller passes in whether an
 * earlier answer was lost, and records the outcome with recordPosted() or recordAnswerLost().
 * After a lost answer, the next attempt first looks for the review on GitHub, so that it is not
 * posted twice.
 */
#include "reviews/ReviewPost.h"

#include "foundation/Json.h"
#include "github/APIError.h"
#include "reviews/ReviewReplies.h"
#include "sessions/SessionStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace reviews {

namespace {

// Also tells a full page from the last one in postReview(), so it must not exceed the 100 entries
// GitHub serves per page.
constexpr int reviewsPerPage = 100;
// A pull request with more reviews than this is not searched further for a lost post.
constexpr int maxReviewPages = 10;

QString suggestionBlock(const QString &suggestion)
{
    return QStringLiteral("\n\n```suggestion\n") + suggestion + QStringLiteral("\n```");
}

} // namespace

bool diffShowsLine(const ReviewedPullRequest &pullRequest, const QString &path, std::optional<int> line)
{
    // Needed before the comparison below: an empty line would equal the empty newLine of a row
    // without a new side, and the finding would pass as shown.
    if (!line)
        return false;
    const ReviewedPullRequest::File *file = pullRequest.file(path);
    if (!file)
        return false;
    return std::any_of(file->lines.cbegin(), file->lines.cend(), [&line](const DiffLine &row) { return row.newLine == line; });
}

Partition partition(const std::optional<SessionTranscript::ReviewResult> &review, const ReviewedPullRequest &pullRequest,
                    const ReviewDraft &draft)
{
    Partition out;
    if (review) {
        for (const SessionTranscript::Finding &finding : review->findings) {
            const std::optional<ReviewDraft::Decision> decision = draft.decision(finding.decisionKey());
            if (decision && decision->isDismissed())
                continue;
            // An edited finding goes out with exactly the user's text, so its suggestion block is
            // left off below.
            const bool edited = decision && decision->isEdited();
            const QString text = edited ? decision->text : finding.comment;
            // GitHub refuses the whole review if one comment names a line outside the diff, so
            // such findings go to the body instead. A true result also means that finding.line
            // holds a value, which makes the dereference below valid.
            if (diffShowsLine(pullRequest, finding.path, finding.line)) {
                QString body = text;
                if (finding.suggestion && !edited)
                    body += suggestionBlock(*finding.suggestion);
                out.lineComments.append({finding.path, *finding.line, QStringLiteral("RIGHT"), body});
            } else {
                out.bodyFindings.append({finding.path, finding.line, finding.severity, text});
            }
        }
    }
    // Own comments are added even without a review result. LEFT is the old side of the diff, RIGHT
    // the new one.
    for (const ReviewDraft::Comment &comment : draft.comments)
        out.lineComments.append(
            {comment.path, comment.line, comment.isOld ? QStringLiteral("LEFT") : QStringLiteral("RIGHT"), comment.body});
    return out;
}

QString prefillEvent(const std::optional<SessionTranscript::ReviewResult> &review)
{
    // No review, no verdict and an unknown word all end as COMMENT, so approving or requesting
    // changes takes an exact match.
    const std::optional<QString> verdict = review ? review->verdict : std::nullopt;
    if (verdict == u"approve")
        return QStringLiteral("APPROVE");
    if (verdict == u"request_changes")
        return QStringLiteral("REQUEST_CHANGES");
    return QStringLiteral("COMMENT");
}

QString prefillBody(const std::optional<SessionTranscript::ReviewResult> &review, const QList<BodyFinding> &bodyFindings)
{
    QString body = review ? review->summary : QString();
    if (bodyFindings.isEmpty())
        return body;
    QStringList lines;
    for (const BodyFinding &finding : bodyFindings) {
        // The place reads src/a.cpp:12, or just src/a.cpp for a finding without a line.
        QString place = finding.path;
        if (finding.line)
            place += u':' + QString::number(*finding.line);
        lines.append(QStringLiteral("- `") + place + QStringLiteral("`: ") + finding.text);
    }
    return body + QStringLiteral("\n\n") + lines.join(u'\n');
}

QString bodyFooter(qsizetype bodyFindings)
{
    if (bodyFindings <= 0)
        return {};
    // Noun, verb and pronoun change together: "1 finding isn't … it's in the body", "2 findings
    // aren't … they're in the body".
    const bool one = bodyFindings == 1;
    return QString::number(bodyFindings) + QStringLiteral(" finding") + (one ? QStringLiteral(" isn't") : QStringLiteral("s aren't"))
           + QStringLiteral(" on a line the diff shows, so ") + (one ? QStringLiteral("it's") : QStringLiteral("they're"))
           + QStringLiteral(" in the body.");
}

QString inlineHeader(qsizetype lineComments)
{
    return QString::number(lineComments) + QStringLiteral(" inline comment") + (lineComments == 1 ? QString() : QStringLiteral("s"));
}

bool canPost(const QString &event, const QString &body, qsizetype lineComments)
{
    // An approval may go out bare; another event needs a body with more than white space, or at
    // least one line comment.
    return event == u"APPROVE" || !body.trimmed().isEmpty() || lineComments > 0;
}

QByteArray requestBody(const QString &headSHA, const QString &event, const QString &body, const QList<LineComment> &comments)
{
    QJsonArray lines;
    for (const LineComment &comment : comments)
        lines.append(QJsonObject{{QStringLiteral("path"), comment.path},
                                 {QStringLiteral("line"), comment.line},
                                 {QStringLiteral("side"), comment.side},
                                 {QStringLiteral("body"), comment.body}});
    // commit_id ties the line numbers to the commit that was reviewed; without it GitHub would
    // take the newest one. landedReview() compares the same SHA later.
    return QJsonDocument(QJsonObject{{QStringLiteral("commit_id"), headSHA},
                                     {QStringLiteral("event"), event},
                                     {QStringLiteral("body"), body},
                                     {QStringLiteral("comments"), lines}})
        .toJson(QJsonDocument::Compact);
}

QString reviewsPath(const PullRequestReference &reference)
{
    return QStringLiteral("repos/") + reference.repo + QStringLiteral("/pulls/") + QString::number(reference.number)
           + QStringLiteral("/reviews");
}

QString refusalText(const APIError &error)
{
    QString sentence = error.message();
    if (error.kind() != APIError::Kind::Http || error.body().isEmpty())
        return sentence;
    QStringList reasons;
    try {
        const json::Document document = json::parse(error.body().toUtf8());
        const std::optional<json::Value> errors = document.root().isObject() ? document.root().find("errors") : std::nullopt;
        // Reasons come as plain strings or as objects with a message; entries of another shape are
        // skipped.
        if (errors && errors->isArray())
            for (const json::Value &reason : errors->elements()) {
                if (reason.isString())
                    reasons.append(reason.toString());
                else if (reason.isObject())
                    if (const std::optional<json::Value> message = reason.find("message"); message && message->isString())
                        reasons.append(message->toString());
            }
    } catch (const json::DecodeError &) {
        // Not JSON: the sentence says what there is to say.
    }
    constexpr qsizetype longest = 300;
    // simplified() folds line breaks into spaces, so the result stays on one line. Reasons "a" and
    // "b" after the sentence "Refused" give "Refused (a; b)"; a list of over 300 characters is cut
    // there and ends in an ellipsis.
    QString listed = reasons.join(QStringLiteral("; ")).simplified();
    if (listed.size() > longest)
        listed = listed.first(longest).trimmed() + QChar(0x2026);
    return listed.isEmpty() ? sentence : sentence + QStringLiteral(" (") + listed + u')';
}

bool answerMayBeLost(const APIError &error)
{
    // True where GitHub may have carried out the request although no usable answer came: a broken
    // connection, a timeout, status 0 or 5xx. A 422, for one, is a definite refusal, so the next
    // attempt needs no search.
    switch (error.kind()) {
    case APIError::Kind::Network:
    case APIError::Kind::TimedOut: return true;
    case APIError::Kind::Http: return error.status() == 0 || error.status() >= 500;
    default: return false;
    }
}

std::optional<QUrl> landedReview(const QList<replies::ListedReview> &reviews, const PostRequest &request)
{
    // The lost answer held the review's address, so the match goes by author, commit and text. A
    // missing body counts as empty, which lets a bare approval match as well.
    for (const replies::ListedReview &review : reviews)
        if (review.user && review.user->login == request.login && review.commitId == request.headSHA
            && review.body.value_or(QString()) == request.body)
            return review.htmlUrl.value_or(request.reference.url);
    return std::nullopt;
}

// Both parameters are taken by value, because the coroutine outlives the call while it is
// suspended and a reference could dangle by then.
QCoro::Task<QUrl> postReview(GitHubAPI api, PostRequest request)
{
    const QString path = reviewsPath(request.reference);
    if (request.earlierAnswerLost) {
        // The review may have landed although its answer never came: posting it again would
        // post it twice.
        for (int page = 1; page <= maxReviewPages; ++page) {
            auto listing = api.restGet<QList<replies::ListedReview>>(
                path, {{QStringLiteral("per_page"), QString::number(reviewsPerPage)}, {QStringLiteral("page"), QString::number(page)}});
            // If this throws, the coroutine ends before the post below, so nothing is sent while
            // the earlier outcome is unknown.
            const QList<replies::ListedReview> reviews = co_await std::move(listing);
            if (const std::optional<QUrl> landed = landedReview(reviews, request))
                co_return *landed;
            // A short page is the last: 230 reviews take three requests, of 100, 100 and 30.
            if (reviews.size() < reviewsPerPage)
                break;
        }
    }
    auto posting = api.restPost<replies::Posted>(path, requestBody(request.headSHA, request.event, request.body, request.comments));
    const replies::Posted posted = co_await std::move(posting);
    co_return posted.htmlUrl.value_or(request.reference.url);
}

void recordPosted(SessionStore &store, const QUuid &session, const QUrl &posted, const QDateTime &at, const QString &event)
{
    // Works on a copy that is written back whole, so the draft's comments and decisions are kept.
    ReviewDraft draft = store.reviewDrafts().value(session);
    draft.posted = posted;
    store.setReviewDraft(session, draft);
    draft.postedAt = at;
    store.setReviewDraft(session, draft);
    draft.postedEvent = event;
    // From here on earlierAnswerLost() is false again, and the session's next post skips the
    // search.
    draft.answerLostAt.reset();
    store.setReviewDraft(session, draft);
}

void recordAnswerLost(SessionStore &store, const QUuid &session, const QDateTime &at)
{
    ReviewDraft draft = store.reviewDrafts().value(session);
    // The first loss keeps its time: one at 10:00 is not overwritten by another at 10:05.
    if (draft.answerLostAt)
        return;
    draft.answerLostAt = at;
    store.setReviewDraft(session, draft);
}

bool earlierAnswerLost(const SessionStore &store, const QUuid &session)
{
    return store.reviewDrafts().value(session).answerLostAt.has_value();
}

} // namespace reviews
