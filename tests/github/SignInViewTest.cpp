#include "github/SignInView.h"

#include "QtPrinters.h"
#include "SignInTestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

using Phase = SignInView::Phase;

// A view driven the way the user drives it.
class SignInViewTest : public SignInTest
{
protected:
    void SetUp() override
    {
        SignInTest::SetUp();
        if (setUpFailed())
            return;
        m_view = std::make_unique<SignInView>(m_store, browser());
        QObject::connect(m_view.get(), &SignInView::phaseChanged, m_view.get(), [this](Phase phase) {
            m_phases.append(phase);
            if (phase == Phase::AwaitingUser) {
                // What the user sees the moment the code arrives.
                m_shownCode = label("userCode")->text();
                m_codeBlockShown = m_view->findChild<QWidget *>(QStringLiteral("codeBlock"))->isVisibleTo(m_view.get());
            }
        });
        QObject::connect(m_view.get(), &SignInView::copiedChanged, m_view.get(), [this](bool copied) {
            m_copiedChanges.append(copied);
            if (copied)
                m_clipboardWhenCopied = QGuiApplication::clipboard()->text();
        });
        m_view->resize(760, 480);
        m_view->show();
    }

    void TearDown() override
    {
        m_view.reset();
        SignInTest::TearDown();
    }

    QLabel *label(const char *name) const { return m_view->findChild<QLabel *>(QString::fromLatin1(name)); }
    QPushButton *button(const char *name) const
    {
        return m_view->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    bool shows(const char *name) const
    {
        const QWidget *widget = m_view->findChild<QWidget *>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(m_view.get());
    }

    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 20000); }
    bool waitForPhase(Phase phase)
    {
        return waitFor([&] { return m_view->phase() == phase; });
    }

    std::unique_ptr<SignInView> m_view;
    QList<Phase> m_phases;
    QList<bool> m_copiedChanges;
    QString m_shownCode;
    bool m_codeBlockShown = false;
    QString m_clipboardWhenCopied;
};

TEST_F(SignInViewTest, StartsIdleWithItsTextsAndTheSignInButton)
{
    EXPECT_EQ(m_view->phase(), Phase::Idle);
    EXPECT_EQ(label("title")->text(), QStringLiteral("Dovrin"));
    EXPECT_EQ(label("tagline")->text(), QStringLiteral("See what your teams are working on across your GitHub orgs."));
    EXPECT_TRUE(label("tagline")->wordWrap());
    EXPECT_EQ(button("signInButton")->text(), QStringLiteral("Sign in with GitHub"));
    EXPECT_TRUE(shows("signInButton"));
    EXPECT_FALSE(shows("codeBlock"));
    EXPECT_FALSE(shows("requestingStatus"));
    EXPECT_FALSE(shows("finishingStatus"));
    EXPECT_FALSE(shows("errorRow"));
    EXPECT_EQ(label("logo")->size(), QSize(180, 180));
    EXPECT_EQ(label("logo")->accessibleName(), QStringLiteral("Dovrin"));
    EXPECT_FALSE(label("logo")->pixmap().isNull());
    EXPECT_GE(m_view->minimumWidth(), 720);
    EXPECT_GE(m_view->minimumHeight(), 440);
}

