#pragma once

#include "foundation/AsyncGuard.h"
#include "foundation/Async.h"
#include "github/GitHubAPI.h"
#include "github/Viewer.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class Preferences;

//! Why the token is not sent anywhere now although someone is signed in: the API address cannot
//! carry it, or it names another server than the one the token was issued for.
struct TokenAddressProblem
{
    //! One sentence, short enough for the sync footer.
    QString headline;
    //! What to do about it.
    QString detail;

    //! Both, as the sync panel and a help text show them.
    QString sentence() const { return headline + u' ' + detail; }
    friend bool operator==(const TokenAddressProblem &, const TokenAddressProblem &) = default;
};

//! Whether the user is signed in to GitHub: the access token (kept in the keychain), the signed-in
//! user (cached in the preferences under "viewer"), the latest GraphQL and REST budget readings and
//! the token's OAuth scopes. It hands out the GitHubAPI value every GitHub request goes through.
//!
//! One instance, made at start-up right after the move from the older bundle identifier and kept
//! for the application's life. Main thread only. Every property notifies only when it is given a
//! value that differs from the one it holds; signedInChanged() follows token and viewer.
class AuthStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY signedInChanged)

public:
    //! The preference key of the cached user.
    static inline const QString viewerKey = QStringLiteral("viewer");

    //! A store with every property empty; load() fills it. The user is cached in `preferences`,
    //! which also say where GitHub is.
    explicit AuthStore(Preferences &preferences, QObject *parent = nullptr);
    ~AuthStore() override;

    //! A store loaded from the keychain and the cache, as the application makes it at start-up.
    static QCoro::Task<std::unique_ptr<AuthStore>> create(Preferences &preferences);

    //! The preferences the store was made with: where GitHub is and the client id come from them.
    Preferences &preferences() const { return m_preferences; }

    //! Reads the token from the keychain and, when there is one, the cached user (a cache that does
    //! not decode counts as none and is left as it is). Without a token the cache is not read.
    QCoro::Task<> load();
    //! Counts the token as being read before load() is called, for a caller that begins the read a
    //! little later: what waits for the answer (tokenRead, readyApi) waits for that load().
    void expectLoad() { m_readingToken = true; }
    //! Whether load() is still waiting for the keychain: until it answers, nobody can tell whether
    //! someone is signed in. A store that was never loaded is not reading.
    bool isReadingToken() const { return m_readingToken; }
    //! Ends once load() has its answer, at once when it is not reading. Work that needs the token
    //! and may begin while the keychain is still asked (what a window shown at start-up starts)
    //! waits here before it asks api(); the store may be gone when it ends.
    QCoro::Task<> tokenRead();
    //! api() once the keychain has answered (tokenRead, then api): what every store that may be
    //! asked at start-up fetches with. Nothing when nobody is signed in or the store is gone.
    QCoro::Task<std::optional<GitHubAPI>> readyApi();
    //! Whether the preferences keep a user of an earlier session (the cached user, readable). While
    //! the token is read, a window can show what was kept for that account.
    bool remembersAccount() const;

    const std::optional<Viewer> &viewer() const { return m_viewer; }
    const std::optional<QString> &token() const { return m_token; }
    const std::optional<RateLimit> &rateLimit() const { return m_rateLimit; }
    const std::optional<RateLimit> &restRateLimit() const { return m_restRateLimit; }
    const std::optional<QSet<QString>> &grantedScopes() const { return m_grantedScopes; }

    //! Sets the token in memory only: the sign-in screen saves it in the keychain first. Without
    //! `host` the token counts as issued for the API address in use now, when it can be used.
    void setToken(std::optional<QString> token, std::optional<QString> host = std::nullopt);
    //! Sets the token, as setToken(), issued for `host` (github::tokenHost()), and the user GitHub
    //! gave for it a moment ago, as saveViewer(). That answer serves the next fetchViewer() with
    //! this token (the organisation list's, as the window appears), so a sign-in asks GitHub who
    //! is signed in once.
    void signIn(QString token, QString host, Viewer viewer);

    //! The server the token was issued for (github::tokenHost()); none without a token, or while
    //! a token kept before servers were kept meets no usable address.
    const std::optional<QString> &tokenHost() const { return m_tokenHost; }
    //! Why a token present is sent nowhere now; none without a token and while it can be used.
    //! The user stays signed in meanwhile: mending the address, or signing in for the new server,
    //! ends it.
    std::optional<TokenAddressProblem> addressProblem() const;

    //! A token and a user are both present.
    bool isSignedIn() const { return m_token.has_value() && m_viewer.has_value(); }

    //! Whether the last GraphQL budget reading is low and its reset still ahead.
    bool isRateLimitLow() const;
    //! The same for the last REST budget reading.
    bool isRESTRateLimitLow() const;
    //! The rule behind both: below a tenth of the limit (or below 250 for limits under 2500), while
    //! the reset time is after `now`. No reading is never low.
    static bool isBudgetLow(const std::optional<RateLimit> &reading, const QDateTime &now);

    //! Nothing without a token, or while addressProblem() says why it cannot travel; otherwise a
    //! new value carrying a copy of the current token and the API root it was issued for, whose
    //! callbacks write the budget readings and scopes back into this store (and do nothing once the
    //! store is gone).
    std::optional<GitHubAPI> api() const;

    //! Sets the user and caches it in the preferences.
    void saveViewer(Viewer viewer);

    //! Deletes the keychain item, then empties token, viewer, rateLimit, restRateLimit and
    //! grantedScopes in that order, then removes the cached user and forgets an expired session.
    //! The user's own sign-out: nothing of the account is kept. Nothing else is touched.
    QCoro::Task<> signOut();

    //! After a request failed with APIError::unauthorized: asks GitHub once more, with a cheap
    //! request (GET /user), whether it still refuses the token. One refusal may be GitHub's
    //! hiccup and is not reason enough to sign out. When the refusal is confirmed, the session
    //! ends as expired (see expiredLogin()) and true comes back; when GitHub answers, or cannot be
    //! asked, nothing changes and false comes back. Without a token: true, nothing is sent.
    QCoro::Task<bool> confirmRefusedToken();
    //! What stands in for the expired session's sentence once a refusal did not end the session.
    static QString refusedButSignedInSentence();

    //! The sentence a store keeps after its refresh failed with `failure`, whose own sentence is
    //! `sentence` (none for a cancellation, or for work whose results are no longer wanted). A
    //! refused token is first asked about again (confirmRefusedToken()): a confirmed refusal keeps
    //! nothing, since the session ended and the sign-in screen says so; an unconfirmed one keeps the
    //! refusal's sentence.
    QCoro::Task<std::optional<QString>> sentenceToKeep(std::exception_ptr failure, std::optional<QString> sentence);

    //! The login whose session GitHub ended, while nobody is signed in after that: the sign-in
    //! screen says the session expired. The cached user and the caches of that account go as on a
    //! sign-out (the root view's reset sees nobody signed in). Also after a start without a token
    //! whose cached user is still there (signOut() removes it). None once anybody signs in, and
    //! after signOut().
    const std::optional<QString> &expiredLogin() const { return m_expiredLogin; }

    //! Fetches the signed-in user again with the current token and caches it. A token GitHub
    //! refuses, confirmed by confirmRefusedToken(), ends the session; any other failure changes
    //! nothing and is shown nowhere. Without a token nothing is sent.
    QCoro::Task<> refreshViewer();

    //! The signed-in user as GitHub gives it now, cached as refreshViewer() caches it (unless the
    //! token changed meanwhile). A fetch of the user already under way with the current token,
    //! refreshViewer()'s or another caller's, is joined instead of sent again: at start-up the
    //! window and the organisation list ask at once, and GitHub hears the question once. Fails
    //! with the request's error (a refused token does not sign out here); without a token, with
    //! APIError::unauthorized(). A cancelled token is honoured once the answer is in: the shared
    //! request runs on for the others.
    QCoro::Task<Viewer> fetchViewer(CancellationToken token = {});

