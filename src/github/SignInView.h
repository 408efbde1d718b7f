#pragma once

#include "foundation/Async.h"
#include "github/SignInFlow.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class AuthStore;
class QLabel;
class QPushButton;
class QShortcut;

//! The content of the main window while nobody is signed in: draws a SignInFlow (the sign-in
//! button, the code with its copy and open buttons, the progress lines, the error line) and
//! forwards the clicks to it.
class SignInView final : public QWidget
{
    Q_OBJECT

public:
    //! What the screen shows. A failed attempt shows the sign-in button again, with its sentence.
    enum class Phase {
        Idle, //!< the sign-in button shows
        Requesting, //!< the device code is on its way
        AwaitingUser, //!< the code shows and the token endpoint is polled
        Finishing, //!< a token was granted; the profile is loading
    };
    Q_ENUM(Phase)

    using OpenUrlAction = SignInFlow::OpenUrlAction;

    static const QString &clientIdMissingMessage() { return SignInFlow::clientIdMissingMessage(); }

    //! `openUrl` is desktop::openUrl unless a test gives its own.
    explicit SignInView(AuthStore &auth, OpenUrlAction openUrl = {}, QWidget *parent = nullptr);
    ~SignInView() override;

    //! The flow the screen draws; it belongs to the screen.
    SignInFlow &flow() const { return *m_flow; }

    Phase phase() const { return m_phase; }
    const std::optional<DeviceCode> &code() const { return m_flow->code(); }
    const std::optional<QString> &errorMessage() const { return m_flow->errorMessage(); }
    //! Whether the copy button shows its checkmark.
    bool isCopied() const { return m_copied; }

public Q_SLOTS:
    //! The sign-in button (and Return while idle): clears the error line and starts a new attempt,
    //! cancelling one still running.
    void start();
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
    //! The screen's phase for the flow's.
    static Phase shown(SignInFlow::Phase phase);
    QCoro::Task<> clearCopiedLater();
    void follow();
    void setCopied(bool copied);
    void build();
    void applyColours();
    void refresh();

    SignInFlow *m_flow = nullptr;
    Phase m_phase = Phase::Idle;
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
