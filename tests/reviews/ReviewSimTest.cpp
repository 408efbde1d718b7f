// Posting a review to the simulated GitHub: it lands on the pull request and reads back through
// GraphQL; GitHub's refusal comes back as the error the sheet shows; a post whose answer was lost
// is found among the pull request's reviews instead of being posted twice.

#include "reviews/ReviewPost.h"
#include "reviews/ReviewedPullRequest.h"

#include "SimTest.h"
#include "TaskOutcome.h"
#include "foundation/Async.h"
#include "github/APIError.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

struct ReadBack
{
    struct Review
    {
        struct Author
        {
            QString login;
            static constexpr auto fields = std::tuple{json::field("login", &Author::login)};
        };
        std::optional<Author> author;
        QString state;
        QString body;
        static constexpr auto fields = std::tuple{json::optional("author", &Review::author), json::field("state", &Review::state),
                                                  json::field("body", &Review::body)};
    };
    struct Reviews
    {
        QList<Review> nodes;
        static constexpr auto fields = std::tuple{json::field("nodes", &Reviews::nodes)};
    };
    struct Pull
    {
        Reviews reviews;
        static constexpr auto fields = std::tuple{json::field("reviews", &Pull::reviews)};
    };
    struct Repository
    {
        Pull pullRequest;
        static constexpr auto fields = std::tuple{json::field("pullRequest", &Repository::pullRequest)};
    };
    Repository repository;
    static constexpr auto fields = std::tuple{json::field("repository", &ReadBack::repository)};
};

class ReviewSimTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        if (HasFatalFailure())
            return;
        const QJsonArray pulls = m_sim.info().value(QStringLiteral("reviewPulls")).toArray();
        ASSERT_FALSE(pulls.isEmpty());
        const QJsonObject first = pulls.first().toObject();
        m_reference = PullRequestReference{QStringLiteral("acme"), first.value(QStringLiteral("id")).toString(),
                                           first.value(QStringLiteral("number")).toInteger(), first.value(QStringLiteral("title")).toString(),
                                           first.value(QStringLiteral("repo")).toString(), QUrl(first.value(QStringLiteral("url")).toString())};
        m_api = GitHubAPI(m_token);
    }

    QList<ReadBack::Review> reviewsRead()
    {
        const QStringList repo = m_reference.repo.split(u'/');
        auto read = m_api.graphQL<ReadBack>(
            QStringLiteral("query($owner: String!, $name: String!, $number: Int!) { repository(owner: $owner, name: $name) { "
                           "pullRequest(number: $number) { reviews(last: 20) { nodes { author { login } state body } } } } }"),
            QJsonObject{{QStringLiteral("owner"), repo[0]}, {QStringLiteral("name"), repo[1]}, {QStringLiteral("number"), m_reference.number}});
        return async::runToCompletion(std::move(read)).repository.pullRequest.reviews.nodes;
    }

    reviews::PostRequest request(const ReviewedPullRequest &pull, const QString &body)
    {
        return {m_reference, pull.headSHA, QStringLiteral("COMMENT"), body,
                {{pull.files.first().path, 1, QStringLiteral("RIGHT"), QStringLiteral("Nice start.")}}, m_sim.viewerLogin()};
    }

    PullRequestReference m_reference;
    GitHubAPI m_api;
};

TEST_F(ReviewSimTest, APostedReviewReadsBackThroughGraphQL)
{
    const ReviewedPullRequest pull
        = async::runToCompletion(reviews::fetchPullRequestForReview(m_api, m_reference.repo, m_reference.number));
    ASSERT_EQ(pull.files.size(), 1);
    const QUrl posted = async::runToCompletion(reviews::postReview(m_api, request(pull, QStringLiteral("Looks fine."))));
    EXPECT_TRUE(posted.toString().contains(QStringLiteral("#pullrequestreview-"))) << posted.toString().toStdString();
    const QList<ReadBack::Review> read = reviewsRead();
    ASSERT_FALSE(read.isEmpty());
    EXPECT_EQ(read.last().author->login, m_sim.viewerLogin());
    EXPECT_EQ(read.last().state, QStringLiteral("COMMENTED"));
    EXPECT_EQ(read.last().body, QStringLiteral("Looks fine."));
}

TEST_F(ReviewSimTest, GitHubsRefusalIsTheErrorTheSheetShows)
{
    const ReviewedPullRequest pull
        = async::runToCompletion(reviews::fetchPullRequestForReview(m_api, m_reference.repo, m_reference.number));
    reviews::PostRequest outside = request(pull, QStringLiteral("x"));
    outside.comments.first().line = 999;
    const std::optional<APIError> error = failureOf<APIError>(reviews::postReview(m_api, outside));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 422);
    EXPECT_EQ(reviews::refusalText(*error), QStringLiteral("GitHub returned HTTP 422: Unprocessable Entity (Line could not be resolved)"));
    EXPECT_FALSE(reviews::answerMayBeLost(*error));
}

TEST_F(ReviewSimTest, APostWhoseAnswerWasLostIsFoundRatherThanPostedTwice)
{
    const ReviewedPullRequest pull
        = async::runToCompletion(reviews::fetchPullRequestForReview(m_api, m_reference.repo, m_reference.number));
    const QString body = QStringLiteral("Posted once, answer lost.");
    const QUrl first = async::runToCompletion(reviews::postReview(m_api, request(pull, body)));
    const qsizetype before = reviewsRead().size();

    reviews::PostRequest again = request(pull, body);
    again.earlierAnswerLost = true;
    EXPECT_EQ(async::runToCompletion(reviews::postReview(m_api, again)), first);
    EXPECT_EQ(reviewsRead().size(), before);

    // Another body is another review: it is posted.
    reviews::PostRequest other = request(pull, QStringLiteral("A second thought."));
    other.earlierAnswerLost = true;
    EXPECT_NE(async::runToCompletion(reviews::postReview(m_api, other)), first);
    EXPECT_EQ(reviewsRead().size(), before + 1);
    EXPECT_TRUE(reviews::answerMayBeLost(APIError::timedOut()));
    EXPECT_TRUE(reviews::answerMayBeLost(APIError::http(502, QString())));
}

} // namespace
