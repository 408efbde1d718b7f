/*
 * Checks which link is handed to the desktop when a session's file is opened in the chosen editor.
 * A local QObject is registered as the handler of each editor's scheme, so the link is recorded
 * and no editor starts. The preference selects the editor, and the session's connect command
 * decides between a local link and an ssh link. For a server, a script runner set on the actions
 * plays the remote shell. URL handlers are process-wide, so each test unregisters its own at the
 * end.
 */
#include "sessions/views/SessionOpenFile.h"

#include "platform/Preferences.h"
#include "sessions/CodeEditor.h"
#include "sessions/SessionActions.h"
#include "sessions/SessionStore.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <QDesktopServices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Stands in for the editor the desktop has registered for a scheme.
class EditorHandler final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // QDesktopServices calls this by its name, "open", through the meta-object. It must therefore
    // stay a slot with a single QUrl parameter, and renaming it means changing the string in both
    // tests.
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

TEST(SessionOpenFile, EditorLinksOpenThroughTheDesktopsHandlerOfTheirScheme)
{
    QTemporaryDir home;
    // Points "~" at a known folder, so the expected links can be built from home.path().
    const ScopedEnvironment homeVariable("HOME", home.path().toUtf8());
    EditorHandler handler;
    for (const char *scheme : {"vscode", "cursor", "zed"})
        QDesktopServices::setUrlHandler(QString::fromUtf8(scheme), &handler, "open");
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    const SessionsEnvironment environment{store, preferences};
    // With no connect command the session is local, and its file is looked up under this
    // computer's home.
    CodeSession session;
    session.id = QUuid::createUuid();

    struct Case
    {
        const char *editor;
        QString expected;
    };
    // The space in the file name is sent as %20 and the line number follows a colon. For a local
    // file the three editors differ only in the scheme.
    const Case cases[] = {
        {"vscode", QStringLiteral("vscode://file") + home.path() + QStringLiteral("/src/a%20b.c:3")},
        {"cursor", QStringLiteral("cursor://file") + home.path() + QStringLiteral("/src/a%20b.c:3")},
        {"zed", QStringLiteral("zed://file") + home.path() + QStringLiteral("/src/a%20b.c:3")},
    };
    for (const Case &c : cases) {
        handler.opened.clear();
        preferences.setValue(codeeditor::preferenceKey, QString::fromUtf8(c.editor));
        sessionviews::openSessionFile(environment, session, QStringLiteral("~/src/a b.c"), 3);
        // Stops before opened[0] is read from an empty list.
        ASSERT_EQ(handler.opened.size(), 1) << c.editor;
        EXPECT_EQ(handler.opened[0].toString(QUrl::FullyEncoded), c.expected);
    }
    // The registrations point at a local object, so they are removed before it goes out of scope.
    for (const char *scheme : {"vscode", "cursor", "zed"})
        QDesktopServices::unsetUrlHandler(QString::fromUtf8(scheme));
}

// A server's file opens through the editor's ssh link, its "~" resolved against the server's home
// folder, which is read once per server; a server whose home cannot be read still opens the file,
// with its "~" as it stands.
TEST(SessionOpenFile, AServersFileOpensThroughItsSshLinkWithItsHomeResolved)
{
    EditorHandler handler;
    for (const char *scheme : {"vscode", "cursor", "zed"})
        QDesktopServices::setUrlHandler(QString::fromUtf8(scheme), &handler, "open");
    Preferences preferences;
    SessionStore store(preferences, nullptr);
    SessionActions actions(store, nullptr, {});
    QStringList scripts;
    bool homeReadable = true;
    // The runner captures by reference, so the test can count the scripts and later change
    // homeReadable under it. It never suspends, which is why the links can be checked straight
    // after the call without running an event loop.
    actions.setScriptRunner([&](QString script, sessionshell::Runner) -> QCoro::Task<sessionshell::ShellResult> {
        scripts.append(script);
        const sessionshell::ShellResult result{homeReadable, homeReadable ? QByteArray("/home/me") : QByteArray(), {}};
        co_return result;
    });
    SessionsEnvironment environment{store, preferences};
    environment.actions = &actions;
    CodeSession session;
    session.id = QUuid::createUuid();
    // The link needs just the host: "box" is picked out from between the option with its value and
    // the placeholder.
    session.connect = QStringLiteral("ssh -p 2222 box {command}");

    struct Case
    {
        const char *editor;
        QString file;
        std::optional<int> line;
        QString expected;
    };
    // The first two rows need the server's home, /home/me, in place of "~". The third has an
    // absolute path and no line, so nothing is looked up for it and no colon is added.
    const Case cases[] = {
        {"vscode", QStringLiteral("~/src/a b.c"), 3, QStringLiteral("vscode://vscode-remote/ssh-remote+box/home/me/src/a%20b.c:3")},
        {"cursor", QStringLiteral("~/src/a b.c"), 3, QStringLiteral("cursor://vscode-remote/ssh-remote+box/home/me/src/a%20b.c:3")},
        {"zed", QStringLiteral("/srv/x.c"), std::nullopt, QStringLiteral("zed://ssh/box/srv/x.c")},
    };
    for (const Case &c : cases) {
        handler.opened.clear();
        preferences.setValue(codeeditor::preferenceKey, QString::fromUtf8(c.editor));
        sessionviews::openSessionFile(environment, session, c.file, c.line);
        ASSERT_EQ(handler.opened.size(), 1) << c.editor;
        EXPECT_EQ(handler.opened[0].toString(QUrl::FullyEncoded), c.expected);
    }
    // Two rows used "~", yet one script ran: the home read for the first editor was reused for the
    // second.
    EXPECT_EQ(scripts.size(), 1) << "the server's home is read once";

    // Another server, whose home cannot be read.
    homeReadable = false;
    // The session keeps its id, but a new connect command means another server, so the home
    // already read must not be used and a second script runs.
    session.connect = QStringLiteral("ssh other");
    preferences.setValue(codeeditor::preferenceKey, QStringLiteral("vscode"));
    handler.opened.clear();
    sessionviews::openSessionFile(environment, session, QStringLiteral("~/x.c"), std::nullopt);
    ASSERT_EQ(handler.opened.size(), 1);
    // The unresolved path has no leading slash, so "~" directly follows the host name.
    EXPECT_EQ(handler.opened[0].toString(QUrl::FullyEncoded), u"vscode://vscode-remote/ssh-remote+other~/x.c");
    EXPECT_EQ(scripts.size(), 2);

    for (const char *scheme : {"vscode", "cursor", "zed"})
        QDesktopServices::unsetUrlHandler(QString::fromUtf8(scheme));
}

#include "SessionOpenFileTest.moc"
