#pragma once

#include "foundation/Async.h"
#include "foundation/AsyncGuard.h"
#include "github/DeviceFlow.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AuthStore;

//! Signing in through GitHub's device flow, without a window: asks for a code, puts it on the
//! clipboard and opens GitHub's verification page, waits for the user to authorise, loads the
//! user's profile with the new token, and only then stores the token in the keychain and hands
//! token and profile to AuthStore. An attempt that does not complete stores nothing; a cancelled
//! one shows nothing. The sign-in screen draws it and forwards its clicks.
//!
//! Main thread only. Every change emits the signal of what changed, and only when it changed.
class SignInFlow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInFlow)

public:
    enum class Phase : quint8
    {
        Idle,           //!< nothing under way: at first, after a cancel, after signing in
        RequestingCode, //!< the device code is on its way
        WaitingForUser, //!< code() holds the user code and the verification page; GitHub is polled
        SigningIn,      //!< a token was granted; the profile loads, then the token is stored
        Failed,         //!< the attempt ended with errorMessage(), or GitHub ended the session
                        //!< ("Your GitHub session has expired. Sign in again."); retry() starts anew
    };
    Q_ENUM(Phase)

    //! Shows a web address in the user's browser; true when it could.
    using OpenUrlAction = std::function<bool(const QUrl &)>;

    //! The sentence of the failure, instead of contacting GitHub, while no OAuth client id is set.
    static const QString &clientIdMissingMessage();

    //! `openUrl` is desktop::openUrl unless a test gives its own. AuthStore must outlive the flow.
    explicit SignInFlow(AuthStore &auth, OpenUrlAction openUrl = {}, QObject *parent = nullptr);
    //! Ends an attempt still under way; nothing of it is stored.
    ~SignInFlow() override;

    Phase phase() const { return m_phase; }
    //! An attempt is under way: requesting the code, waiting for the user, or signing in.
    bool isRunning() const;
    //! The code being shown; only while waiting for the user.
    const std::optional<DeviceCode> &code() const { return m_code; }
    //! The sentence of the failed attempt; only in the Failed phase.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

public Q_SLOTS:
    //! Starts a new attempt, ending one still under way and forgetting a failure.
    void start();
    //! After a failure, starts again; otherwise does nothing.
    void retry();
    //! Ends the attempt under way and goes back to Idle, with no message; does nothing otherwise.
    void cancel();
    //! Puts the user code on the clipboard (codeCopied() follows); nothing without a code.
    void copyCode();
    //! Opens the verification page again; nothing without a code.
    void openVerificationPage();

Q_SIGNALS:
    void phaseChanged(SignInFlow::Phase phase);
    void codeChanged();
    void errorMessageChanged();
    //! The user code went to the clipboard, by itself when it arrived or through copyCode().
    void codeCopied();

private:
    QCoro::Task<> run(CancellationToken token);
    //! Sets all three, then emits the signals of those that changed.
    void setState(Phase phase, std::optional<DeviceCode> code, std::optional<QString> errorMessage);
    //! Cancels the attempt under way; whatever it does after this writes nothing.
    void endAttempt();
    //! Says that the session expired, when AuthStore says so and no attempt is under way.
    void showExpiredSession();

    AuthStore &m_auth;
    OpenUrlAction m_openUrl;
    Phase m_phase = Phase::Idle;
    std::optional<DeviceCode> m_code;
    std::optional<QString> m_errorMessage;
    //! The token of the attempt under way.
    std::optional<CancellationToken> m_cancel;
    //! Bumped whenever an attempt ends early, so that it writes nothing when it resumes.
    async::Generation m_attempt;
};
