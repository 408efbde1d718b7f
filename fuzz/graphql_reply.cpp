// GitHub's GraphQL answers: the envelope (data, errors, the rate-limit block) and, inside it, the
// pages the organisation snapshot is fetched from and the signed-in user.
#include "FuzzCheck.h"

#include "github/APIError.h"
#include "github/GraphQLReply.h"
#include "github/Viewer.h"
#include "org/RawRecords.h"

#include <QTimeZone>

namespace {

template <typename Raw, typename Item>
void readPage(const json::Value &data, QList<Item> &into, Item (Raw::*convert)() const)
{
    try {
        const auto page = data.as<SearchResponse<json::Lossy<Raw>>>();
        for (const json::Lossy<Raw> &node : page.search.nodes) {
            if (node.value)
                into.push_back(((*node.value).*convert)());
        }
    } catch (const json::DecodeError &) {
        // Not this kind of page.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // What the answer holds, as the snapshot would cache it.
    OrgSnapshot fetched;
    fetched.orgLogin = QStringLiteral("org");
    fetched.fetchedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    const auto decodeData = [&fetched](const json::Value &answer) {
        readPage(answer, fetched.openPullRequests, &RawPullRequest::pullRequest);
        readPage(answer, fetched.issues, &RawIssue::issue);
        // The last reading fails the whole answer when it does not fit, as a request's own type does.
        fetched.members.push_back(toPerson(answer.as<ViewerReply>().viewer));
    };
    try {
        const GraphQLReply reply = github::readGraphQLReply(fuzz::bytes(data, size), decodeData);
        fuzz::check(reply.hasData || !reply.budget, "a budget read from an answer without data");
    } catch (const APIError &) {
        // Not an answer GitHub could have given: the request fails with it.
    }
    // Whatever GitHub sends, once converted, the cache must write and read back unchanged.
    fuzz::checkRoundTrip(fetched);
    return 0;
}
