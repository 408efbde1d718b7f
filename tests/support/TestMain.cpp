// The one main of every test executable: a Qt application object of the kind the tests need,
// and fresh, private data and config folders for each test so that no test sees another's files.
#include <gtest/gtest.h>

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
        qunsetenv("DOVRIN_DATA_DIR");
        qunsetenv("DOVRIN_CONFIG_DIR");
        m_root.reset();
    }

private:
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
