#pragma once

#include "foundation/Async.h"
#include "github/DeviceFlow.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AuthStore;
class QLabel;
class QPushButton;
class QShortcut;

//! The content of the main window while nobody is signed in. It runs GitHub's device flow: asks
//! for a code, shows it, puts it on the clipboard and opens GitHub's verification page, waits for
//! the user to authorise, loads the user's profile with the new token, and only then stores the
//! token in the keychain and hands token and profile to AuthStore. A sign-in that does not
//! complete stores nothing; a cancelled one shows nothing.
class SignInView final : public QWidget
{
    Q_OBJECT

public:
    enum class Phase {
        Idle, //!< the sign-in button shows
        Requesting, //!< the device code is on its way
        AwaitingUser, //!< the code shows and the token endpoint is polled
        Finishing, //!< a token was granted; the profile is loading
    };
    Q_ENUM(Phase)

    //! Shows a web address in the user's browser; true when it could.
    using OpenUrlAction = std::function<bool(const QUrl &)>;

    //! The sentence shown, instead of contacting GitHub, while no OAuth client id is configured.
    static const QString &clientIdMissingMessage();

    //! `openUrl` is desktop::openUrl unless a test gives its own.
    explicit SignInView(AuthStore &auth, OpenUrlAction openUrl = {}, QWidget *parent = nullptr);
    ~SignInView() override;

    Phase phase() const { return m_phase; }
    const std::optional<DeviceCode> &code() const { return m_code; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    //! Whether the copy button shows its checkmark.
    bool isCopied() const { return m_copied; }

public Q_SLOTS:
    //! The sign-in button (and Return while idle): clears the error line and starts a new attempt,
    //! cancelling one still running.
    void start();
    //! Puts `text` on the clipboard; the copy button shows a checkmark for 1.5 seconds.
    void copy(const QString &text);
    //! The "Cancel" button: ends the attempt and goes back to the sign-in button, with no message.
    void cancel();

Q_SIGNALS:
    void phaseChanged(SignInView::Phase phase);
    void errorMessageChanged();
    void copiedChanged(bool copied);

protected:
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> signIn(CancellationToken token);
    QCoro::Task<> clearCopiedLater();
    void setPhase(Phase phase);
    void setCode(std::optional<DeviceCode> code);
    void setErrorMessage(std::optional<QString> message);
    void setCopied(bool copied);
    void cancelTask();
    bool isCurrent(const CancellationToken &token) const;
    void build();
    void applyColours();
    void refresh();

    AuthStore &m_auth;
    OpenUrlAction m_openUrl;
    Phase m_phase = Phase::Idle;
    std::optional<DeviceCode> m_code;
    std::optional<QString> m_errorMessage;
    //! The running attempt's token; cancelling it ends the attempt.
    std::optional<CancellationToken> m_task;
    bool m_copied = false;
    //! Cancelled when the view goes, so that detached copy timers stop touching it.
    CancellationToken m_lifetime;
    bool m_autoStarted = false;

    // Widgets, owned through the layout.
    QWidget *m_idleBlock = nullptr;
    QPushButton *m_signInButton = nullptr;
    QWidget *m_requestingBlock = nullptr;
    QWidget *m_codeBlock = nullptr;
    QLabel *m_userCodeLabel = nullptr;
    QPushButton *m_copyButton = nullptr;
    QPushButton *m_openButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QWidget *m_finishingBlock = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorIcon = nullptr;
    QLabel *m_errorLabel = nullptr;
    QLabel *m_logo = nullptr;
    QShortcut *m_returnShortcut = nullptr;
    QShortcut *m_enterShortcut = nullptr;
};
