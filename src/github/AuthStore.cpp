#include "github/AuthStore.h"

#include "foundation/AsyncGuard.h"
#include "foundation/AsyncSignals.h"
#include "foundation/Logging.h"
#include "github/GitHubHosts.h"
#include "github/TokenKeychain.h"
#include "platform/Preferences.h"

#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroFuture>

AuthStore::AuthStore(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    async::endWithOwner(this, m_lifetime);
    // The API address may be mended, or pointed elsewhere, while the window is open.
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key != github::apiUrlSetting)
            return;
        if (adoptCurrentHost())
            keepAdoptedHost();
        updateAddressProblem();
    });
}

AuthStore::~AuthStore() = default;

QCoro::Task<std::unique_ptr<AuthStore>> AuthStore::create(Preferences &preferences)
{
    auto store = std::make_unique<AuthStore>(preferences);
    co_await store->load();
    co_return store;
}

QCoro::Task<> AuthStore::load()
{
    const async::Guard guard(this);
    m_readingToken = true;
    std::optional<QString> token;
    std::optional<QString> host;
    try {
        auto reading = readKeychainToken();
        token = co_await std::move(reading);
        if (token) {
            auto readingHost = readKeychainTokenHost();
            host = co_await std::move(readingHost);
        }
    } catch (...) {
        // Nobody waits for an answer that will not come: the views decide on no token.
        if (guard) {
            m_readingToken = false;
            Q_EMIT tokenReadFinished();
        }
        throw;
    }
    if (!guard)
        co_return;
    // A token kept before its server was kept with it was issued for the address in use then: the
    // one this launch finds, when it can carry the token, is taken for it, once and for good.
    const bool adopting = token && !host;
    setToken(std::move(token), std::move(host));
    if (adopting && m_tokenHost)
        keepAdoptedHost();
    restoreCachedUser();
    m_readingToken = false;
    Q_EMIT tokenReadFinished();
}

QCoro::Task<> AuthStore::tokenRead()
{
    if (!m_readingToken)
        co_return;
    async::Emission answered(this, &AuthStore::tokenReadFinished);
    co_await answered;
}

QCoro::Task<std::optional<GitHubAPI>> AuthStore::readyApi()
{
    const QPointer<AuthStore> self(this);
    auto reading = tokenRead();
    co_await std::move(reading);
    if (!self)
        co_return std::nullopt;
    co_return api();
}

bool AuthStore::remembersAccount() const
{
    if (!m_preferences.contains(viewerKey))
        return false;
    try {
        json::decode<Viewer>(m_preferences.bytesValue(viewerKey));
    } catch (const json::DecodeError &) {
        return false;
    }
    return true;
}

void AuthStore::restoreCachedUser()
{
    if (!m_token) {
        // The cache stays until the next sign-out or sign-in replaces it. Still there without a
        // token, it names the account whose session ended without the user signing out.
        if (m_preferences.contains(viewerKey)) {
            try {
                setExpiredLogin(json::decode<Viewer>(m_preferences.bytesValue(viewerKey)).login);
            } catch (const json::DecodeError &) {
                // Nobody to name: the sign-in screen says nothing of an expired session.
            }
        }
        return;
    }

    if (!m_preferences.contains(viewerKey))
        return;
    try {
        setViewer(json::decode<Viewer>(m_preferences.bytesValue(viewerKey)));
    } catch (const json::DecodeError &error) {
        // Counts as no cached user; the next successful refresh replaces it.
        qCWarning(lcGitHub).noquote() << "the cached user could not be read:" << error.message();
    }
}

void AuthStore::setToken(std::optional<QString> token, std::optional<QString> host)
{
    if (token == m_token && (!host || host == m_tokenHost))
        return;
    m_tokenHost = token ? std::move(host) : std::nullopt;
    if (token == m_token) {
        updateAddressProblem();
        return;
    }
    m_tokenGeneration.bump();
    m_signInAnswer.reset();
    m_token = std::move(token);
    adoptCurrentHost();
    Q_EMIT tokenChanged();
    updateAddressProblem();
    updateSignedIn();
}

