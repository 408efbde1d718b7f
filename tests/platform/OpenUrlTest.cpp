/*
 * Decides which links may be opened, using one table of URLs for two tests. The first asks the
 * predicate alone; the second calls the opening function with handlers registered in this process
 * for the schemes in the table. Those handlers append to a recorder, whose list must equal the
 * accepted rows in table order.
 */
#include "platform/OpenUrl.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace {

struct Case
{
    const char *url;
    bool openable;
};

// The mixed-case rows match because QUrl lowercases a scheme while parsing. The last two rows have
// an accepted scheme but no host.
const Case kCases[] = {
    {"https://github.com/acme/app/issues/12", true},
    {"http://localhost:8080/login/device", true},
    {"HTTPS://GitHub.com/acme", true},
    {"mailto:lead@example.com", true},
    {"dovrin-issue://acme/app/12", true},
    {"Dovrin-Issue://acme/app/12", true},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"ftp://example.com/file", false},
    {"ssh://git@github.com/acme/app.git", false},
    {"data:text/html,<script>alert(1)</script>", false},
    {"vscode://file/home/me/app", false},
    {"", false},
    {"/relative/path", false},
    {"github.com/acme/app", false},
    {"../docs/plan.md", false},
    {"https:no-host", false},
    {"https://", false},
};

TEST(OpenUrl, OnlyWebMailAndIssueLinksAreOpenable)
{
    for (const Case &c : kCases)
        EXPECT_EQ(desktop::isOpenableUrl(QUrl(QString::fromUtf8(c.url))), c.openable) << c.url;
}

// Stands in for the browser: the desktop services hand matching schemes to it in-process.
class Recorder final : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

class OpenUrlWithHandlers : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_recorder, "open");
    }
    void TearDown() override
    {
        // Handlers are global to the process, so they are taken out while the recorder they point
        // to still exists.
        for (const char *scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    // Refused schemes are registered as well: a refused URL that got through would land in the
    // recorder and fail the comparison.
    static constexpr const char *kSchemes[] = {"https", "http", "mailto", "dovrin-issue", "file",
                                               "javascript", "ftp", "ssh", "data", "vscode"};
    Recorder m_recorder;
};

TEST_F(OpenUrlWithHandlers, OpensAcceptedAndRefusesTheRestWithoutTouchingTheSystem)
{
    QList<QUrl> expected;
    for (const Case &c : kCases) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(desktop::openUrl(url), c.openable) << c.url;
        if (c.openable)
            expected.append(url);
    }
    EXPECT_EQ(m_recorder.opened, expected);
}

} // namespace

#include "OpenUrlTest.moc"
