// The one main of every test executable: a Qt application object of the kind the tests need,
// and fresh, private data and config folders for each test so that no test sees another's files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

#ifdef DOVRIN_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

namespace {

class FreshFolders final : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo &) override
    {
        m_root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_root->isValid());
        qputenv("DOVRIN_DATA_DIR", m_root->filePath(QStringLiteral("data")).toUtf8());
        qputenv("DOVRIN_CONFIG_DIR", m_root->filePath(QStringLiteral("config")).toUtf8());
    }
    void OnTestEnd(const testing::TestInfo &) override
    {
        endLeftoverWork();
        qunsetenv("DOVRIN_DATA_DIR");
        qunsetenv("DOVRIN_CONFIG_DIR");
        m_root.reset();
    }

private:
    // A test may end with work still in flight: a request to a server it has stopped, a signal
    // queued for a coroutine. Ended here, while this test's folders are still the current ones,
    // such work neither resumes in the next test nor stays suspended until the program ends,
    // where its coroutine frames would be reported as leaks.
    static void endLeftoverWork()
    {
        // A few rounds: an ended request may let a coroutine start one more step.
        for (int round = 0; round < 4; ++round) {
            // Guarded: ending one request runs its coroutine, which may delete other replies.
            QList<QPointer<QNetworkReply>> replies;
            for (QNetworkReply *reply : QCoreApplication::instance()->findChildren<QNetworkReply *>())
                replies.append(reply);
            for (const QPointer<QNetworkReply> &reply : replies) {
                if (reply && reply->isRunning())
                    reply->abort();
            }
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::unique_ptr<QTemporaryDir> m_root;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName(QStringLiteral("orvik"));
    TestApplication::setApplicationName(QStringLiteral("dovrin-tests"));
    testing::UnitTest::GetInstance()->listeners().Append(new FreshFolders);
    return RUN_ALL_TESTS();
}