bool AuthStore::adoptCurrentHost()
{
    if (!m_token || m_tokenHost)
        return false;
    const std::optional<QUrl> root = github::apiUrl(m_preferences);
    if (!root)
        return false;
    m_tokenHost = github::tokenHost(*root);
    return true;
}

void AuthStore::keepAdoptedHost()
{
    if (!m_tokenHost)
        return;
    qCInfo(lcGitHub).noquote() << "the stored token is taken as issued for" << github::tokenHostForDisplay(*m_tokenHost);
    // Should the write fail, the next launch adopts again by the same rule.
    async::detach(saveKeychainTokenHost(*m_tokenHost), lcGitHub(), QStringLiteral("keeping the token's server"));
}

std::optional<TokenAddressProblem> AuthStore::addressProblem() const
{
    if (!m_token)
        return std::nullopt;
    if (const std::optional<github::RefusedApiAddress> refused = github::refusedApiAddress(m_preferences))
        return TokenAddressProblem{
            QStringLiteral("Nothing is sent to GitHub: “%1” may not carry your token.").arg(refused->address),
            refused->reason};
    const std::optional<QUrl> root = github::apiUrl(m_preferences);
    if (!root)
        return TokenAddressProblem{QStringLiteral("Nothing is sent to GitHub: its address cannot be used."),
                                   QStringLiteral("Check the API address in Settings › Server.")};
    const QString now = github::tokenHost(*root);
    if (!m_tokenHost || *m_tokenHost != now) {
        const QString issued = m_tokenHost ? github::tokenHostForDisplay(*m_tokenHost) : QStringLiteral("another server");
        const QString shownNow = github::tokenHostForDisplay(now);
        return TokenAddressProblem{
            QStringLiteral("Nothing is sent to %1: you signed in on %2.").arg(shownNow, issued),
            QStringLiteral("Your token stays with the server that issued it. Sign out and sign in again to use %1, "
                           "or set the API address back to %2.")
                .arg(shownNow, issued)};
    }
    return std::nullopt;
}

void AuthStore::updateAddressProblem()
{
    std::optional<TokenAddressProblem> problem = addressProblem();
    if (problem == m_addressProblem)
        return;
    m_addressProblem = std::move(problem);
    if (m_addressProblem)
        qCWarning(lcGitHub).noquote() << "not sending the token:" << m_addressProblem->headline;
    Q_EMIT addressProblemChanged();
}

void AuthStore::signIn(QString token, QString host, Viewer viewer)
{
    setToken(token, std::move(host));
    // Kept before the user is saved: signing in builds the window, which asks at once.
    m_signInAnswer.emplace(std::move(token), viewer);
    saveViewer(std::move(viewer));
}

void AuthStore::setViewer(std::optional<Viewer> viewer)
{
    if (viewer == m_viewer)
        return;
    m_viewer = std::move(viewer);
    Q_EMIT viewerChanged();
    updateSignedIn();
}

void AuthStore::setExpiredLogin(std::optional<QString> login)
{
    if (login == m_expiredLogin)
        return;
    m_expiredLogin = std::move(login);
    Q_EMIT expiredLoginChanged();
}

void AuthStore::setRateLimit(std::optional<RateLimit> reading)
{
    if (reading == m_rateLimit)
        return;
    m_rateLimit = std::move(reading);
    Q_EMIT rateLimitChanged();
}

void AuthStore::setRESTRateLimit(std::optional<RateLimit> reading)
{
    if (reading == m_restRateLimit)
        return;
    m_restRateLimit = std::move(reading);
    Q_EMIT restRateLimitChanged();
}

void AuthStore::setGrantedScopes(std::optional<QSet<QString>> scopes)
{
    if (scopes == m_grantedScopes)
        return;
    m_grantedScopes = std::move(scopes);
    Q_EMIT grantedScopesChanged();
}

void AuthStore::updateSignedIn()
{
    const bool signedIn = isSignedIn();
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    Q_EMIT signedInChanged(signedIn);
}

bool AuthStore::isBudgetLow(const std::optional<RateLimit> &reading, const QDateTime &now)
{
    if (!reading)
        return false;
    // A tenth of a large budget, compared exactly: 250 of 2505 is already below it.
    const bool below = reading->limit >= 2500 ? reading->remaining * 10 < reading->limit
                                              : reading->remaining < 250;
    if (!below)
        return false;
    // A low reading whose window has already been renewed no longer holds anything back.
    return reading->resetAt.isValid() && reading->resetAt > now;
}