TEST_F(SignInViewTest, AWholeSignIn)
{
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 2}}));

    QTest::mouseClick(button("signInButton"), Qt::LeftButton);
    EXPECT_EQ(m_view->phase(), Phase::Requesting);
    EXPECT_TRUE(shows("requestingStatus"));
    EXPECT_FALSE(shows("signInButton"));
    ASSERT_TRUE(waitFor([&] { return m_store.isSignedIn(); }));
    ASSERT_TRUE(waitForPhase(Phase::Idle));

    EXPECT_EQ(m_phases, (QList<Phase>{Phase::Requesting, Phase::AwaitingUser, Phase::Finishing, Phase::Idle}));
    // The code was shown, already on the clipboard, and GitHub's page opened once, by itself.
    const QList<QJsonObject> codeLog = logged(QStringLiteral("/login/device/code"));
    ASSERT_EQ(codeLog.size(), 1);
    EXPECT_TRUE(m_codeBlockShown);
    EXPECT_EQ(m_shownCode.size(), 9) << m_shownCode.toStdString();
    EXPECT_EQ(m_clipboardWhenCopied, m_shownCode);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), m_shownCode);
    EXPECT_EQ(*m_opened, (QList<QUrl>{QUrl(sim().webUrl().toString() + QStringLiteral("/login/device"))}));
    // The copy button showed its checkmark for 1.5 seconds.
    EXPECT_EQ(m_copiedChanges, (QList<bool>{true, false}));
    EXPECT_NE(std::find(m_sleeps->recorded().begin(), m_sleeps->recorded().end(), 1500ms), m_sleeps->recorded().end());

    // The profile was loaded with the new token, and only then was everything stored.
    ASSERT_TRUE(m_store.viewer());
    EXPECT_EQ(m_store.viewer()->login, sim().viewerLogin());
    ASSERT_TRUE(m_store.token());
    EXPECT_FALSE(m_store.token()->isEmpty());
    EXPECT_EQ(keychainToken(), m_store.token());
    EXPECT_EQ(logged(QStringLiteral("/graphql")).size(), 1);

    EXPECT_EQ(m_view->errorMessage(), std::nullopt);
    EXPECT_FALSE(shows("errorRow"));
    EXPECT_EQ(m_view->code(), std::nullopt);
}

TEST_F(SignInViewTest, AFailingProfileQueryStoresNothingAndShowsTheSentence)
{
    const QString longMessage = QStringLiteral(
        "Something went wrong while GitHub was looking up your account, and it would like you to know "
        "about it in a sentence long enough to need several lines of the column.");
    struct Case
    {
        const char *name;
        QJsonObject fault;
        QString sentence;
    };
    const Case cases[] = {
        {"refused", {{"status", 401}, {"path", "/graphql"}}, QStringLiteral("Your GitHub session has expired. Sign in again.")},
        {"server error", {{"status", 500}, {"path", "/graphql"}, {"message", longMessage}},
         QStringLiteral("GitHub returned HTTP 500: ") + longMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sim().reset());
        ASSERT_TRUE(sim().addFault(c.fault));
        const qsizetype pollsBefore = polls();

        button("signInButton")->click();
        ASSERT_TRUE(waitFor([&] { return m_view->errorMessage().has_value(); }));

        EXPECT_GT(polls(), pollsBefore) << "the user authorised first";
        EXPECT_EQ(m_view->errorMessage(), c.sentence);
        EXPECT_EQ(m_view->phase(), Phase::Idle);
        EXPECT_TRUE(shows("signInButton"));
        EXPECT_TRUE(shows("errorRow"));
        EXPECT_EQ(label("errorMessage")->text(), c.sentence);
        EXPECT_EQ(keychainToken(), std::nullopt);
        EXPECT_EQ(m_store.token(), std::nullopt);
        EXPECT_EQ(m_store.viewer(), std::nullopt);
        EXPECT_FALSE(m_store.isSignedIn());

        // Wrapped inside the column and shown in full.
        QLabel *error = label("errorMessage");
        EXPECT_LE(error->width(), 360);
        EXPECT_GE(error->height(), error->heightForWidth(error->width()));
    }
}

