// GitHub's REST answers a review reads: the pull request, a page of its changed files (each patch
// parsed into the diff's rows), a page of its reviews as a lost post is looked for among them, the
// answer to a posted review, and a refusal's body as the post sheet lists its reasons.
#include "FuzzCheck.h"

#include "github/APIError.h"
#include "reviews/ReviewPost.h"
#include "reviews/ReviewReplies.h"
#include "sessions/SessionChangesRecords.h"

namespace {

void checkPull(const QByteArray &body)
{
    try {
        const auto pull = GitHubAPI::decodeRESTReply<reviews::replies::Pull>(body);
        const ReviewedPullRequest read = reviews::reviewedPullRequest(pull);
        fuzz::check(read.state == QStringLiteral("merged") || read.state == pull.state, "a state GitHub did not send", body);
        fuzz::check(read.files.isEmpty(), "files before any page was read", body);
    } catch (const APIError &) {
        // The review's load fails with it.
    }
}

void checkFiles(const QByteArray &body)
{
    try {
        const auto files = GitHubAPI::decodeRESTReply<QList<reviews::replies::File>>(body);
        ReviewedPullRequest read;
        for (const reviews::replies::File &file : files) {
            const ReviewedPullRequest::File changed = reviews::changedFile(file);
            fuzz::check(changed.path == file.filename, "a file under another path", body);
            fuzz::check(changed.lines.size() <= sessionchanges::maxDiffRows + 1, "a diff longer than is shown", body);
            for (qsizetype row = 0; row < changed.lines.size(); ++row)
                fuzz::check(changed.lines[row].id == row, "diff rows out of order", body);
            read.files.append(changed);
        }
        // A line comment goes on a line only where the diff shows it.
        for (const ReviewedPullRequest::File &file : read.files)
            for (const DiffLine &row : file.lines)
                if (row.newLine)
                    fuzz::check(reviews::diffShowsLine(read, file.path, row.newLine) || read.file(file.path) != &file,
                                "a line the diff shows is not found", body);
    } catch (const APIError &) {
        // The review's load fails with it.
    }
}

void checkReviews(const QByteArray &body)
{
    reviews::PostRequest request;
    request.login = QStringLiteral("mara");
    request.headSHA = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    request.reference.url = QUrl(QStringLiteral("https://github.com/acme/app/pull/7"));
    try {
        const auto listed = GitHubAPI::decodeRESTReply<QList<reviews::replies::ListedReview>>(body);
        if (const std::optional<QUrl> landed = reviews::landedReview(listed, request))
            fuzz::check(std::any_of(listed.cbegin(), listed.cend(),
                                    [&request](const reviews::replies::ListedReview &review) {
                                        return review.user && review.user->login == request.login
                                               && review.commitId == request.headSHA;
                                    }),
                        "a post taken for landed that is not the user's on that commit", body);
    } catch (const APIError &) {
        // The post fails with it.
    }
    try {
        GitHubAPI::decodeRESTReply<reviews::replies::Posted>(body);
    } catch (const APIError &) {
        // The post fails with it.
    }
    const QString text = QString::fromUtf8(body);
    const QString refusal = reviews::refusalText(APIError::http(422, text, "application/json; charset=utf-8"));
    fuzz::check(refusal.startsWith(APIError::http(422, text, "application/json; charset=utf-8").message()),
                "a refusal that does not say what failed", body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    checkPull(body);
    checkFiles(body);
    checkReviews(body);
    return 0;
}