bool AuthStore::isRateLimitLow() const
{
    return isBudgetLow(m_rateLimit, QDateTime::currentDateTimeUtc());
}

bool AuthStore::isRESTRateLimitLow() const
{
    return isBudgetLow(m_restRateLimit, QDateTime::currentDateTimeUtc());
}

std::optional<GitHubAPI> AuthStore::api() const
{
    if (!m_token || !m_tokenHost)
        return std::nullopt;
    // Only to the server that issued the token, and only over an address that may carry it.
    std::optional<QUrl> root = github::apiUrl(m_preferences);
    if (!root || github::tokenHost(*root) != *m_tokenHost)
        return std::nullopt;
    // The callbacks may outlive the store (a request still under way): they hold it weakly.
    const QPointer<AuthStore> self(const_cast<AuthStore *>(this));
    GitHubAPI api;
    api.token = *m_token;
    api.apiRoot = std::move(root);
    api.onRateLimit = [self](const RateLimit &reading) {
        if (self)
            self->setRateLimit(reading);
    };
    api.onScopes = [self](const QSet<QString> &scopes) {
        if (self)
            self->setGrantedScopes(scopes);
    };
    api.onRESTRateLimit = [self](const RateLimit &reading) {
        if (self)
            self->setRESTRateLimit(reading);
    };
    return api;
}

void AuthStore::saveViewer(Viewer viewer)
{
    const QByteArray data = json::encode(viewer);
    if (m_expiredLogin) {
        const bool someoneElse = *m_expiredLogin != viewer.login;
        setExpiredLogin(std::nullopt);
        if (someoneElse)
            Q_EMIT accountReplaced();
    }
    setViewer(std::move(viewer));
    m_preferences.setValue(viewerKey, data);
}

QCoro::Task<> AuthStore::signOut()
{
    const async::Guard guard(this);
    auto deleting = deleteKeychainToken();
    co_await std::move(deleting);
    if (!guard)
        co_return;
    setToken(std::nullopt);
    setViewer(std::nullopt);
    setRateLimit(std::nullopt);
    setRESTRateLimit(std::nullopt);
    setGrantedScopes(std::nullopt);
    m_preferences.remove(viewerKey);
    setExpiredLogin(std::nullopt);
}

QCoro::Task<> AuthStore::expireSession()
{
    const async::Guard guard(this);
    std::optional<QString> login = m_viewer ? std::optional<QString>(m_viewer->login) : m_expiredLogin;
    auto deleting = deleteKeychainToken();
    co_await std::move(deleting);
    if (!guard)
        co_return;
    // Named before the token goes, so whoever hears that nobody is signed in knows why.
    setExpiredLogin(std::move(login));
    setToken(std::nullopt);
    setViewer(std::nullopt);
    setRateLimit(std::nullopt);
    setRESTRateLimit(std::nullopt);
    setGrantedScopes(std::nullopt);
    // The cached user goes as on a sign-out; the login above is kept in memory only, for the
    // sign-in screen's sentence.
    m_preferences.remove(viewerKey);
    qCInfo(lcGitHub) << "GitHub refused the token twice: the session has expired";
}

QString AuthStore::refusedButSignedInSentence()
{
    return QStringLiteral("GitHub refused a request (HTTP 401), but you are still signed in. Try again in a moment.");
}

QCoro::Task<bool> AuthStore::confirmRefusedToken()
{
    if (!m_token)
        co_return true;
    // A token that may not travel now cannot be asked about, and is no reason to end the session.
    const std::optional<GitHubAPI> current = api();
    if (!current)
        co_return false;
    const async::Guard guard(this, m_tokenGeneration);
    bool refused = false;
    try {
        // REST, so the question costs no GraphQL points.
        auto asking = current->restGet<json::RawJson>(QStringLiteral("user"));
        co_await std::move(asking);
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        refused = APIError::refusesToken(std::current_exception());
        if (!refused)
            qCInfo(lcGitHub) << "GitHub refused a request but could not be asked again; staying signed in";
    }
    // Gone, or the token changed meanwhile (another confirmation ended the session): nothing to end.
    if (!guard)
        co_return refused;
    if (refused) {
        auto ending = expireSession();
        co_await std::move(ending);
    } else {
        Q_EMIT refusalNotConfirmed();
    }
    co_return refused;
}