TEST_F(SignInViewTest, CancelWhileWaitingShowsNoErrorAndStopsPolling)
{
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 1000000}}));
    button("signInButton")->click();
    ASSERT_TRUE(waitForPhase(Phase::AwaitingUser));
    ASSERT_TRUE(waitFor([&] { return polls() >= 2; }));
    EXPECT_TRUE(shows("codeBlock"));
    EXPECT_EQ(button("cancelButton")->text(), QStringLiteral("Cancel"));

    QTest::mouseClick(button("cancelButton"), Qt::LeftButton);

    // At once: the code, the buttons and the spinner are gone, the sign-in button is back.
    EXPECT_EQ(m_view->phase(), Phase::Idle);
    EXPECT_EQ(m_view->code(), std::nullopt);
    EXPECT_FALSE(shows("codeBlock"));
    EXPECT_TRUE(shows("signInButton"));
    // And the cancelled polling ends without a word and without another request.
    QTest::qWait(100);
    const qsizetype after = polls();
    QTest::qWait(300);
    EXPECT_EQ(polls(), after);
    EXPECT_EQ(m_view->errorMessage(), std::nullopt);
    EXPECT_FALSE(shows("errorRow"));
    EXPECT_EQ(m_view->phase(), Phase::Idle);
    EXPECT_FALSE(m_store.isSignedIn());
    EXPECT_EQ(keychainToken(), std::nullopt);
}

TEST_F(SignInViewTest, ExpiredOrRefusedCodeShowsTheSentenceUnderTheButton)
{
    struct Case
    {
        const char *outcome;
        QString sentence;
    };
    const Case cases[] = {
        {"expire", QStringLiteral("The code expired before you authorized. Try again.")},
        {"deny", QStringLiteral("Authorization was denied.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.outcome);
        ASSERT_TRUE(sim().reset());
        ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("outcome"), QString::fromLatin1(c.outcome)}}));
        button("signInButton")->click();
        ASSERT_TRUE(waitFor([&] { return m_view->errorMessage().has_value(); }));
        EXPECT_EQ(m_view->errorMessage(), c.sentence);
        EXPECT_EQ(label("errorMessage")->text(), c.sentence);
        EXPECT_EQ(m_view->phase(), Phase::Idle);
        EXPECT_TRUE(shows("signInButton"));
        EXPECT_TRUE(shows("errorRow"));
        EXPECT_FALSE(m_store.isSignedIn());
    }

    // Pressing the button again clears the sentence first and asks for a new code.
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("outcome"), QStringLiteral("approve")},
                                           {QStringLiteral("approveAfter"), 1000000}}));
    const qsizetype requested = codeRequests();
    button("signInButton")->click();
    EXPECT_EQ(m_view->errorMessage(), std::nullopt);
    EXPECT_FALSE(shows("errorRow"));
    ASSERT_TRUE(waitForPhase(Phase::AwaitingUser));
    EXPECT_EQ(codeRequests(), requested + 1);
    m_view->cancel();
}

TEST_F(SignInViewTest, ReturnStartsASignInOnlyWhileIdle)
{
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 1000000}}));
    m_view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));

    QTest::keyClick(m_view.get(), Qt::Key_Return);
    EXPECT_EQ(m_view->phase(), Phase::Requesting);
    ASSERT_TRUE(waitForPhase(Phase::AwaitingUser));
    const qsizetype requested = codeRequests();
    EXPECT_EQ(requested, 1);

    // While the code shows, Return presses nothing, wherever the focus is.
    for (QWidget *target : {static_cast<QWidget *>(m_view.get()), static_cast<QWidget *>(button("openButton")),
                            static_cast<QWidget *>(button("cancelButton"))}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
        EXPECT_EQ(m_view->phase(), Phase::AwaitingUser);
    }
    QTest::qWait(50);
    EXPECT_EQ(codeRequests(), requested);
    EXPECT_EQ(m_opened->size(), 1) << "Return is not Open GitHub";

    m_view->cancel();
    QTest::keyClick(m_view.get(), Qt::Key_Enter);
    EXPECT_EQ(m_view->phase(), Phase::Requesting);
    ASSERT_TRUE(waitForPhase(Phase::AwaitingUser));
    EXPECT_EQ(codeRequests(), requested + 1);
    m_view->cancel();
}