Q_SIGNALS:
    void viewerChanged();
    void tokenChanged();
    void rateLimitChanged();
    void restRateLimitChanged();
    void grantedScopesChanged();
    void signedInChanged(bool signedIn);
    //! load() has its answer: the token and the cached user are in place (or known to be absent).
    void tokenReadFinished();
    void expiredLoginChanged();
    //! Someone other than the account whose session expired signs in. Emitted before the new
    //! user is set.
    void accountReplaced();
    //! A refusal was asked about again and did not end the session (GitHub answered, or could
    //! not be asked): whatever said the session expired must say so no longer.
    void refusalNotConfirmed();
    //! addressProblem() changed.
    void addressProblemChanged();

private:
    struct ViewerFetch;
    //! The shared request behind fetchViewer(): the one under way for the current token, else a
    //! new one.
    QFuture<Viewer> viewerRequest();
    static QCoro::Task<> sendViewerQuery(QPointer<AuthStore> self, GitHubAPI api, std::shared_ptr<ViewerFetch> fetch,
                                         CancellationToken lifetime);

    void setViewer(std::optional<Viewer> viewer);
    void setExpiredLogin(std::optional<QString> login);
    //! Ends the session GitHub refused: as signOut(), but the login stays in memory as
    //! expiredLogin().
    QCoro::Task<> expireSession();
    void setRateLimit(std::optional<RateLimit> reading);
    void setRESTRateLimit(std::optional<RateLimit> reading);
    void setGrantedScopes(std::optional<QSet<QString>> scopes);
    void updateSignedIn();
    void restoreCachedUser();
    //! Names the API address in use now as the server of a token that has none, when that address
    //! can be used; true when it did.
    bool adoptCurrentHost();
    //! Keeps the server adopted for a token kept before servers were kept, so that a later launch
    //! with another address does not adopt that one.
    void keepAdoptedHost();
    void updateAddressProblem();

    Preferences &m_preferences;
    std::optional<Viewer> m_viewer;
    std::optional<QString> m_token;
    std::optional<QString> m_tokenHost;
    std::optional<TokenAddressProblem> m_addressProblem;
    std::optional<RateLimit> m_rateLimit;
    std::optional<RateLimit> m_restRateLimit;
    std::optional<QSet<QString>> m_grantedScopes;
    std::optional<QString> m_expiredLogin;
    bool m_signedIn = false;
    bool m_readingToken = false;
    // Bumped with every change of the token: an answer about an older token writes nothing.
    async::Generation m_tokenGeneration;
    // The fetch of the user under way, while there is one.
    std::shared_ptr<ViewerFetch> m_viewerFetch;
    // The user the sign-in was given with its token, until the next fetch of the user takes it.
    std::optional<std::pair<QString, Viewer>> m_signInAnswer;
    //! Ended as the store goes: the fetch of the user under way, and those who wait for it, end then.
    CancellationToken m_lifetime;
};
