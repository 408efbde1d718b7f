#include "sessions/views/SessionOpenFile.h"

#include "foundation/AsyncGuard.h"
#include "sessions/CodeEditor.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionShell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHash>

namespace sessionviews {

namespace {

// The home folder of each server, by connect command, once read.
QHash<QString, QString> &remoteHomes()
{
    static QHash<QString, QString> homes;
    return homes;
}

// An editor link is made here from the editor's own scheme, never taken from outside text, so it
// goes to the desktop's handler of that scheme; the web-address opener refuses such schemes.
void open(const SessionsEnvironment &, const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

QCoro::Task<> openRemote(SessionsEnvironment environment, CodeSession session, QString file, std::optional<int> line,
                         QString destination, CodeEditor editor)
{
    if (file.startsWith(u'~')) {
        QString home = remoteHomes().value(*session.connect);
        if (home.isEmpty()) {
            const std::optional<sessionshell::Runner> runner = sessionshell::sessionRunner(session);
            if (!runner)
                co_return;
            auto reading = sessionshell::runShellScript(QStringLiteral("printf %s \"$HOME\""), *runner);
            const sessionshell::ShellResult result = co_await std::move(reading);
            home = result.ok ? result.text().trimmed() : QString();
            if (!home.isEmpty())
                remoteHomes().insert(*session.connect, home);
        }
        if (!home.isEmpty())
            file = home + file.mid(1);
    }
    if (const std::optional<QUrl> url = codeeditor::fileUrl(file, line, destination, editor))
        open(environment, *url);
}

} // namespace

void openSessionFile(const SessionsEnvironment &environment, const CodeSession &session, const QString &file,
                     std::optional<int> line)
{
    const CodeEditor editor = codeeditor::chosen(environment.preferences);
    if (!session.connect) {
        if (const std::optional<QUrl> url = codeeditor::fileUrl(sessionpaths::expandHome(file), line, std::nullopt, editor))
            open(environment, *url);
        return;
    }
    const std::optional<QString> destination = codeeditor::sshDestination(*session.connect);
    if (!destination) {
        QApplication::beep();
        return;
    }
    async::detach(openRemote(environment, session, file, line, *destination, editor), lcSessions(),
                  QStringLiteral("opening a session's file"));
}

} // namespace sessionviews