TEST_F(SignInViewTest, OpenGitHubAndCopyWhileTheCodeShows)
{
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 1000000}}));
    button("signInButton")->click();
    ASSERT_TRUE(waitForPhase(Phase::AwaitingUser));
    ASSERT_TRUE(m_view->code());
    const QUrl page = m_view->code()->verificationURI;
    const QString code = m_view->code()->userCode;
    EXPECT_EQ(label("userCode")->text(), code);
    EXPECT_TRUE(label("userCode")->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(button("copyButton")->toolTip(), QStringLiteral("Copy code"));

    // "Open GitHub" opens the same page again on every press.
    button("openButton")->click();
    button("openButton")->click();
    EXPECT_EQ(*m_opened, (QList<QUrl>{page, page, page}));

    // The copy button: the code on the clipboard, the checkmark, then back after its 1.5 s.
    ASSERT_TRUE(waitFor([&] { return !m_view->isCopied(); }));
    QGuiApplication::clipboard()->setText(QStringLiteral("other"));
    m_copiedChanges.clear();
    const std::size_t sleepsBefore = m_sleeps->recorded().size();
    button("copyButton")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), code);
    EXPECT_TRUE(m_view->isCopied());
    EXPECT_EQ(button("copyButton")->property("symbol").toString(), QStringLiteral("checkmark"));
    ASSERT_TRUE(waitFor([&] { return !m_view->isCopied(); }));
    EXPECT_EQ(button("copyButton")->property("symbol").toString(), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(m_copiedChanges, (QList<bool>{true, false}));
    ASSERT_GT(m_sleeps->recorded().size(), sleepsBefore);
    EXPECT_NE(std::find(m_sleeps->recorded().begin() + sleepsBefore, m_sleeps->recorded().end(), 1500ms),
              m_sleeps->recorded().end());
    m_view->cancel();
}

TEST_F(SignInViewTest, WithoutAClientIdItSaysSoAndContactsNobody)
{
    qunsetenv("DOVRIN_GITHUB_CLIENT_ID");
    button("signInButton")->click();
    EXPECT_EQ(m_view->phase(), Phase::Idle);
    EXPECT_EQ(m_view->errorMessage(), SignInView::clientIdMissingMessage());
    EXPECT_TRUE(SignInView::clientIdMissingMessage().contains(QStringLiteral("DOVRIN_GITHUB_CLIENT_ID")));
    EXPECT_TRUE(SignInView::clientIdMissingMessage().contains(QStringLiteral("Settings")));
    EXPECT_EQ(label("errorMessage")->text(), SignInView::clientIdMissingMessage());
    EXPECT_TRUE(shows("errorRow"));
    EXPECT_TRUE(shows("signInButton"));
    QTest::qWait(100);
    EXPECT_EQ(codeRequests(), 0);
    EXPECT_TRUE(m_phases.isEmpty());
}

TEST_F(SignInViewTest, ClosingTheScreenEndsTheAttempt)
{
    ASSERT_TRUE(sim().configureDeviceFlow({{QStringLiteral("approveAfter"), 1000000}}));
    button("signInButton")->click();
    ASSERT_TRUE(waitForPhase(Phase::AwaitingUser));
    m_view->close();
    EXPECT_EQ(m_view->phase(), Phase::Idle);
    QTest::qWait(100);
    const qsizetype after = polls();
    QTest::qWait(300);
    EXPECT_EQ(polls(), after);
    EXPECT_EQ(m_view->errorMessage(), std::nullopt);

    // A view that goes while it waits leaves nothing behind that runs on.
    m_view->show();
    button("signInButton")->click();
    ASSERT_TRUE(waitForPhase(Phase::AwaitingUser));
    m_view.reset();
    QTest::qWait(100);
    const qsizetype afterDeletion = polls();
    QTest::qWait(300);
    EXPECT_EQ(polls(), afterDeletion);
}

} // namespace
