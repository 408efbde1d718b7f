#include "github/SignInFlow.h"

#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "github/GitHubAPI.h"
#include "github/GitHubHosts.h"
#include "github/TokenKeychain.h"
#include "github/Viewer.h"
#include "platform/Clipboard.h"
#include "platform/OpenUrl.h"

#include <utility>

const QString &SignInFlow::clientIdMissingMessage()
{
    static const QString message = QStringLiteral(
        "No GitHub OAuth client ID is set. Set it in Settings, or start Dovrin with "
        "DOVRIN_GITHUB_CLIENT_ID, then try again.");
    return message;
}

SignInFlow::SignInFlow(AuthStore &auth, OpenUrlAction openUrl, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_openUrl(openUrl ? std::move(openUrl) : OpenUrlAction(&desktop::openUrl))
{
    showExpiredSession();
    connect(&m_auth, &AuthStore::expiredLoginChanged, this, &SignInFlow::showExpiredSession);
}

void SignInFlow::showExpiredSession()
{
    // Said while nothing is under way: an attempt of the user's own says what it says.
    if (m_auth.expiredLogin() && !isRunning())
        setState(Phase::Failed, std::nullopt, APIError::unauthorized().message());
}

SignInFlow::~SignInFlow()
{
    endAttempt();
}

bool SignInFlow::isRunning() const
{
    return m_phase == Phase::RequestingCode || m_phase == Phase::WaitingForUser || m_phase == Phase::SigningIn;
}

void SignInFlow::setState(Phase phase, std::optional<DeviceCode> code, std::optional<QString> errorMessage)
{
    const bool newPhase = phase != m_phase;
    const bool newCode = code != m_code;
    const bool newError = errorMessage != m_errorMessage;
    m_phase = phase;
    m_code = std::move(code);
    m_errorMessage = std::move(errorMessage);
    if (newError)
        Q_EMIT errorMessageChanged();
    if (newCode)
        Q_EMIT codeChanged();
    if (newPhase)
        Q_EMIT phaseChanged(phase);
}

void SignInFlow::endAttempt()
{
    m_attempt.bump();
    if (const std::optional<CancellationToken> token = std::exchange(m_cancel, std::nullopt))
        token->cancel();
}

void SignInFlow::start()
{
    endAttempt();
    // Without a client id GitHub cannot be asked; say what to set instead.
    if (github::clientId(m_auth.preferences()).isEmpty()) {
        setState(Phase::Failed, std::nullopt, clientIdMissingMessage());
        return;
    }
    // Nor over plain http to another computer: the token would cross the network unencrypted.
    if (std::optional<QString> refusal = github::refusedAddressMessage(m_auth.preferences())) {
        setState(Phase::Failed, std::nullopt, std::move(refusal));
        return;
    }
    setState(Phase::RequestingCode, std::nullopt, std::nullopt);
    const CancellationToken token;
    m_cancel = token;
    async::detach(run(token), lcGitHub(), QStringLiteral("signing in"));
}

void SignInFlow::retry()
{
    if (m_phase == Phase::Failed)
        start();
}

void SignInFlow::cancel()
{
    if (!isRunning())
        return;
    endAttempt();
    setState(Phase::Idle, std::nullopt, std::nullopt);
}

void SignInFlow::copyCode()
{
    if (!m_code)
        return;
    clipboard::copyText(m_code->userCode);
    Q_EMIT codeCopied();
}

void SignInFlow::openVerificationPage()
{
    if (m_code)
        m_openUrl(m_code->verificationURI);
}

QCoro::Task<> SignInFlow::run(CancellationToken token)
{
    // The flow may be gone, or the attempt ended, when an await returns: nothing below touches the
    // flow unless `guard` says so.
    const async::Guard guard(this, m_attempt);
    AuthStore *const auth = &m_auth;
    const async::Guard authAlive(auth);
    std::exception_ptr failure;
    try {
        // Tasks are named before they are awaited: GCC 12 may destroy temporaries of an awaited
        // expression twice.
        auto requesting = requestDeviceCode(auth->preferences(), token);
        const DeviceCode code = co_await std::move(requesting);
        if (!guard)
            co_return;
        setState(Phase::WaitingForUser, code, std::nullopt);
        copyCode();
        if (!guard)
            co_return;
        openVerificationPage();

        auto polling = pollForToken(auth->preferences(), code, token);
        const QString accessToken = co_await std::move(polling);
        if (!guard)
            co_return;
        setState(Phase::SigningIn, std::nullopt, std::nullopt);

        // A value without callbacks: this check reports no budget or scopes to AuthStore. It goes
        // to the API address of the settings, the server the token is then kept for.
        const std::optional<QUrl> apiRoot = github::apiUrl(auth->preferences());
        if (!apiRoot)
            throw APIError::addressRefused(github::refusedAddressMessage(auth->preferences()).value_or(QString()));
        const QString host = github::tokenHost(*apiRoot);
        GitHubAPI api;
        api.token = accessToken;
        api.apiRoot = apiRoot;
        auto loading = api.graphQLRetrying<ViewerReply>(viewerQuery, {}, RequestContext(token));
        const ViewerReply reply = co_await std::move(loading);
        if (!guard)
            co_return;

        // Only a token the keychain kept is handed on: one that is gone at the next start would
        // sign the user out without a word. Once kept, it is handed on even if the screen went
        // meanwhile.
        auto saving = saveKeychainTokenFor(accessToken, host);
        co_await std::move(saving);
        if (authAlive) {
            auth->signIn(accessToken, host, reply.viewer);
            qCInfo(lcGitHub).noquote() << "signed in as" << reply.viewer.login;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    m_cancel.reset();
    const std::optional<QString> sentence = guard.report(failure, lcGitHub(), u"signing in");
    setState(sentence ? Phase::Failed : Phase::Idle, std::nullopt, sentence);
}
