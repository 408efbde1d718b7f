// Bodies of GitHub's answers outside GraphQL: an error body as the sentence shows it, the REST
// reads (the signed-in user, a harness's tree) and the sign-in's device flow (the device code and
// each answer of the token endpoint).
#include "FuzzCheck.h"

#include "github/APIError.h"
#include "github/DeviceFlow.h"
#include "github/GitHubAPI.h"
#include "github/ReplyText.h"
#include "harness/HarnessGitHub.h"

namespace {

void checkErrorBody(const QByteArray &bytes)
{
    const QString body = replytext::utf8OrEmpty(bytes);
    // Either the bytes as they came (a leading byte-order mark aside) or nothing.
    if (!body.isEmpty())
        fuzz::check(body.toUtf8() == bytes || QByteArray("\xEF\xBB\xBF") + body.toUtf8() == bytes,
                    "an error body read as other text", bytes);
    for (const QByteArray &contentType : {QByteArray(), QByteArray("application/json; charset=utf-8"), QByteArray("text/html")}) {
        const QString shown = replytext::shownBody(body, contentType);
        fuzz::check(shown.size() <= replytext::shownBodyLength + 1, "an error body shown whole", bytes);
        if (replytext::isHtml(body, contentType))
            fuzz::check(shown.isEmpty(), "a web page shown in a sentence", bytes);
        if (replytext::messageOfBody(body).isValidUtf16())
            fuzz::check(shown.isValidUtf16(), "an error body cut inside a character", bytes);
        const QString sentence = replytext::httpSentence(422, body, contentType);
        fuzz::check(sentence.startsWith(QStringLiteral("GitHub returned HTTP 422")), "a sentence that does not say what failed",
                    bytes);
        fuzz::check(APIError::http(422, body, contentType).message() == sentence, "the API's sentence differs", bytes);
        fuzz::check(AuthError::http(422, body, contentType).message() == sentence, "the sign-in's sentence differs", bytes);
    }
}

void checkRestReads(const QByteArray &body)
{
    try {
        GitHubAPI::decodeRESTReply<json::RawJson>(body);
    } catch (const APIError &) {
        // The read fails with it.
    }
    try {
        const auto tree = GitHubAPI::decodeRESTReply<harnessgithub::TreeReply>(body);
        fuzz::checkRoundTrip(tree.tree);
    } catch (const APIError &) {
        // The read fails with it.
    }
}

void checkDeviceFlow(const QByteArray &body)
{
    std::optional<json::Document> reply;
    try {
        reply.emplace(deviceflow::readReply(body));
    } catch (const AuthError &error) {
        fuzz::check(error.kind() == AuthError::Kind::Parse, "a body that does not read fails otherwise", body);
        return;
    }
    try {
        const DeviceCode code = deviceflow::readDeviceCode(reply->root());
        fuzz::check(code.verificationURI.isValid() && !code.verificationURI.isEmpty(), "a device code without its page", body);
    } catch (const AuthError &error) {
        fuzz::check(error.kind() == AuthError::Kind::Parse, "a device code that does not read fails otherwise", body);
    }
    try {
        const deviceflow::TokenReply answer = deviceflow::readTokenReply(reply->root());
        if (answer.kind == deviceflow::TokenReply::Kind::Granted)
            fuzz::check(reply->root().find("access_token")->toString() == answer.token, "a token other than the one given");
        else
            fuzz::check(answer.token.isEmpty(), "a token where none was granted", body);
    } catch (const AuthError &error) {
        // An answer of GitHub's ends the flow as GitHub's answer, never as a failure to reach it.
        fuzz::check(error.kind() != AuthError::Kind::Http && error.kind() != AuthError::Kind::Network,
                    "a token answer read as a failed exchange", body);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzz::bytes(data, size);
    checkErrorBody(body);
    checkRestReads(body);
    checkDeviceFlow(body);
    return 0;
}
