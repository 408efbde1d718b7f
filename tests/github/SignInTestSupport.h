#pragma once

// What the sign-in flow's tests and the sign-in screen's tests share: the simulated GitHub's
// device flow and the real keychain of the private keyring that CTest starts.

#include "platform/Preferences.h"
#include "GitHubSim.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "github/SignInFlow.h"
#include "github/TokenKeychain.h"
#include "platform/Keychain.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonObject>
#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

//! Every test starts signed out, with no token in the keychain, something else on the clipboard,
//! sleeps that do not wait, and a browser that only remembers what it was asked to open. A
//! subclass that overrides SetUp() returns at once when this one skipped or failed.
class SignInTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("DOVRIN_IN_KEYRING") != u"1")
            GTEST_SKIP() << "needs the private keyring: run through ctest";
        ASSERT_TRUE(sim().reset());
        sim().useForApplication();
        async::runToCompletion(keychain::remove(tokenKeychainService, tokenKeychainAccount));
        QGuiApplication::clipboard()->setText(QStringLiteral("something the user copied earlier"));
        m_logStart = sim().requestLog().size();
        m_sleeps = std::make_unique<async::ScopedSleepOverride>();
    }

    void TearDown() override
    {
        // An attempt the test ended aborts its request from the event loop: let that run (and the
        // reply go), so no request, nor the task waiting for it, outlives the test.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_sleeps.reset();
        qunsetenv("DOVRIN_GITHUB_WEB_URL");
        qunsetenv("DOVRIN_GITHUB_API_URL");
        qunsetenv("DOVRIN_GITHUB_CLIENT_ID");
    }

    bool setUpFailed() const { return IsSkipped() || HasFatalFailure(); }

    static GitHubSim &sim() { return GitHubSim::shared(); }

    //! What a sign-in is given for opening web addresses.
    SignInFlow::OpenUrlAction browser() const
    {
        return [opened = m_opened](const QUrl &url) {
            opened->append(url);
            return true;
        };
    }

    //! The requests to `path` since the test began.
    QList<QJsonObject> logged(const QString &path) const
    {
        return sim().requestLog(m_logStart, QStringLiteral("path"), path);
    }
    qsizetype polls() const { return logged(QStringLiteral("/login/oauth/access_token")).size(); }
    qsizetype codeRequests() const { return logged(QStringLiteral("/login/device/code")).size(); }

    static std::optional<QString> keychainToken() { return async::runToCompletion(readKeychainToken()); }

    Preferences m_preferences;
    AuthStore m_store { m_preferences };
    //! Every address the browser was asked to open, in order.
    std::shared_ptr<QList<QUrl>> m_opened = std::make_shared<QList<QUrl>>();
    std::unique_ptr<async::ScopedSleepOverride> m_sleeps;
    qsizetype m_logStart = 0;
};