QCoro::Task<std::optional<QString>> AuthStore::sentenceToKeep(std::exception_ptr failure, std::optional<QString> sentence)
{
    if (!APIError::refusesToken(failure))
        co_return sentence;
    // One refusal is asked about again before anything is given up.
    QCoro::Task<bool> confirming = confirmRefusedToken();
    const bool expired = co_await std::move(confirming);
    if (expired || !sentence)
        co_return std::nullopt;
    co_return APIError::http(401, {}).message();
}

QCoro::Task<> AuthStore::refreshViewer()
{
    if (!api())
        co_return;
    // Signed out, or signed in anew, while the request is under way: its answer is about a token
    // the store no longer holds, and changes nothing here (the shared request caches the user only
    // for the token it was sent with).
    const async::Guard guard(this, m_tokenGeneration);
    std::exception_ptr failure;
    try {
        QCoro::Task<Viewer> fetching = fetchViewer();
        co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // Offline or GitHub in trouble: stay signed in with the cached user; the log has the failure.
    guard.report(failure, lcGitHub(), u"refreshing the signed-in user");
    if (!guard)
        co_return;
    if (APIError::refusesToken(failure)) {
        auto confirming = confirmRefusedToken();
        co_await std::move(confirming);
    }
}

struct AuthStore::ViewerFetch
{
    QString token;
    QPromise<Viewer> promise;
};

QCoro::Task<Viewer> AuthStore::fetchViewer(CancellationToken token)
{
    if (!m_token)
        throw APIError::unauthorized();
    if (!api())
        throw APIError::addressRefused(addressProblem().value_or(TokenAddressProblem{}).sentence().trimmed());
    QFuture<Viewer> answer = viewerRequest();
    // The asker's work, or this store, may end for good while the answer is out.
    const CancellationToken ending = m_lifetime.child();
    const CancellationRegistration following = token.onCancel([token, ending] {
        if (token.endsAtOnce())
            ending.end();
    });
    auto waiting = async::settled(answer, ending);
    co_await std::move(waiting);
    token.throwIfCancelled();
    ending.throwIfCancelled();
    co_return answer.result();
}

QFuture<Viewer> AuthStore::viewerRequest()
{
    if (m_signInAnswer) {
        const std::pair<QString, Viewer> answer = *std::exchange(m_signInAnswer, std::nullopt);
        if (answer.first == *m_token) {
            QPromise<Viewer> given;
            given.start();
            given.addResult(answer.second);
            given.finish();
            return given.future();
        }
    }
    if (m_viewerFetch && m_viewerFetch->token == *m_token)
        return m_viewerFetch->promise.future();
    auto fetch = std::make_shared<ViewerFetch>();
    fetch->token = *m_token;
    fetch->promise.start();
    m_viewerFetch = fetch;
    auto sending = sendViewerQuery(QPointer<AuthStore>(this), *api(), fetch, m_lifetime);
    Q_UNUSED(sending)
    return fetch->promise.future();
}

QCoro::Task<> AuthStore::sendViewerQuery(QPointer<AuthStore> self, GitHubAPI api, std::shared_ptr<ViewerFetch> fetch,
                                         CancellationToken lifetime)
{
    try {
        QCoro::Task<ViewerReply> request = api.graphQLRetrying<ViewerReply>(viewerQuery, {}, {lifetime});
        ViewerReply reply = co_await std::move(request);
        // Cached before anyone waiting hears the answer, unless the token changed meanwhile.
        if (self && self->m_token == api.token)
            self->saveViewer(reply.viewer);
        fetch->promise.addResult(std::move(reply.viewer));
    } catch (...) {
        fetch->promise.setException(std::current_exception());
    }
    fetch->promise.finish();
    if (self && self->m_viewerFetch == fetch)
        self->m_viewerFetch.reset();
}
